import { describe, expect, it, vi } from 'vitest';
import { ownEntry, StoredPathMap } from './storedMap';

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: vi.fn((k: string, v: string) => void data.set(k, v)) };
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
    const map = new StoredPathMap(storage, 'k');
    expect(map.getSnapshot()).toEqual(expected);
    expect(storage.data.get('k')).toBe(JSON.stringify(expected));
  });

  it('stores every change in full and tells its listeners', () => {
    const storage = memoryStorage();
    const map = new StoredPathMap<number>(storage, 'k');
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
    const map = new StoredPathMap<number>({ getItem: () => '{"/a":1}', setItem: () => { throw new Error('full'); } }, 'k');
    map.set({ '/a': 2 });
    expect(map.getSnapshot()).toEqual({ '/a': 2 });
    expect(error).toHaveBeenCalledWith('Failed to store k:', expect.any(Error));
    error.mockRestore();
  });

  it('never takes a member from the object prototype', () => {
    expect(ownEntry<number>({}, 'toString')).toBeUndefined();
    expect(ownEntry({ toString: 5 }, 'toString')).toBe(5);
  });
});
