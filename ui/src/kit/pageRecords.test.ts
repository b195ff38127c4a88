import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MIGRATED_KEY, openPageRecords, PageRecords, RETRY_MS, type RecordChanges } from './pageRecords';

/** A host whose store is a map; `refuse` makes its writes fail with that reason. */
function fakeHost(initial: Record<string, string> = {}) {
  const disk = new Map(Object.entries(initial));
  const host = {
    disk,
    writes: [] as RecordChanges[],
    refuse: null as string | null,
    loadFails: null as string | null,
    async load() {
      if (host.loadFails) throw host.loadFails;
      return Object.fromEntries(disk);
    },
    async write(changes: RecordChanges) {
      host.writes.push(changes);
      if (host.refuse) throw host.refuse;
      for (const [key, value] of Object.entries(changes)) {
        if (value === null) disk.delete(key);
        else disk.set(key, value);
      }
    },
  };
  return host;
}

const legacy = (entries: Record<string, string>) => {
  const keys = Object.keys(entries);
  return { length: keys.length, key: (i: number) => keys[i] ?? null, getItem: (k: string) => entries[k] ?? null };
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the page records', () => {
  it('answers reads from memory and sends the changes of one task in one write', async () => {
    const host = fakeHost({ a: '1', b: '2' });
    const records = new PageRecords(host, host.disk);
    records.setItem('a', 'x');
    records.setItem('a', 'y');
    records.removeItem('b');
    records.setItem('c', '3');
    expect([records.getItem('a'), records.getItem('b'), records.getItem('c')]).toEqual(['y', null, '3']);
    expect(host.writes).toEqual([]);
    await vi.runAllTimersAsync();
    expect(host.writes).toEqual([{ a: 'y', b: null, c: '3' }]);
    expect(Object.fromEntries(host.disk)).toEqual({ a: 'y', c: '3' });
    expect(records.getSnapshot()).toEqual({ kept: true });
  });

  it('keeps refused changes, says why, and writes them with later ones once the host takes them', async () => {
    const host = fakeHost();
    const records = new PageRecords(host, []);
    host.refuse = 'No space left on device (os error 28)';
    records.setItem('queues', 'big');
    records.setItem('lang', 'he');
    await vi.advanceTimersByTimeAsync(0);
    expect(records.getSnapshot()).toEqual({ kept: false, reason: 'No space left on device (os error 28)' });
    records.setItem('lang', 'en');
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    expect(host.disk.size).toBe(0);
    host.refuse = null;
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    expect(Object.fromEntries(host.disk)).toEqual({ queues: 'big', lang: 'en' });
    expect(records.getSnapshot()).toEqual({ kept: true });
    expect(records.takeUnsaved()).toBeNull();
  });

  it('holds a whole write only once the host has kept it', async () => {
    const host = fakeHost({ stats: 'old' });
    const records = new PageRecords(host, host.disk);
    host.refuse = 'disk full';
    await expect(records.writeWhole({ stats: 'restored', bookmarks: 'restored' })).rejects.toBe('disk full');
    expect([records.getItem('stats'), records.getItem('bookmarks')]).toEqual(['old', null]);
    expect(records.takeUnsaved()).toBeNull();
    host.refuse = null;
    await records.writeWhole({ stats: 'restored', bookmarks: 'restored' });
    expect([records.getItem('stats'), host.disk.get('bookmarks')]).toEqual(['restored', 'restored']);
  });

  it('hands over at quit what is not yet kept, on its way or waiting', async () => {
    const host = fakeHost();
    let finish: () => void = () => {};
    host.write = (changes) => {
      host.writes.push(changes);
      return new Promise<void>((resolve) => (finish = resolve));
    };
    const records = new PageRecords(host, [['c', 'held']]);
    records.setItem('a', '1');
    await vi.advanceTimersByTimeAsync(0);
    records.setItem('b', '2');
    records.removeItem('c');
    // Writing what is already there is no change.
    records.setItem('b', '2');
    records.removeItem('never');
    expect(JSON.parse(records.takeUnsaved()!)).toEqual({ changes: { a: '1', b: '2', c: null } });
    finish();
    await vi.runAllTimersAsync();
    expect(host.writes).toHaveLength(1);
  });
});

describe('opening the page records', () => {
  it.each<{
    name: string;
    disk: Record<string, string>;
    local: Record<string, string>;
    expected: Record<string, string>;
  }>([
    {
      name: 'copies the local values over once, the host winning where both have a key',
      disk: { theme: 'dark' },
      local: { theme: 'light', 'tunova-lang': 'en' },
      expected: { theme: 'dark', 'tunova-lang': 'en', [MIGRATED_KEY]: '1' },
    },
    {
      name: 'leaves the local values alone after the copy',
      disk: { theme: 'dark', [MIGRATED_KEY]: '1' },
      local: { 'tunova-lang': 'en' },
      expected: { theme: 'dark', [MIGRATED_KEY]: '1' },
    },
  ])('$name', async ({ disk, local, expected }) => {
    const host = fakeHost(disk);
    const records = await openPageRecords(host, legacy(local));
    await vi.runAllTimersAsync();
    expect(Object.fromEntries(host.disk)).toEqual(expected);
    for (const [key, value] of Object.entries(expected)) expect(records.getItem(key)).toBe(value);
  });

  it('works on the local values when the host cannot read its store, and says why', async () => {
    const host = fakeHost();
    host.loadFails = host.refuse = 'unable to open database file';
    const records = await openPageRecords(host, legacy({ 'tunova-lang': 'en' }));
    expect(records.getItem('tunova-lang')).toBe('en');
    await vi.advanceTimersByTimeAsync(0);
    expect(records.getSnapshot()).toEqual({ kept: false, reason: 'unable to open database file' });
    host.refuse = null;
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    expect(host.disk.get('tunova-lang')).toBe('en');
  });
});
