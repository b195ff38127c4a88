// Per-track statistics (rating, plays, last played, skips), keyed by the
// track's path and kept under "tunova-track-stats". The controller counts
// plays and skips here; the now-playing view and the smart playlists read it.
import type { StorageLike } from '../kit/storage';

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
  try {
    const raw = storage?.getItem(TRACK_STATS_KEY);
    if (!raw) return {};
    const parsed: unknown = JSON.parse(raw);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return {};
    return parsed as Record<string, TrackStats>;
  } catch {
    return {};
  }
}

/** Lays the named fields over a track's record, leaving its other fields as they were. */
export function updateTrackStats(map: TrackStatsMap, path: string, fields: TrackStats): TrackStatsMap {
  const own = Object.prototype.hasOwnProperty.call(map, path) ? map[path] : {};
  return { ...map, [path]: { ...own, ...fields } };
}

export function countPlay(map: TrackStatsMap, path: string, now: number): TrackStatsMap {
  const own = Object.prototype.hasOwnProperty.call(map, path) ? map[path] : {};
  return updateTrackStats(map, path, { playCount: (own.playCount ?? 0) + 1, lastPlayed: now });
}

export function countSkip(map: TrackStatsMap, path: string): TrackStatsMap {
  const own = Object.prototype.hasOwnProperty.call(map, path) ? map[path] : {};
  return updateTrackStats(map, path, { skipCount: (own.skipCount ?? 0) + 1 });
}

/** Holds the map, writes it in full at start and after every change. */
export class TrackStatsStore {
  private map: TrackStatsMap;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly storage: StorageLike | null | undefined) {
    this.map = readTrackStats(storage);
    this.write();
  }

  getSnapshot = (): TrackStatsMap => this.map;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  set(next: TrackStatsMap): void {
    this.map = next;
    this.write();
    for (const l of [...this.listeners]) l();
  }

  countPlay(path: string, now = Date.now()): void {
    this.set(countPlay(this.map, path, now));
  }

  countSkip(path: string): void {
    this.set(countSkip(this.map, path));
  }

  private write(): void {
    try {
      this.storage?.setItem(TRACK_STATS_KEY, JSON.stringify(this.map));
    } catch {
      // A full store keeps the statistics in memory for this session.
    }
  }
}
