// The queue store: holds the twenty queues and the active queue's id, runs the
// pure operations of queueOps.ts, stores the result under "tunova-queues"
// after every change and hands the requested playback effects to the player.
// Views read it through useSyncExternalStore (getSnapshot/subscribe).
//
// Tags read in the background change one entry at a time, several times a
// second, and a queue may hold a whole library ("Play All" on 10,000 tracks
// makes about 1.7 MB of stored text; building and storing it was measured at
// well over 50 ms on a loaded machine). Those changes are therefore stored
// once they pause: LAZY_SAVE_QUIET_MS after the last of them, so a running
// tag pass (a change every ~100 ms) writes nothing until it ends. Every other
// change is stored at once (taking any pending lazy write with it), and the
// page's owner flushes a pending write when the page is hidden or goes
// (flushStorage). Should the page die before, nothing real is lost: stored
// entries come back unread and their tags are read again when played.
//
// The queues are stored as one small record of names and current entries
// ("tunova-queues") and one record of entries per queue
// ("tunova-queue-entries-<id>"), so that moving to the next track writes a
// few hundred bytes and a change to one queue writes that queue alone, also
// when the queues hold a whole library each. The first form, with every
// queue's entries inside "tunova-queues", is still read and is rewritten in
// the split form at the first start.
import type { Track } from '../domain/track';
import * as ops from './queueOps';
import type { OpResult, PlayerView, Queue, QueuesState } from './queueOps';
import type { StorageLike } from '../kit/storage';
import { SnapshotStore } from '../kit/snapshotStore';

export const QUEUES_STORAGE_KEY = 'tunova-queues';

/** What the store needs from the playback controller. */
export interface QueuePlayer {
  view(): PlayerView;
  /** Starts the track at once from 0, without crossfade. */
  playTrack(track: Track): void;
  /** Pauses, makes the track current and loads it into the player without playing. */
  loadTrack(track: Track): void;
  /** Pauses and clears the current track. */
  stop(): void;
}

export interface QueueStoreOptions {
  storage?: StorageLike | null;
  random?: () => number;
  /** Called when an operation switches the page to the now-playing view. */
  onShowNowPlaying?: () => void;
}

/** The key of one queue's stored entries. */
export const queueEntriesKey = (id: number): string => `tunova-queue-entries-${id}`;

type ReadableStorage = Pick<StorageLike, 'getItem'> | null | undefined;

function readJson(storage: ReadableStorage, key: string): unknown {
  try {
    const raw = storage?.getItem(key) ?? null;
    return raw === null ? undefined : (JSON.parse(raw) as unknown);
  } catch {
    return undefined;
  }
}

/**
 * The stored queues as one list of summaries, whichever form they were
 * stored in: a queue without entries inside the names record takes them
 * from its own record (none, or an unreadable one, leaves it empty).
 * Undefined when nothing readable is stored.
 */
export function readStoredSummaries(storage: ReadableStorage): unknown[] | undefined {
  const parsed = readJson(storage, QUEUES_STORAGE_KEY);
  if (!Array.isArray(parsed)) return undefined;
  return parsed.map((item: unknown) => {
    if (typeof item !== 'object' || item === null || Array.isArray(item)) return item;
    const record = item as Record<string, unknown>;
    if (Array.isArray(record.trackMeta) || typeof record.id !== 'number') return record;
    const entries = readJson(storage, queueEntriesKey(record.id));
    return { ...record, trackMeta: Array.isArray(entries) ? entries : [] };
  });
}

/** Reads the stored queues; a missing or unreadable value gives the defaults. */
export function readStoredQueues(storage: ReadableStorage): Queue[] {
  const summaries = readStoredSummaries(storage);
  return summaries === undefined ? ops.createDefaultQueues() : ops.queuesFromStored(summaries);
}

/** Changes of single entries (tags read) are stored once none has come for this long. */
export const LAZY_SAVE_QUIET_MS = 2000;

