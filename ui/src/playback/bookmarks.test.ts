import { describe, expect, it } from 'vitest';
import type { Track } from '../domain/track';
import {
  addBookmark,
  BOOKMARKS_KEY,
  BookmarkStore,
  bookmarksFromJson,
  bookmarksOf,
  deleteBookmark,
  planAddBookmark,
  readBookmarks,
  type Bookmark,
} from './bookmarks';

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

function track(extra: Partial<Track> = {}): Track {
  return { id: '/m/a.mp3', name: 'A', artist: 'X', album: 'Y', duration: 200, size: 1, path: '/m/a.mp3', ...extra };
}

function mark(id: string, timestamp: number): Bookmark {
  return { id, timestamp, note: id, date: 1 };
}

describe('adding a bookmark', () => {
  it('makes a bookmark at the current time with the trimmed note', () => {
    const outcome = planAddBookmark(track(), 75.4, '  chorus  ', 'en', 1700, () => 0.25);
    expect(outcome).toEqual({
      kind: 'add',
      path: '/m/a.mp3',
      bookmark: { id: 'bookmark-1700-0.25', timestamp: 75.4, note: 'chorus', date: 1700 },
    });
  });

  it('writes the random fraction of the id without an exponent', () => {
    const outcome = planAddBookmark(track(), 1, '', 'en', 5, () => 2e-7);
    expect(outcome.kind === 'add' && outcome.bookmark.id).toBe('bookmark-5-0.0000002');
  });

  it.each([
    ['en', 'No note'],
    ['he', 'סימנייה ללא הערה'],
  ])('a blank note in %s becomes the default note of that moment', (lang, note) => {
    const outcome = planAddBookmark(track(), 3, ' \t ', lang);
    expect(outcome.kind === 'add' && outcome.bookmark.note).toBe(note);
  });

  it.each([
    ['a station', track({ id: 'https://radio.example/live', path: 'https://radio.example/live', duration: Infinity })],
    ['an endless stream', track({ duration: Infinity })],
    ['a restored entry of unknown length', track({ duration: 0 })],
    ['a length not a number', track({ duration: NaN })],
    ['an address as path', track({ path: 'http://x/y.mp3' })],
  ])('refuses %s with the live-stream text', (_, t) => {
    expect(planAddBookmark(t, 10, 'x', 'en')).toEqual({
      kind: 'refused',
      message: 'Bookmarks are not supported on live radio broadcasts.',
    });
  });

  it('does nothing without a current track', () => {
    expect(planAddBookmark(null, 10, 'x', 'he')).toEqual({ kind: 'none' });
  });
});

describe('the bookmarks map', () => {
  it('keeps each list in time order, equal times in the order they were added', () => {
    let map = {};
    for (const b of [mark('late', 90), mark('first-at-30', 30), mark('early', 5), mark('second-at-30', 30)]) {
      map = addBookmark(map, '/a', b);
    }
    expect(bookmarksOf(map, '/a').map((b) => b.id)).toEqual(['early', 'first-at-30', 'second-at-30', 'late']);
    expect(bookmarksOf(map, '/other')).toEqual([]);
  });

  it('deleting the only bookmark removes the track’s member; an unknown id changes nothing', () => {
    const map = addBookmark(addBookmark({}, '/a', mark('a1', 1)), '/b', mark('b1', 2));
    expect(deleteBookmark(map, '/a', 'nope')).toBe(map);
    expect(deleteBookmark(map, '/a', 'a1')).toEqual({ '/b': [mark('b1', 2)] });
  });

  it('reads stored lists: whole bookmarks only, sorted, empty lists dropped', () => {
    const stored = JSON.stringify({
      '/a': [mark('b', 20), { id: 'no-time', note: 'x', date: 1 }, null, mark('a', 10)],
      '/b': [{ id: 1, timestamp: 1, note: 'x', date: 1 }],
      '/c': 'not a list',
    });
    expect(readBookmarks(memoryStorage({ [BOOKMARKS_KEY]: stored }))).toEqual({ '/a': [mark('a', 10), mark('b', 20)] });
    expect(readBookmarks(memoryStorage({ [BOOKMARKS_KEY]: '[]' }))).toEqual({});
    expect(bookmarksFromJson([])).toBeNull();
  });

  it('the store writes the map at start and after every change', () => {
    const storage = memoryStorage({ [BOOKMARKS_KEY]: '{broken' });
    const store = new BookmarkStore(storage);
    expect(storage.data.get(BOOKMARKS_KEY)).toBe('{}');
    store.add('/a', mark('x', 4));
    expect(JSON.parse(storage.data.get(BOOKMARKS_KEY)!)).toEqual({ '/a': [mark('x', 4)] });
    store.delete('/a', 'x');
    expect(storage.data.get(BOOKMARKS_KEY)).toBe('{}');
  });
});
