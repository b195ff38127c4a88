import { describe, expect, it } from 'vitest';
import type { Track } from '../domain/track';
import type { Folder } from '../library/model';
import { shuffleList } from '../library/shuffle';
import { buildSmartList, buildSmartLists, SMART_LIST_KINDS, toggleSmartList, type SmartListStats } from './smartLists';
import { smartListText } from './smartListStrings';

function track(path: string): Track {
  return { id: path, name: path, artist: 'A', album: 'B', duration: 60, size: 1, path };
}

const names = (tracks: readonly Track[]) => tracks.map((t) => t.path);

// Library order: a, b, c, d, e.
const library = ['a', 'b', 'c', 'd', 'e'].map(track);

describe('the rules of the four lists', () => {
  const stats: SmartListStats = {
    a: { playCount: 2, lastPlayed: 300, rating: 4 },
    b: { playCount: 5, lastPlayed: 100 },
    c: { rating: 5 },
    d: { playCount: 2, lastPlayed: 300, rating: 3 },
    e: { playCount: 0, lastPlayed: 0, rating: 4, skipCount: 9 },
  } as SmartListStats;

  it.each([
    // Newest first; a and d were played at the same time and keep library order.
    ['recent', ['a', 'd', 'b']],
    // Highest count first; a and d tie at 2 and keep library order.
    ['most', ['b', 'a', 'd']],
    // Rated 4 or 5, highest first; a and e tie at 4; d at 3 stays out.
    ['top', ['c', 'a', 'e']],
    // Play count 0 or absent, in library order.
    ['never', ['c', 'e']],
  ] as const)('%s', (kind, expected) => {
    expect(names(buildSmartList(kind, library, stats))).toEqual(expected);
  });

  it('reads a record with missing or broken fields as 0 and a track without a record as never played', () => {
    const odd = { a: { playCount: 'many' }, b: { lastPlayed: null } } as unknown as SmartListStats;
    const lists = SMART_LIST_KINDS.map((kind) => names(buildSmartList(kind, library, odd)));
    expect(lists).toEqual([[], [], [], ['a', 'b', 'c', 'd', 'e']]);
  });

  it('a rating of 3 keeps a track out of top, 4 brings it in', () => {
    expect(names(buildSmartList('top', library, { c: { rating: 3 } }))).toEqual([]);
    expect(names(buildSmartList('top', library, { c: { rating: 4 } }))).toEqual(['c']);
  });
});

describe('limits and order over a whole library', () => {
  // 120 tracks in three folders, all played; play counts and times repeat so ties are common.
  const paths = Array.from({ length: 120 }, (_, i) => `/m/${String(i).padStart(3, '0')}.mp3`);
  const root: Folder = {
    name: 'm',
    path: '/m',
    tracks: paths.slice(0, 40).map(track),
    subfolders: [
      { name: 's1', path: '/m/s1', tracks: paths.slice(40, 80).map(track), subfolders: [] },
      { name: 's2', path: '/m/s2', tracks: paths.slice(80).map(track), subfolders: [] },
    ],
  };
  const stats: SmartListStats = Object.fromEntries(
    paths.map((p, i) => [p, { playCount: (i % 7) + 1, lastPlayed: 1000 + (i % 10), rating: i % 6 }]),
  );
  const lists = buildSmartLists(root, stats);

  it('recent and most stop at 50, never is empty, top has no limit', () => {
    expect(lists.recent).toHaveLength(50);
    expect(lists.most).toHaveLength(50);
    expect(lists.never).toHaveLength(0);
    expect(lists.top).toHaveLength(40);
  });

  it('sorts by key and keeps library order among equal keys', () => {
    // Equal keys: the library positions must rise within each run of the same key.
    const check = (list: readonly Track[], key: (i: number) => number) => {
      const pos = list.map((t) => paths.indexOf(t.path));
      for (let k = 1; k < pos.length; k++) {
        const [prev, cur] = [pos[k - 1], pos[k]];
        expect(key(prev)).toBeGreaterThanOrEqual(key(cur));
        if (key(prev) === key(cur)) expect(prev).toBeLessThan(cur);
      }
    };
    check(lists.recent, (i) => i % 10);
    check(lists.most, (i) => (i % 7) + 1);
    check(lists.top, (i) => i % 6);
    // The 50 kept are the 50 highest: every track left out of recent has a key no higher than the last kept.
    const lastKept = paths.indexOf(lists.recent[49].path) % 10;
    const keptSet = new Set(names(lists.recent));
    for (const [i, p] of paths.entries()) if (!keptSet.has(p)) expect(i % 10).toBeLessThanOrEqual(lastKept);
  });

  it('gives the same lists whatever order the statistics were recorded in', () => {
    const reordered = Object.fromEntries(shuffleList(Object.entries(stats), () => 0.37));
    expect(buildSmartLists(root, reordered)).toEqual(lists);
  });
});

describe('selection and texts', () => {
  it('every list is empty while no library is loaded', () => {
    expect(buildSmartLists(null, { a: { playCount: 3, lastPlayed: 9, rating: 5 } })).toEqual({
      recent: [],
      most: [],
      top: [],
      never: [],
    });
  });

  it('a click selects a list, a second click on it deselects', () => {
    expect(toggleSmartList(null, 'top')).toBe('top');
    expect(toggleSmartList('top', 'most')).toBe('most');
    expect(toggleSmartList('most', 'most')).toBeNull();
  });

  it('titles in display order', () => {
    expect(SMART_LIST_KINDS.map((k) => smartListText('en', k))).toEqual([
      'Recently Played',
      'Most Played',
      'Top Rated',
      'Never Played',
    ]);
  });
});
