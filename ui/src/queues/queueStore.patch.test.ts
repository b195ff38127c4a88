// The queue store as the owner of the queue copies that enrichment patches:
// during a background pass over a large library most patched tracks stand in
// no queue, and those patches must neither rewrite the stored queues nor wake
// the queue views; patches that do reach a queue are stored together a little
// later, and nothing pending is lost when the page goes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import { applyTrackPatch, enrichmentPatch, EVERY_COPY, type TrackCopies } from '../library/trackPatch';
import { LAZY_SAVE_QUIET_MS, QueueStore, queueEntriesKey, readStoredSummaries } from './queueStore';

function track(id: string): Track {
  return { id, name: id, artist: 'Unknown Artist', album: 'Unknown Album', duration: 0, size: 0, path: id };
}

const patch = enrichmentPatch({ title: 'Tagged', artist: 'Someone', album: null, coverUrl: null, lyrics: null });

function setup(entries: string[]) {
  const data = new Map<string, string>();
  const storage = {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: vi.fn((k: string, v: string) => void data.set(k, v)),
  };
  const store = new QueueStore({ storage });
  store.restoreQueues();
  store.onAddTracks(entries.map(track));
  const listener = vi.fn();
  store.subscribe(listener);
  storage.setItem.mockClear();
  const copies: TrackCopies = {
    patchTree: () => {},
    patchQueues: store.updateTrackInQueues,
    patchCurrentTrack: () => {},
  };
  const stored = () => readStoredSummaries(storage) as { name: string; trackMeta: { name: string }[] }[];
  // Writes of the first queue's entries: the only records a patch of its entries rewrites.
  const entryWrites = () => storage.setItem.mock.calls.filter(([key]) => key === queueEntriesKey(0)).length;
  return { store, storage, listener, copies, stored, entryWrites };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('QueueStore under track patches', () => {
  it('leaves storage and views alone when no queue holds the patched track', () => {
    const { store, storage, listener, copies } = setup(['/m/queued.mp3']);
    const before = store.getSnapshot();
    applyTrackPatch(copies, '/m/elsewhere.mp3', patch, EVERY_COPY);
    vi.advanceTimersByTime(LAZY_SAVE_QUIET_MS * 2);
    expect(store.getSnapshot()).toBe(before);
    expect(storage.setItem).not.toHaveBeenCalled();
    expect(listener).not.toHaveBeenCalled();
  });

  it('shows each patch at once and stores a running pass in one write once it pauses', () => {
    const ids = Array.from({ length: 100 }, (_, i) => `/m/${i}.mp3`);
    const { store, storage, listener, copies, stored, entryWrites } = setup(ids);
    // The pass over a library that stands whole in the queue: a patch about every 100 ms.
    for (const id of ids) {
      applyTrackPatch(copies, id, { ...patch, name: `Tagged ${id}` }, EVERY_COPY);
      vi.advanceTimersByTime(100);
    }
    expect(listener).toHaveBeenCalledTimes(100);
    expect(store.activeQueue.tracks[99].name).toBe('Tagged /m/99.mp3');
    expect(storage.setItem).not.toHaveBeenCalled();
    vi.advanceTimersByTime(LAZY_SAVE_QUIET_MS);
    expect(entryWrites()).toBe(1);
    expect(stored()[0].trackMeta.map((e) => e.name)).toEqual(ids.map((id) => `Tagged ${id}`));
    expect(stored()[0].trackMeta[0]).toEqual({
      id: '/m/0.mp3',
      name: 'Tagged /m/0.mp3',
      artist: 'Someone',
      album: 'Unknown Album',
    });
  });

  it.each([
    ['a user operation', (store: QueueStore) => store.onRenameQueue(0, 'Mine')],
    ['the page going (flush)', (store: QueueStore) => store.flushStorage()],
    ['the store being disposed', (store: QueueStore) => store.dispose()],
  ])('writes a pending patch at once on %s, and only once', (_, act) => {
    const { store, copies, stored, entryWrites } = setup(['/m/a.mp3']);
    applyTrackPatch(copies, '/m/a.mp3', patch, EVERY_COPY);
    act(store);
    expect(entryWrites()).toBe(1);
    expect(stored()[0].trackMeta[0].name).toBe('Tagged');
    vi.advanceTimersByTime(LAZY_SAVE_QUIET_MS * 2);
    store.flushStorage();
    expect(entryWrites()).toBe(1);
  });
});
