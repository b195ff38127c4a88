// Continue where you left off: while the choice is on, the sound settings,
// the short-track filter, shuffle and repeat, the active queue and the place in
// its current entry are kept in one small record ("tunova-resume-state"), and
// the next start puts them back with the entry loaded, paused, at its place,
// so Play resumes it. Off (the default), a start is as it always was: those
// settings at their defaults, queue 1 active and nothing loaded.
//
// The place changes several times a second while a track plays; it is
// written every few seconds then, at once on a pause, a change of
// track or any other change of the record, and when the page goes.
import { isRecord, member } from '../kit/isRecord';
import { readStored, writeStored, type StorageLike } from '../kit/storage';
import { QUEUE_COUNT, type Queue } from '../queues/queueOps';
import { descriptorOf, eqSettingsFromJson, type Settings, type SettingsStore } from '../settings';
import { isRepeatMode, type RepeatMode } from './repeat';
import type { Track } from '../domain/track';

export const RESUME_STATE_KEY = 'tunova-resume-state';

/** Seconds between writes of the place while a track plays. */
export const PLACE_WRITE_MS = 5000;

/** The settings a resumed start takes back. */
export const RESUMED_SETTINGS = [
  'volume',
  'isMuted',
  'speed',
  'pitch',
  'exclusionEnabled',
  'exclusionThreshold',
  'crossfadeDuration',
  'eqSettings',
] as const;

type ResumedKey = (typeof RESUMED_SETTINGS)[number];

export interface ResumeRecord {
  readonly settings: Partial<Pick<Settings, ResumedKey>>;
  readonly shuffle: boolean;
  readonly repeatMode: RepeatMode;
  readonly queueId: number;
  /** The entry the place belongs to; the place is dropped when the current entry is another. */
  readonly trackId: string | null;
  /** Seconds into that entry. */
  readonly position: number;
}

/** Reads a stored record; a field of the wrong kind is left out (a setting) or its default. Null when unreadable. */
export function resumeRecordFromJson(value: unknown): ResumeRecord | null {
  if (!isRecord(value)) return null;
  const settings: Partial<Record<ResumedKey, unknown>> = {};
  const stored = isRecord(value.settings) ? value.settings : {};
  for (const key of RESUMED_SETTINGS) {
    const field = member(stored, key);
    if (field === undefined) continue;
    try {
      settings[key] = key === 'eqSettings' ? eqSettingsFromJson(field) : descriptorOf(key).backup?.(field, key);
    } catch {
      // A value of the wrong kind keeps the setting's default.
    }
  }
  const queueId = value.queueId;
  const position = value.position;
  return {
    settings: settings as ResumeRecord['settings'],
    shuffle: value.shuffle === true,
    repeatMode: isRepeatMode(value.repeatMode) ? value.repeatMode : 'off',
    queueId:
      typeof queueId === 'number' && Number.isInteger(queueId) && queueId >= 0 && queueId < QUEUE_COUNT ? queueId : 0,
    trackId: typeof value.trackId === 'string' ? value.trackId : null,
    position: typeof position === 'number' && Number.isFinite(position) && position > 0 ? position : 0,
  };
}

export function readResumeRecord(storage: StorageLike | null | undefined): ResumeRecord | null {
  const raw = readStored(storage, RESUME_STATE_KEY);
  if (!raw) return null;
  try {
    return resumeRecordFromJson(JSON.parse(raw));
  } catch {
    return null;
  }
}

interface PlayerState {
  readonly isPlaying: boolean;
  readonly shuffle: boolean;
  readonly repeatMode: RepeatMode;
  readonly currentTrack: Track | null;
}

export interface ResumeDeps {
  storage: StorageLike | null | undefined;
  settings: SettingsStore;
  player: {
    getSnapshot(): PlayerState;
    subscribe(listener: () => void): () => void;
    setShuffle(on: boolean): void;
    setRepeatMode(mode: RepeatMode): void;
    loadTrack(track: Track, position: number): void;
  };
  queues: {
    readonly activeQueue: Queue;
    subscribe(listener: () => void): () => void;
    restoreActiveQueue(id: number): void;
  };
  /** The player's place in the current entry, in seconds. */
  position(): number;
}

export class ResumeKeeper {
  private readonly record: ResumeRecord | null;
  private written: string | null = null;
  /** The place last taken while playing: it moves on only at the writes every few seconds. */
  private place = { trackId: null as string | null, position: 0 };
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(private readonly deps: ResumeDeps) {
    this.record = deps.settings.get('resumeSession') ? readResumeRecord(deps.storage) : null;
  }

  /** Puts the kept settings back (as one change, which the sound binding hands to the engine). */
  restoreSettings(): void {
    if (this.record) this.deps.settings.update(this.record.settings);
  }

  /** Puts shuffle, repeat, the active queue and the place back; after the queues are restored. */
  restorePlace(): void {
    const record = this.record;
    if (!record) return;
    const { player, queues } = this.deps;
    player.setShuffle(record.shuffle);
    player.setRepeatMode(record.repeatMode);
    queues.restoreActiveQueue(record.queueId);
    const queue = queues.activeQueue;
    const entry = queue.tracks[queue.currentIndex];
    if (!entry) return;
    player.loadTrack(entry, entry.id === record.trackId ? record.position : 0);
  }

  /** Keeps the record current while the choice is on; returns the clean-up. */
  start(): () => void {
    const { settings, player, queues } = this.deps;
    const onChange = () => this.save(false);
    const offs = [settings.subscribe(onChange), player.subscribe(onChange), queues.subscribe(onChange)];
    this.timer = setInterval(() => {
      if (player.getSnapshot().isPlaying) this.save(true);
    }, PLACE_WRITE_MS);
    this.save(true);
    return () => {
      for (const off of offs) off();
      if (this.timer !== null) clearInterval(this.timer);
      this.timer = null;
    };
  }

  /** Writes the record with the place as it is now (the page is going). */
  flush = (): void => this.save(true);

  private save(takePlace: boolean): void {
    const { settings, player, queues } = this.deps;
    if (!settings.get('resumeSession')) return;
    const state = player.getSnapshot();
    const trackId = state.currentTrack?.id ?? null;
    // Paused, the place stands still and is written as it is; playing, it is
    // taken at the timer's writes, at a change of track and when the page goes.
    if (takePlace || !state.isPlaying || trackId !== this.place.trackId) {
      this.place = { trackId, position: trackId === null ? 0 : Math.max(0, this.deps.position()) };
    }
    const kept = settings.getSnapshot();
    const record: ResumeRecord = {
      settings: Object.fromEntries(RESUMED_SETTINGS.map((key) => [key, kept[key]])),
      shuffle: state.shuffle,
      repeatMode: state.repeatMode,
      queueId: queues.activeQueue.id,
      trackId: this.place.trackId,
      position: Math.round(this.place.position * 10) / 10,
    };
    const text = JSON.stringify(record);
    if (text === this.written) return;
    this.written = text;
    writeStored(this.deps.storage, RESUME_STATE_KEY, text);
  }
}
