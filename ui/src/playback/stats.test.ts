import { describe, expect, it } from 'vitest';
import {
  countPlay,
  playCountOf,
  ratingAfterClick,
  ratingOf,
  readTrackStats,
  setRating,
  TRACK_STATS_KEY,
  TrackStatsStore,
  trackStatsFromJson,
} from './stats';

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

describe('reading stored statistics', () => {
  it.each([
    ['missing', undefined, {}],
    ['not JSON', '{oops', {}],
    ['an array', '[1,2]', {}],
    ['a number', '7', {}],
    [
      'records',
      '{"/a.mp3":{"rating":4,"playCount":2,"lastPlayed":99,"skipCount":1}}',
      { '/a.mp3': { rating: 4, playCount: 2, lastPlayed: 99, skipCount: 1 } },
    ],
    // Records that are not objects, and fields that are not numbers, would break counting later.
    ['junk inside', '{"/a":null,"/b":5,"/c":[1],"/d":{"playCount":"3","rating":2,"mood":1}}', { '/d': { rating: 2 } }],
  ])('%s', (_, stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { [TRACK_STATS_KEY]: stored });
    expect(readTrackStats(storage)).toEqual(expected);
  });

  it('keeps a path named "__proto__" as a plain member', () => {
    const map = trackStatsFromJson(JSON.parse('{"__proto__":{"rating":5}}'))!;
    expect(Object.getPrototypeOf(map)).toBe(Object.prototype);
    expect(ratingOf(map, '__proto__')).toBe(5);
    expect(JSON.stringify(map)).toBe('{"__proto__":{"rating":5}}');
  });

  it('counts a play on a record that was stored broken', () => {
    const map = readTrackStats(memoryStorage({ [TRACK_STATS_KEY]: '{"/a":null}' }));
    expect(countPlay(map, '/a', 1000)).toEqual({ '/a': { playCount: 1, lastPlayed: 1000 } });
  });
});

describe('ratings', () => {
  it.each([
    [0, 3, 3],
    [3, 3, 0],
    [3, 5, 5],
    [5, 1, 1],
  ])('rating %i, click on star %i gives %i', (current, star, expected) => {
    expect(ratingAfterClick(current, star)).toBe(expected);
  });

  it('sets only the rating and reads 0 for a track without a record', () => {
    const map = setRating({ '/a': { playCount: 2, lastPlayed: 5 } }, '/a', 4);
    expect(map['/a']).toEqual({ playCount: 2, lastPlayed: 5, rating: 4 });
    expect(ratingOf(map, '/b')).toBe(0);
    expect(playCountOf(map, '/b')).toBe(0);
    expect(playCountOf(map, '/a')).toBe(2);
  });

  it('the store writes the whole map at start and after a rating', () => {
    const storage = memoryStorage({ [TRACK_STATS_KEY]: 'broken' });
    const store = new TrackStatsStore(storage);
    expect(storage.data.get(TRACK_STATS_KEY)).toBe('{}');
    let calls = 0;
    store.subscribe(() => calls++);
    store.setRating('/x.mp3', 3);
    expect(storage.data.get(TRACK_STATS_KEY)).toBe('{"/x.mp3":{"rating":3}}');
    expect(calls).toBe(1);
  });
});
