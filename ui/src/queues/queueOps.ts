// The twenty playback queues as plain data, and every operation on them as a
// pure function: each takes the old state and returns a new one (changed
// queues are new copies, the others are shared) together with the playback
// effect the operation asks for. The store (queueStore.ts) carries the
// effects out through the playback controller; nothing here touches the
// player, storage or timers.
import { type Track, UNKNOWN_ALBUM, UNKNOWN_ARTIST, withPatches } from '../domain/track';
import { readTrackTags, storedTrackTags, type TrackTags } from '../domain/trackTags';
import { shuffleList } from '../library/shuffle';
import { isRecord } from '../kit/isRecord';

export const QUEUE_COUNT = 20;
/** Delay before the entry that replaces a removed current entry starts. */
export const REMOVED_CURRENT_START_DELAY_MS = 50;

export interface Queue {
  /** 0..19: fixed identity and position; shown as id + 1. */
  readonly id: number;
  readonly name: string;
  readonly tracks: readonly Track[];
  /** Index of the current entry, -1 for none; may point past the end after a restore. */
  readonly currentIndex: number;
}

export interface QueuesState {
  readonly queues: readonly Queue[];
  /** Not persisted; 0 at start. */
  readonly activeQueueId: number;
}

/**
 * The stored form of one entry. `path` is present only when it differs from
 * `id`; the sorting tags only where the track has them.
 */
export interface TrackSummary extends TrackTags {
  id: string;
  name: string;
  artist: string;
  album: string;
  path?: string;
}

/** The stored form of one queue (local storage and backup file). */
export interface QueueSummary {
  id: number;
  name: string;
  currentIndex: number;
  trackMeta: TrackSummary[];
}

/** What the player is doing, as the operations need to know it. */
export interface PlayerView {
  readonly isPlaying: boolean;
  readonly currentTrack: Track | null;
  readonly shuffle: boolean;
}

/** The playback change an operation asks for. */
export type QueueEffect =
  | { readonly kind: 'none' }
  /** Start the track at once from its beginning, without crossfade. */
  | { readonly kind: 'start'; readonly track: Track; readonly delayMs?: number }
  /** Pause, make the track current and load it into the player at 0 without playing. */
  | { readonly kind: 'load'; readonly track: Track }
  /** Pause and clear the current track. */
  | { readonly kind: 'stop' };

export interface OpResult {
  readonly state: QueuesState;
  readonly effect: QueueEffect;
  /** The operation switches the page to the now-playing view. */
  readonly showNowPlaying?: boolean;
}

const NONE: QueueEffect = { kind: 'none' };

function unchanged(state: QueuesState): OpResult {
  return { state, effect: NONE };
}

/** The default name: the Hebrew word for queue and the number, in both languages. */
export function defaultQueueName(id: number): string {
  return `תור ${id + 1}`;
}

export function defaultQueue(id: number): Queue {
  return { id, name: defaultQueueName(id), tracks: [], currentIndex: -1 };
}

export function createDefaultQueues(): Queue[] {
  return Array.from({ length: QUEUE_COUNT }, (_, id) => defaultQueue(id));
}

export function initialQueuesState(): QueuesState {
  return { queues: createDefaultQueues(), activeQueueId: 0 };
}

/** The active queue: the one whose id is activeQueueId, else the first. */
export function activeQueue(state: QueuesState): Queue {
  return state.queues.find((q) => q.id === state.activeQueueId) ?? state.queues[0];
}

/** The entry at an index, or undefined when none stands there. */
export function entryAt(queue: Queue, index: number): Track | undefined {
  return Number.isInteger(index) && index >= 0 && index < queue.tracks.length ? queue.tracks[index] : undefined;
}

/** The current entry of a queue, checked against its length. */
export function currentEntry(queue: Queue): Track | undefined {
  return entryAt(queue, queue.currentIndex);
}

