// Position bookmarks with a note, per track, keyed by the track's path and
// kept under "tunova-bookmarks": read once at start (missing or unreadable:
// an empty map), written back at once and after every change. Each track's
// list is kept sorted by `timestamp`.
import type { StorageLike } from '../kit/storage';
import { StoredPathMap } from '../kit/storedMap';

export const BOOKMARKS_KEY = 'tunova-bookmarks';

export interface Bookmark {
  /** "bookmark-", the creation time in milliseconds, "-", a random fraction. */
  id: string;
  /** Position in the track, seconds. */
  timestamp: number;
  note: string;
  /** Creation time, milliseconds since 1970-01-01 UTC. */
  date: number;
}

export class BookmarksStore extends StoredPathMap<Bookmark[]> {
  constructor(storage: StorageLike | null | undefined) {
    super(storage, BOOKMARKS_KEY);
  }
}
