// Per-track bookmarks: time marks with a note, keyed by the track's path and
// kept under "tunova-bookmarks". Each track's list is always sorted by time;
// a track without bookmarks has no member. The pure operations take the old
// map and return a new one; BookmarkStore holds the map for the page and
// writes it in full at start and after every change.
import type { Track } from '../domain/track';
import { pair, type Lang } from '../kit/strings';
import { fullDecimal } from '../kit/fullDecimal';
import type { StorageLike } from '../kit/storage';
import { readStoredMap, StoredMapStore } from '../kit/storedMap';

export const BOOKMARKS_KEY = 'tunova-bookmarks';

export interface Bookmark {
  /** "bookmark-", the creation time in ms, "-" and a random fraction; unique. */
  id: string;
  /** Position in the track, in seconds. */
  timestamp: number;
  note: string;
  /** Creation time, milliseconds since 1970-01-01 UTC. */
  date: number;
}

export type BookmarksMap = Readonly<Record<string, readonly Bookmark[]>>;

/** The note a bookmark gets when the field was left blank, in the language of that moment. */
export function defaultBookmarkNote(lang: Lang): string {
  return pair(lang, 'סימנייה ללא הערה', 'No note');
}

/** Shown in a message box when a bookmark cannot be made on the current track. */
export function liveStreamRefusal(lang: Lang): string {
  return pair(lang, 'סימניות אינן נתמכות בשידורי רדיו חיים.', 'Bookmarks are not supported on live radio broadcasts.');
}

export { isLiveStream } from '../domain/track';

/**
 * Whether a bookmark may be made on the track: not on a live stream, and not
 * while its length is unknown (0) or endless, as a stream's is.
 */
export function canBookmark(track: Pick<Track, 'duration' | 'path'>): boolean {
  const d = track.duration;
  return d !== Infinity && d > 0 && !track.path.startsWith('http');
}

/** A new bookmark at `timestamp`, with the trimmed note or the default note. */
export function createBookmark(
  timestamp: number,
  noteText: string,
  lang: Lang,
  now: number = Date.now(),
  random: () => number = Math.random,
): Bookmark {
  const note = noteText.trim();
  return {
    id: `bookmark-${now}-${fullDecimal(random())}`,
    timestamp,
    note: note !== '' ? note : defaultBookmarkNote(lang),
    date: now,
  };
}

/** What adding a bookmark with the note field's text comes to. */
export type AddBookmarkOutcome =
  | { readonly kind: 'none' }
  /** Show `message` in a message box; the note field keeps its text. */
  | { readonly kind: 'refused'; readonly message: string }
  /** Add `bookmark` to the list of `path`, then empty the note field. */
  | { readonly kind: 'add'; readonly path: string; readonly bookmark: Bookmark };

/**
 * The add button (or Enter in the note field): nothing without a current
 * track, the refusal on a live stream or a track of unknown length, else a
 * bookmark at the current time.
 */
export function planAddBookmark(
  track: Track | null,
  currentTime: number,
  noteText: string,
  lang: Lang,
  now: number = Date.now(),
  random: () => number = Math.random,
): AddBookmarkOutcome {
  if (!track) return { kind: 'none' };
  if (!canBookmark(track)) return { kind: 'refused', message: liveStreamRefusal(lang) };
  return { kind: 'add', path: track.path, bookmark: createBookmark(currentTime, noteText, lang, now, random) };
}

/** One empty list for every track without bookmarks, so readers of the store see a stable value. */
const NO_BOOKMARKS: readonly Bookmark[] = Object.freeze([]);

function listOf(map: BookmarksMap, path: string): readonly Bookmark[] {
  return Object.prototype.hasOwnProperty.call(map, path) ? map[path] : NO_BOOKMARKS;
}

/** The track's bookmarks in time order (empty when it has none). */
export function bookmarksOf(map: BookmarksMap, path: string): readonly Bookmark[] {
  return listOf(map, path);
}

/** Sorts by time; the sort is stable, so equal times keep the order they were added in. */
function byTime(list: readonly Bookmark[]): Bookmark[] {
  return list.slice().sort((a, b) => a.timestamp - b.timestamp);
}

export function addBookmark(map: BookmarksMap, path: string, bookmark: Bookmark): BookmarksMap {
  return { ...map, [path]: byTime([...listOf(map, path), bookmark]) };
}

/** Removes the bookmark with that id; a list left empty removes the track's member. */
export function deleteBookmark(map: BookmarksMap, path: string, id: string): BookmarksMap {
  const list = listOf(map, path);
  if (!list.some((b) => b.id === id)) return map;
  const rest = list.filter((b) => b.id !== id);
  if (rest.length > 0) return { ...map, [path]: rest };
  return Object.fromEntries(Object.entries(map).filter(([p]) => p !== path));
}

function isBookmark(value: unknown): value is Bookmark {
  if (typeof value !== 'object' || value === null) return false;
  const b = value as Record<string, unknown>;
  return (
    typeof b.id === 'string' &&
    typeof b.timestamp === 'number' &&
    Number.isFinite(b.timestamp) &&
    typeof b.note === 'string' &&
    typeof b.date === 'number' &&
    Number.isFinite(b.date)
  );
}

/**
 * The bookmarks map from parsed JSON (storage or a backup file), or null when
 * the value is not an object. Entries that are not whole bookmarks are
 * dropped, each list is put in time order, and a track left without
 * bookmarks has no member, so the map always keeps its rules.
 */
export function bookmarksFromJson(value: unknown): Record<string, Bookmark[]> | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const entries: [string, Bookmark[]][] = [];
  for (const [path, list] of Object.entries(value)) {
    if (!Array.isArray(list)) continue;
    const kept = list
      .filter(isBookmark)
      .map((b): Bookmark => ({ id: b.id, timestamp: b.timestamp, note: b.note, date: b.date }));
    if (kept.length > 0) entries.push([path, byTime(kept)]);
  }
  // fromEntries defines each member as data, so a path such as "__proto__" stays a plain member.
  return Object.fromEntries(entries);
}

/** Reads the stored map; anything missing or unreadable is an empty map. */
export function readBookmarks(storage: StorageLike | null | undefined): Record<string, Bookmark[]> {
  return readStoredMap(storage, BOOKMARKS_KEY, bookmarksFromJson);
}

/** Holds the map for the page, writes it in full at start and after every change. */
export class BookmarkStore extends StoredMapStore<BookmarksMap> {
  constructor(storage: StorageLike | null | undefined) {
    super(storage, BOOKMARKS_KEY, readBookmarks);
  }

  add(path: string, bookmark: Bookmark): void {
    this.set(addBookmark(this.getSnapshot(), path, bookmark));
  }

  delete(path: string, id: string): void {
    const map = this.getSnapshot();
    const next = deleteBookmark(map, path, id);
    if (next !== map) this.set(next);
  }
}