function replaceQueue(state: QueuesState, queue: Queue): QueuesState {
  return { ...state, queues: state.queues.map((q) => (q.id === queue.id ? queue : q)) };
}

function withActive(state: QueuesState, patch: Partial<Queue>): QueuesState {
  return replaceQueue(state, { ...activeQueue(state), ...patch });
}

/** Makes the active queue's entry at `index` current (used by next and previous). */
export function setCurrentIndex(state: QueuesState, index: number): QueuesState {
  if (activeQueue(state).currentIndex === index) return state;
  return withActive(state, { currentIndex: index });
}

export function switchQueue(state: QueuesState, id: number, player: PlayerView): OpResult {
  const next = { ...state, activeQueueId: id };
  const entry = currentEntry(activeQueue(next));
  if (!entry) return { state: next, effect: { kind: 'stop' } };
  // Queues keep no position: the entry starts from its beginning either way.
  return { state: next, effect: player.isPlaying ? { kind: 'start', track: entry } : { kind: 'load', track: entry } };
}

export function playTrackAtIndex(state: QueuesState, index: number): OpResult {
  const entry = entryAt(activeQueue(state), index);
  if (!entry) return unchanged(state);
  return { state: withActive(state, { currentIndex: index }), effect: { kind: 'start', track: entry } };
}

export function playTracks(
  state: QueuesState,
  list: readonly Track[],
  player: PlayerView,
  random: () => number = Math.random,
): OpResult {
  if (list.length === 0) return unchanged(state);
  const tracks = player.shuffle ? shuffleList(list, random) : list.slice();
  return {
    state: withActive(state, { tracks, currentIndex: 0 }),
    effect: { kind: 'start', track: tracks[0] },
    showNowPlaying: true,
  };
}

export function addTracks(state: QueuesState, list: readonly Track[], player: PlayerView): OpResult {
  if (list.length === 0) return unchanged(state);
  const queue = activeQueue(state);
  const tracks = [...queue.tracks, ...list];
  if (queue.tracks.length === 0 && !player.isPlaying) {
    return {
      state: withActive(state, { tracks, currentIndex: 0 }),
      effect: { kind: 'start', track: list[0] },
      showNowPlaying: true,
    };
  }
  return { state: withActive(state, { tracks }), effect: NONE };
}

/** Removal from the active queue, shared by remove and move-to-queue. */
function removeFromActive(state: QueuesState, index: number): OpResult {
  const queue = activeQueue(state);
  if (!entryAt(queue, index)) return unchanged(state);
  const tracks = queue.tracks.filter((_, i) => i !== index);
  const c = queue.currentIndex;
  if (index === c) {
    if (tracks.length === 0) {
      return { state: withActive(state, { tracks, currentIndex: -1 }), effect: { kind: 'stop' } };
    }
    const nextIndex = index < tracks.length ? index : 0;
    // The replacement starts shortly after, also when the player was paused.
    return {
      state: withActive(state, { tracks, currentIndex: nextIndex }),
      effect: { kind: 'start', track: tracks[nextIndex], delayMs: REMOVED_CURRENT_START_DELAY_MS },
    };
  }
  return {
    state: withActive(state, { tracks, currentIndex: index < c ? c - 1 : c }),
    effect: NONE,
  };
}

/**
 * Appends a list to the active queue and starts its first entry, whatever
 * played before: files opened from outside the page (the command line, "Open
 * with", the media controls) are what the user wants to hear now.
 */
export function appendAndPlay(state: QueuesState, list: readonly Track[]): OpResult {
  if (list.length === 0) return unchanged(state);
  const queue = activeQueue(state);
  return {
    state: withActive(state, { tracks: [...queue.tracks, ...list], currentIndex: queue.tracks.length }),
    effect: { kind: 'start', track: list[0] },
    showNowPlaying: true,
  };
}

export function removeTrack(state: QueuesState, index: number): OpResult {
  return removeFromActive(state, index);
}

