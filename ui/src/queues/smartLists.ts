// The four smart playlists, computed from the library and the track
// statistics whenever they are drawn: recently played, most played, top rated
// and never played. Only tracks of the library tree take part (never queue
// entries, dropped files or stations), and statistics are found by path.
import type { Track } from '../domain/track';
import { getAllTracksFromNode, type Folder } from '../library/model';

/**
 * The part of the statistics map (path → record) the lists read. It is the
 * playback layer's `TrackStatsMap` seen from below, so this module does not
 * import upward; an absent record or field counts as 0.
 */
export type SmartListStats = Readonly<Record<string, { rating?: number; playCount?: number; lastPlayed?: number }>>;

type StatRecord = SmartListStats[string] & { skipCount?: number };
export type StatField = 'rating' | 'playCount' | 'lastPlayed' | 'skipCount';

/**
 * The statistics as a Map, made once per statistics snapshot. The lists look
 * up every library track; a Map finds a path without first making the key a
 * property name, which at 100,000 tracks is most of the lists' cost.
 */
const lookups = new WeakMap<SmartListStats, ReadonlyMap<string, StatRecord>>();

function lookupOf(stats: SmartListStats): ReadonlyMap<string, StatRecord> {
  let lookup = lookups.get(stats);
  if (!lookup) {
    lookup = new Map(Object.entries(stats));
    lookups.set(stats, lookup);
  }
  return lookup;
}

/** For a snapshot made from another by changing one record: that snapshot and the record's path. */
const parents = new WeakMap<SmartListStats, { before: SmartListStats; path: string }>();

export function parentSnapshot(stats: SmartListStats): { before: SmartListStats; path: string } | undefined {
  return parents.get(stats);
}

/**
 * Hands a snapshot's lookup on to the snapshot made from it by changing one
 * record, so a play or a rating costs the lists a copy of the Map rather than
 * reading every record of the statistics again.
 */
export function carryLookup(before: SmartListStats, after: SmartListStats, path: string): void {
  parents.set(after, { before, path });
  const lookup = lookups.get(before);
  if (!lookup || lookups.has(after)) return;
  const next = new Map(lookup);
  const record = after[path];
  if (Object.prototype.hasOwnProperty.call(after, path) && record) next.set(path, record);
  else next.delete(path);
  lookups.set(after, next);
}

/** One statistic of the track at `path`: 0 when it has no record or the field is absent or not a number. */
export function statOf(stats: SmartListStats, path: string, field: StatField): number {
  const value = lookupOf(stats).get(path)?.[field];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

const lastPlayedOf = (s: SmartListStats, p: string) => statOf(s, p, 'lastPlayed');
const playCountOf = (s: SmartListStats, p: string) => statOf(s, p, 'playCount');
const ratingOf = (s: SmartListStats, p: string) => statOf(s, p, 'rating');

/** A track's rating and play count as a list row shows them (0 when absent). */
export function rowStats(stats: SmartListStats, path: string): { rating: number; playCount: number } {
  return { rating: ratingOf(stats, path), playCount: playCountOf(stats, path) };
}

export type SmartListKind = 'recent' | 'most' | 'top' | 'never';

/** The kinds in display order. */
export const SMART_LIST_KINDS: readonly SmartListKind[] = ['recent', 'most', 'top', 'never'];

/** The longest `recent` and `most` lists; the other two have no limit. */
export const SMART_LIST_LIMIT = 50;

/** The lowest rating that puts a track into `top`. */
export const TOP_RATING_MIN = 4;

interface Rule {
  /** Whether the track belongs to the list. */
  keep(stats: SmartListStats, path: string): boolean;
  /** Sort key, highest first; absent for a list that keeps library order. */
  key?(stats: SmartListStats, path: string): number;
  limit?: number;
}

const RULES: Readonly<Record<SmartListKind, Rule>> = {
  recent: { keep: (s, p) => lastPlayedOf(s, p) > 0, key: lastPlayedOf, limit: SMART_LIST_LIMIT },
  most: { keep: (s, p) => playCountOf(s, p) > 0, key: playCountOf, limit: SMART_LIST_LIMIT },
  top: { keep: (s, p) => ratingOf(s, p) >= TOP_RATING_MIN, key: ratingOf },
  never: { keep: (s, p) => playCountOf(s, p) === 0 },
};

/**
 * One list from the library's tracks in library order: filtered by the kind's
 * rule, sorted by its key with the highest first (equal keys keep library
 * order: the sort is stable), then cut to the kind's limit.
 */
export function buildSmartList(kind: SmartListKind, tracks: readonly Track[], stats: SmartListStats): Track[] {
  const rule = RULES[kind];
  const kept = tracks.filter((t) => rule.keep(stats, t.path));
  const { key } = rule;
  if (key) {
    // Keys are computed once per track rather than once per comparison.
    const keyed = kept.map((track) => ({ track, k: key(stats, track.path) }));
    keyed.sort((a, b) => b.k - a.k);
    const sorted = keyed.map((e) => e.track);
    return rule.limit === undefined ? sorted : sorted.slice(0, rule.limit);
  }
  return kept;
}

export type SmartLists = Readonly<Record<SmartListKind, Track[]>>;

/** The four lists for a library tree (none loaded: every list is empty). */
export function buildSmartLists(root: Folder | null, stats: SmartListStats): SmartLists {
  const tracks = root ? getAllTracksFromNode(root) : [];
  return {
    recent: buildSmartList('recent', tracks, stats),
    most: buildSmartList('most', tracks, stats),
    top: buildSmartList('top', tracks, stats),
    never: buildSmartList('never', tracks, stats),
  };
}

/** A click on a list's button: select it, or deselect it when it already is selected. */
export function toggleSmartList(selected: SmartListKind | null, clicked: SmartListKind): SmartListKind | null {
  return selected === clicked ? null : clicked;
}
