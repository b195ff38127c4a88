import { describe, expect, it, vi } from 'vitest';
import { readStoredMap, StoredMapStore } from './storedMap';
import type { StorageLike } from './storage';

/** Any JSON object is the map; the stores of statistics and bookmarks clean their records further. */
const objectOf = (value: unknown) =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

function pathMap<V>(storage: StorageLike, key: string) {
  return new StoredMapStore<Readonly<Record<string, V>>>(
    storage,
    key,
    (s) => readStoredMap(s, key, objectOf) as Record<string, V>,
  );
}

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: vi.fn((k: string, v: string) => void data.set(k, v)),
  };
}

describe('stored path map', () => {
  it.each([
    ['nothing stored', undefined, {}],
    ['broken JSON', '{"a":', {}],
    ['an array', '[1,2]', {}],
    ['null', 'null', {}],
    ['a number', '42', {}],
    ['a map', '{"/m/a.mp3":[{"id":"b","timestamp":3}]}', { '/m/a.mp3': [{ id: 'b', timestamp: 3 }] }],
  ])('%s reads as %j and is written back at once', (_name, stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { k: stored });
    const map = pathMap(storage, 'k');
    expect(map.getSnapshot()).toEqual(expected);
    expect(storage.data.get('k')).toBe(JSON.stringify(expected));
  });

  it('stores every change in full and tells its listeners', () => {
    const storage = memoryStorage();
    const map = pathMap<number>(storage, 'k');
    const heard = vi.fn();
    const off = map.subscribe(heard);
    map.set({ '/a': 1, '/b': 2 });
    expect(storage.data.get('k')).toBe('{"/a":1,"/b":2}');
    off();
    map.set({});
    expect(heard).toHaveBeenCalledTimes(1);
    expect(storage.data.get('k')).toBe('{}');
  });

  it('keeps working in memory when storage refuses, and logs it', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const map = pathMap<number>(
      {
        getItem: () => '{"/a":1}',
        setItem: () => {
          throw new Error('full');
        },
      },
      'k',
    );
    map.set({ '/a': 2 });
    expect(map.getSnapshot()).toEqual({ '/a': 2 });
    expect(error).toHaveBeenCalledWith('Failed to store k:', expect.any(Error));
    error.mockRestore();
  });
});