export function clearQueue(state: QueuesState): OpResult {
  return { state: withActive(state, { tracks: [], currentIndex: -1 }), effect: { kind: 'stop' } };
}

export function shuffleQueue(state: QueuesState, random: () => number = Math.random): OpResult {
  const queue = activeQueue(state);
  if (queue.tracks.length <= 1) return unchanged(state);
  const current = currentEntry(queue);
  if (current) {
    // Removed by position, so other entries of the same track stay in the shuffle.
    const others = queue.tracks.filter((_, i) => i !== queue.currentIndex);
    return {
      state: withActive(state, { tracks: [current, ...shuffleList(others, random)], currentIndex: 0 }),
      effect: NONE,
    };
  }
  return { state: withActive(state, { tracks: shuffleList(queue.tracks, random) }), effect: NONE };
}

export function reorderQueue(state: QueuesState, list: readonly Track[], player: PlayerView): OpResult {
  const tracks = list.slice();
  const current = player.currentTrack;
  const currentIndex = current ? tracks.findIndex((t) => t.id === current.id) : activeQueue(state).currentIndex;
  return { state: withActive(state, { tracks, currentIndex }), effect: NONE };
}

export function renameQueue(state: QueuesState, id: number, name: string): OpResult {
  const queue = state.queues.find((q) => q.id === id);
  if (!queue) return unchanged(state);
  return { state: replaceQueue(state, { ...queue, name }), effect: NONE };
}

export function duplicateQueue(state: QueuesState, sourceId: number, targetId: number): OpResult {
  const source = state.queues.find((q) => q.id === sourceId);
  const target = state.queues.find((q) => q.id === targetId);
  if (!source || !target) return unchanged(state);
  return {
    state: replaceQueue(state, {
      id: target.id,
      name: source.name !== '' ? source.name : defaultQueueName(source.id),
      tracks: source.tracks.slice(),
      currentIndex: source.currentIndex,
    }),
    effect: NONE,
  };
}

export function moveTrackToQueue(state: QueuesState, index: number, targetId: number): OpResult {
  const entry = entryAt(activeQueue(state), index);
  const target = state.queues.find((q) => q.id === targetId);
  if (!entry || !target) return unchanged(state);
  const removed = removeFromActive(state, index);
  const targetNow = removed.state.queues.find((q) => q.id === targetId)!;
  return {
    ...removed,
    state: replaceQueue(removed.state, { ...targetNow, tracks: [...targetNow.tracks, entry] }),
  };
}

/** Lays the fields over every entry with that id in all twenty queues. */
export function updateTrackInQueues(state: QueuesState, trackId: string, fields: Partial<Track>): QueuesState {
  return updateTracksInQueues(state, new Map([[trackId, fields]]));
}

/** updateTrackInQueues for many tracks in one pass over the queues (fields by track id). */
export function updateTracksInQueues(state: QueuesState, fieldsById: ReadonlyMap<string, Partial<Track>>): QueuesState {
  if (fieldsById.size === 0) return state;
  // An entry the fields would not change stays the same record, and a queue
  // without a changed entry stays as it was (nothing to store).
  let changed = false;
  const queues = state.queues.map((q) => {
    const tracks = withPatches(q.tracks, (id) => fieldsById.get(id));
    if (tracks === q.tracks) return q;
    changed = true;
    return { ...q, tracks };
  });
  return changed ? { ...state, queues } : state;
}

/** Writes a learned duration into the active queue's entries with that id (only that queue). */
export function fillTrackDuration(state: QueuesState, trackId: string, seconds: number): QueuesState {
  const queue = activeQueue(state);
  if (!queue.tracks.some((t) => t.id === trackId)) return state;
  return withActive(state, { tracks: queue.tracks.map((t) => (t.id === trackId ? { ...t, duration: seconds } : t)) });
}

