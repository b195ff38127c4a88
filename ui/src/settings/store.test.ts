import { describe, expect, it, vi } from 'vitest';
import { SettingsStore } from './store';

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const setItem = vi.fn((k: string, v: string) => void data.set(k, v));
  return { data, setItem, getItem: (k: string) => data.get(k) ?? null };
}

describe('settings store', () => {
  it('stores a stored setting in its format on change, and keeps the others in memory only', () => {
    const storage = memoryStorage();
    const store = new SettingsStore(storage);
    const heard = vi.fn();
    store.subscribe(heard);
    store.set('soundCheck', true);
    store.set('lang', 'en');
    store.set('volume', 0.3);
    store.update({ exclusionEnabled: false, exclusionThreshold: 10 });
    expect(Object.fromEntries(storage.data)).toEqual({ 'tunova-sound-check': 'true', 'tunova-lang': 'en' });
    expect(store.getSnapshot()).toMatchObject({
      soundCheck: true,
      lang: 'en',
      volume: 0.3,
      exclusionEnabled: false,
      exclusionThreshold: 10,
    });
    expect(heard).toHaveBeenCalledTimes(4);
  });

  it('ignores a value it already holds, and writes back on persist', () => {
    const storage = memoryStorage({ theme: 'bogus' });
    const store = new SettingsStore(storage);
    const before = store.getSnapshot();
    store.set('theme', 'dark');
    expect(store.getSnapshot()).toBe(before);
    expect(storage.setItem).not.toHaveBeenCalled();
    store.persist('theme');
    store.persist('volume');
    expect(storage.setItem.mock.calls).toEqual([['theme', 'dark']]);
  });

  it('keeps working on memory when storage refuses', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const storage = {
      getItem: () => {
        throw new Error('locked');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    const store = new SettingsStore(storage);
    expect(store.get('lang')).toBe('he');
    store.set('lang', 'en');
    expect(store.get('lang')).toBe('en');
    expect(error).toHaveBeenCalledWith('Failed to store tunova-lang:', expect.any(Error));
    error.mockRestore();
  });
});
