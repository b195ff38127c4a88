// Per-track statistics (rating, plays, last played, skips), keyed by the
// track's path and kept under "tunova-track-stats". The controller counts
// plays and skips here; the now-playing view and the smart playlists read it.
import type { StorageLike } from '../kit/storage';
import { readStoredMap, StoredMapStore } from '../kit/storedMap';
import { carryLookup } from '../queues/smartLists';

export const TRACK_STATS_KEY = 'tunova-track-stats';

export interface TrackStats {
  rating?: number;
  playCount?: number;
  /** Milliseconds since 1970-01-01 UTC. */
  lastPlayed?: number;
  skipCount?: number;
}

export type TrackStatsMap = Readonly<Record<string, TrackStats>>;

/** Reads the stored map; anything missing or unreadable is an empty map. */
export function readTrackStats(storage: StorageLike | null | undefined): Record<string, TrackStats> {
  return readStoredMap(storage, TRACK_STATS_KEY, trackStatsFromJson);
}

const STAT_FIELDS = ['rating', 'playCount', 'lastPlayed', 'skipCount'] as const;

/**
 * The statistics map from parsed JSON (storage or a backup file), or null
 * when the value is not an object. A record that is not an object, and a
 * field that is not a finite number, are dropped, so every reader can rely on
 * numbers; the fields keep their stored order.
 */
export function trackStatsFromJson(value: unknown): Record<string, TrackStats> | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const entries: [string, TrackStats][] = [];
  for (const [path, record] of Object.entries(value)) {
    if (typeof record !== 'object' || record === null || Array.isArray(record)) continue;
    const kept = Object.entries(record).filter(
      ([field, v]) => (STAT_FIELDS as readonly string[]).includes(field) && typeof v === 'number' && Number.isFinite(v),
    );
    entries.push([path, Object.fromEntries(kept) as TrackStats]);
  }
  // fromEntries defines each member as data, so a path such as "__proto__" stays a plain member.
  return Object.fromEntries(entries);
}

function statsOf(map: TrackStatsMap, path: string): TrackStats {
  return Object.prototype.hasOwnProperty.call(map, path) ? map[path] : {};
}

/** The track's rating, 0 when it has none. */
export function ratingOf(map: TrackStatsMap, path: string): number {
  return statsOf(map, path).rating ?? 0;
}

/** The track's play count, 0 when it has none. */
export function playCountOf(map: TrackStatsMap, path: string): number {
  return statsOf(map, path).playCount ?? 0;
}

/** The rating after a click on star `star` (1–5): that rating, or 0 when it already is that. */
export function ratingAfterClick(current: number, star: number): number {
  return current === star ? 0 : star;
}

export function setRating(map: TrackStatsMap, path: string, rating: number): TrackStatsMap {
  return updateTrackStats(map, path, { rating });
}

/** Lays the named fields over a track's record, leaving its other fields as they were. */
export function updateTrackStats(map: TrackStatsMap, path: string, fields: TrackStats): TrackStatsMap {
  const next = { ...map, [path]: { ...statsOf(map, path), ...fields } };
  carryLookup(map, next, path);
  return next;
}

export function countPlay(map: TrackStatsMap, path: string, now: number): TrackStatsMap {
  return updateTrackStats(map, path, { playCount: playCountOf(map, path) + 1, lastPlayed: now });
}

export function countSkip(map: TrackStatsMap, path: string): TrackStatsMap {
  return updateTrackStats(map, path, { skipCount: (statsOf(map, path).skipCount ?? 0) + 1 });
}

/** Holds the map, writes it in full at start and after every change. */
export class TrackStatsStore extends StoredMapStore<TrackStatsMap> {
  constructor(storage: StorageLike | null | undefined) {
    super(storage, TRACK_STATS_KEY, readTrackStats);
  }

  countPlay(path: string, now = Date.now()): void {
    this.set(countPlay(this.getSnapshot(), path, now));
  }

  countSkip(path: string): void {
    this.set(countSkip(this.getSnapshot(), path));
  }

  setRating(path: string, rating: number): void {
    this.set(setRating(this.getSnapshot(), path, rating));
  }
}