/** The compact stored text of the queues, in the first form (every entry in one record). */
export function serializeQueues(queues: readonly Queue[]): string {
  return JSON.stringify(ops.summarizeQueues(queues));
}

/** The stored names record: each queue's id, name and current entry, in id order. */
function serializeQueueNames(queues: readonly Queue[]): string {
  return JSON.stringify(
    [...queues].sort((a, b) => a.id - b.id).map((q) => ({ id: q.id, name: q.name, currentIndex: q.currentIndex })),
  );
}

const serializeEntries = (queue: Queue): string => JSON.stringify(queue.tracks.map(ops.summaryOfTrack));

export class QueueStore extends SnapshotStore<QueuesState> {
  private restored = false;
  private player: QueuePlayer | null = null;
  private delayedStart: ReturnType<typeof setTimeout> | null = null;
  private lazySave: ReturnType<typeof setTimeout> | null = null;
  /** Each queue's entries as last stored; a queue whose entries are the same list is not written again. */
  private storedEntries = new Map<number, readonly Track[]>();

  constructor(private readonly options: QueueStoreOptions = {}) {
    super(ops.initialQueuesState());
  }

  private get state(): QueuesState {
    return this.getSnapshot();
  }

  /** Connects the player; the store and the controller need each other. */
  attachPlayer(player: QueuePlayer): void {
    this.player = player;
  }

  // ---- reading ------------------------------------------------------------------

  get activeQueue(): Queue {
    return ops.activeQueue(this.state);
  }

  // ---- start-up and persistence --------------------------------------------------------

  /**
   * Start-up restore, once: the stored queues with their current indices;
   * the active queue is 0 and nothing plays. Writing starts only after this.
   */
  restoreQueues(): void {
    if (this.restored) return;
    const restored = { queues: readStoredQueues(this.options.storage), activeQueueId: 0 };
    this.restored = true;
    this.save(restored.queues);
    this.setSnapshot(restored);
  }

  private save(queues: readonly Queue[] = this.state.queues): void {
    if (!this.restored) return;
    this.cancelLazySave();
    const storage = this.options.storage;
    if (!storage) return;
    try {
      for (const queue of queues) {
        if (this.storedEntries.get(queue.id) === queue.tracks) continue;
        storage.setItem(queueEntriesKey(queue.id), serializeEntries(queue));
        this.storedEntries.set(queue.id, queue.tracks);
      }
      storage.setItem(QUEUES_STORAGE_KEY, serializeQueueNames(queues));
    } catch {
      // A store that refuses keeps the queues in memory; the page's records say why to the user.
    }
  }

  /** Stores the queues once changes pause, once for any number of changes until then. */
  private saveLater(): void {
    if (!this.restored) return;
    this.cancelLazySave();
    this.lazySave = setTimeout(() => {
      this.lazySave = null;
      this.save();
    }, LAZY_SAVE_QUIET_MS);
  }

  private cancelLazySave(): void {
    if (this.lazySave !== null) clearTimeout(this.lazySave);
    this.lazySave = null;
  }

  /** Writes a pending lazy store now (the page is going or being hidden). */
  flushStorage = (): void => {
    if (this.lazySave !== null) this.save();
  };

  private setState(next: QueuesState, storeLazily = false): void {
    if (next === this.state) return;
    if (next.queues !== this.state.queues) {
      if (storeLazily) this.saveLater();
      else this.save(next.queues);
    }
    this.setSnapshot(next);
  }

  private playerView(): PlayerView {
    return this.player?.view() ?? { isPlaying: false, currentTrack: null, shuffle: false };
  }

  private cancelDelayedStart(): void {
    if (this.delayedStart !== null) clearTimeout(this.delayedStart);
    this.delayedStart = null;
  }

