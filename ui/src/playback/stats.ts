// Per-track statistics (rating, plays, last played, skips), keyed by the
// track's path and kept under "tunova-track-stats". The controller counts
// plays and skips here; the now-playing view and the smart playlists read it.
import type { StorageLike } from '../kit/storage';
import { ownEntry, readPathMap, StoredPathMap } from '../kit/storedMap';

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
  return readPathMap<TrackStats>(storage, TRACK_STATS_KEY);
}

/** Lays the named fields over a track's record, leaving its other fields as they were. */
export function updateTrackStats(map: TrackStatsMap, path: string, fields: TrackStats): TrackStatsMap {
  const own = ownEntry(map, path) ?? {};
  return { ...map, [path]: { ...own, ...fields } };
}

export function countPlay(map: TrackStatsMap, path: string, now: number): TrackStatsMap {
  const own = ownEntry(map, path) ?? {};
  return updateTrackStats(map, path, { playCount: (own.playCount ?? 0) + 1, lastPlayed: now });
}

export function countSkip(map: TrackStatsMap, path: string): TrackStatsMap {
  const own = ownEntry(map, path) ?? {};
  return updateTrackStats(map, path, { skipCount: (own.skipCount ?? 0) + 1 });
}

/** Holds the map, writes it in full at start and after every change. */
export class TrackStatsStore extends StoredPathMap<TrackStats> {
  constructor(storage: StorageLike | null | undefined) {
    super(storage, TRACK_STATS_KEY);
  }

  countPlay(path: string, now = Date.now()): void {
    this.set(countPlay(this.getSnapshot(), path, now));
  }

  countSkip(path: string): void {
    this.set(countSkip(this.getSnapshot(), path));
  }
}