export function loadLibraryIntoQueue(state: QueuesState, list: readonly Track[]): OpResult {
  if (list.length === 0) return unchanged(state);
  const tracks = list.slice();
  return { state: withActive(state, { tracks, currentIndex: 0 }), effect: { kind: 'load', track: tracks[0] } };
}

// ---- stored form ------------------------------------------------------------------

function text(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/**
 * Turns a stored entry into a Track. Nothing but the names (and the sorting
 * tags the entry had) is stored, so the
 * length is unknown and the tags are read again when the entry is played. The
 * path is the stored `path`, or the id (which is the path of scanned tracks).
 */
export function trackFromSummary(value: unknown): Track | null {
  if (!isRecord(value)) return null;
  const id = text(value.id);
  if (id === undefined) return null;
  const path = typeof value.path === 'string' && value.path !== '' ? value.path : id;
  return {
    id,
    name: text(value.name) ?? '',
    artist: text(value.artist) || UNKNOWN_ARTIST,
    album: text(value.album) || UNKNOWN_ALBUM,
    duration: 0,
    size: 0,
    path,
    coverUrl: null,
    lyrics: null,
    metadataLoaded: false,
    ...readTrackTags(value),
  };
}

function tracksFromSummaries(value: unknown): Track[] {
  if (!Array.isArray(value)) return [];
  const out: Track[] = [];
  for (const item of value) {
    const track = trackFromSummary(item);
    if (track) out.push(track);
  }
  return out;
}

function storedIndex(value: unknown): number {
  return typeof value === 'number' && Number.isInteger(value) ? value : -1;
}

function summariesById(summaries: unknown): Map<number, Record<string, unknown>> {
  const byId = new Map<number, Record<string, unknown>>();
  if (!Array.isArray(summaries)) return byId;
  for (const s of summaries) {
    if (isRecord(s) && typeof s.id === 'number' && !byId.has(s.id)) byId.set(s.id, s);
  }
  return byId;
}

/**
 * Start-up restore from the parsed stored value: every default queue with a
 * stored counterpart takes its name (the default when empty), entries and
 * current index. Anything unreadable leaves the defaults.
 */
export function queuesFromStored(parsed: unknown): Queue[] {
  const byId = summariesById(parsed);
  return createDefaultQueues().map((q) => {
    const s = byId.get(q.id);
    if (!s) return q;
    const name = typeof s.name === 'string' && s.name !== '' ? s.name : q.name;
    return { id: q.id, name, tracks: tracksFromSummaries(s.trackMeta), currentIndex: storedIndex(s.currentIndex) };
  });
}

/**
 * Backup restore: every queue is reset, then the ones named in the summaries
 * are rebuilt (an empty stored name stays empty here). The active queue id
 * and playback are left alone.
 */
export function replaceAllQueues(state: QueuesState, summaries: unknown): QueuesState {
  const byId = summariesById(summaries);
  const queues = createDefaultQueues().map((q) => {
    const s = byId.get(q.id);
    if (!s) return q;
    return {
      id: q.id,
      name: typeof s.name === 'string' ? s.name : '',
      tracks: tracksFromSummaries(s.trackMeta),
      currentIndex: storedIndex(s.currentIndex),
    };
  });
  return { ...state, queues };
}

/** The stored form of one entry, keys in the fixed order; `path` only when it differs from `id`. */
export function summaryOfTrack(track: Track): TrackSummary {
  const summary: TrackSummary = { id: track.id, name: track.name, artist: track.artist, album: track.album };
  if (track.path !== undefined && track.path !== track.id) summary.path = track.path;
  return { ...summary, ...storedTrackTags(track) };
}

/** The stored form of the twenty queues, in id order, keys in the fixed order. */
export function summarizeQueues(queues: readonly Queue[]): QueueSummary[] {
  return [...queues]
    .sort((a, b) => a.id - b.id)
    .map((q) => ({ id: q.id, name: q.name, currentIndex: q.currentIndex, trackMeta: q.tracks.map(summaryOfTrack) }));
}