  private apply(result: OpResult): void {
    this.setState(result.state);
    const effect = result.effect;
    if (effect.kind !== 'none') {
      // A newer playback request supersedes a start still waiting.
      this.cancelDelayedStart();
      const player = this.player;
      if (player) {
        if (effect.kind === 'start') {
          if (effect.delayMs) {
            this.delayedStart = setTimeout(() => {
              this.delayedStart = null;
              player.playTrack(effect.track);
            }, effect.delayMs);
          } else {
            player.playTrack(effect.track);
          }
        } else if (effect.kind === 'load') {
          player.loadTrack(effect.track);
        } else {
          player.stop();
        }
      }
    }
    if (result.showNowPlaying) this.options.onShowNowPlaying?.();
  }

  // ---- operations, by the names components receive them under ----------------------------

  onSwitchQueue = (id: number): void => this.apply(ops.switchQueue(this.state, id, this.playerView()));

  onPlayTrackAtIndex = (index: number): void => this.apply(ops.playTrackAtIndex(this.state, index));

  onPlayTracks = (tracks: readonly Track[]): void =>
    this.apply(ops.playTracks(this.state, tracks, this.playerView(), this.options.random));

  onAddTracks = (tracks: readonly Track[]): void => this.apply(ops.addTracks(this.state, tracks, this.playerView()));

  /** Appends to the active queue and plays the first of them (files opened from outside). */
  appendAndPlay = (tracks: readonly Track[]): void => this.apply(ops.appendAndPlay(this.state, tracks));

  onRemoveTrack = (index: number): void => this.apply(ops.removeTrack(this.state, index));

  onClearQueue = (): void => this.apply(ops.clearQueue(this.state));

  onShuffleQueue = (): void => this.apply(ops.shuffleQueue(this.state, this.options.random));

  onReorderQueue = (tracks: readonly Track[]): void =>
    this.apply(ops.reorderQueue(this.state, tracks, this.playerView()));

  onRenameQueue = (id: number, name: string): void => this.apply(ops.renameQueue(this.state, id, name));

  onDuplicateQueue = (sourceId: number, targetId: number): void =>
    this.apply(ops.duplicateQueue(this.state, sourceId, targetId));

  onMoveTrackToQueue = (index: number, targetId: number): void =>
    this.apply(ops.moveTrackToQueue(this.state, index, targetId));

  /** Lays a track's change (tags read or edited) over its entries; stored lazily. */
  updateTrackInQueues = (trackId: string, fields: Partial<Track>): void =>
    this.setState(ops.updateTrackInQueues(this.state, trackId, fields), true);

  /** updateTrackInQueues for many tracks at once: one change, one notification. */
  updateTracksInQueues = (fieldsById: ReadonlyMap<string, Partial<Track>>): void =>
    this.setState(ops.updateTracksInQueues(this.state, fieldsById), true);

  fillTrackDuration = (trackId: string, seconds: number): void =>
    this.setState(ops.fillTrackDuration(this.state, trackId, seconds));

  loadLibraryIntoQueue = (tracks: readonly Track[]): void => this.apply(ops.loadLibraryIntoQueue(this.state, tracks));

  replaceAllQueues = (summaries: unknown): void => this.setState(ops.replaceAllQueues(this.state, summaries));

  /** Makes a queue active without touching the player (a start that resumes where it left off). */
  restoreActiveQueue = (id: number): void => {
    if (this.state.queues.some((q) => q.id === id)) this.setState({ ...this.state, activeQueueId: id });
  };

  /** Puts back a state taken earlier from getSnapshot (a change that could not be kept is undone). */
  putBack = (state: QueuesState): void => this.setState(state);

  /** Moves the active queue's current entry (the controller's next and previous). */
  setCurrentIndex = (index: number): void => this.setState(ops.setCurrentIndex(this.state, index));

  /** The stored form, for the backup file. */
  summaries(): ops.QueueSummary[] {
    return ops.summarizeQueues(this.state.queues);
  }

  dispose(): void {
    this.flushStorage();
    this.cancelDelayedStart();
    this.dropListeners();
  }
}
