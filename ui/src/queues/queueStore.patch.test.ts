// The queue store as the owner of the queue copies that enrichment patches:
// during a background pass over a large library most patched tracks stand in
// no queue, and those patches must neither rewrite the stored queues nor wake
// the queue views; patches that do reach a queue are stored together a little
// later, and nothing pending is lost when the page goes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import { applyTrackPatch, enrichmentPatch, EVERY_COPY, type TrackCopies } from '../library/trackPatch';
import { LAZY_SAVE_DELAY_MS, QUEUES_STORAGE_KEY, QueueStore } from './queueStore';

function track(id: string): Track {
  return { id, name: id, artist: 'Unknown Artist', album: 'Unknown Album', duration: 0, size: 0, path: id };
}

const patch = enrichmentPatch({ title: 'Tagged', artist: 'Someone', album: null, coverUrl: null, lyrics: null });

function setup(entries: string[]) {
  const data = new Map<string, string>();
  const storage = { getItem: (k: string) => data.get(k) ?? null, setItem: vi.fn((k: string, v: string) => void data.set(k, v)) };
  const store = new QueueStore({ storage });
  store.restoreQueues();
  store.onAddTracks(entries.map(track));
  const listener = vi.fn();
  store.subscribe(listener);
  storage.setItem.mockClear();
  const copies: TrackCopies = { patchTree: () => {}, patchQueues: store.updateTrackInQueues, patchCurrentTrack: () => {} };
  const stored = () => JSON.parse(data.get(QUEUES_STORAGE_KEY)!) as { name: string; trackMeta: { name: string }[] }[];
  return { store, storage, listener, copies, stored };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('QueueStore under track patches', () => {
  it('leaves storage and views alone when no queue holds the patched track', () => {
    const { store, storage, listener, copies } = setup(['/m/queued.mp3']);
    const before = store.getSnapshot();
    applyTrackPatch(copies, '/m/elsewhere.mp3', patch, EVERY_COPY);
    vi.advanceTimersByTime(LAZY_SAVE_DELAY_MS * 2);
    expect(store.getSnapshot()).toBe(before);
    expect(storage.setItem).not.toHaveBeenCalled();
    expect(listener).not.toHaveBeenCalled();
  });

  it('shows a patch at once and stores a burst of them in one write a moment later', () => {
    const { store, storage, listener, copies, stored } = setup(['/m/a.mp3', '/m/b.mp3']);
    applyTrackPatch(copies, '/m/a.mp3', patch, EVERY_COPY);
    applyTrackPatch(copies, '/m/b.mp3', { ...patch, name: 'Other' }, EVERY_COPY);
    expect(listener).toHaveBeenCalledTimes(2);
    expect(store.activeQueue.tracks.map((t) => t.name)).toEqual(['Tagged', 'Other']);
    expect(storage.setItem).not.toHaveBeenCalled();
    vi.advanceTimersByTime(LAZY_SAVE_DELAY_MS);
    expect(storage.setItem).toHaveBeenCalledTimes(1);
    expect(stored()[0].trackMeta).toEqual([
      { id: '/m/a.mp3', name: 'Tagged', artist: 'Someone', album: 'Unknown Album' },
      { id: '/m/b.mp3', name: 'Other', artist: 'Someone', album: 'Unknown Album' },
    ]);
  });

  it.each([
    ['a user operation', (store: QueueStore) => store.onRenameQueue(0, 'Mine')],
    ['the page going (flush)', (store: QueueStore) => store.flushStorage()],
    ['the store being disposed', (store: QueueStore) => store.dispose()],
  ])('writes a pending patch at once on %s, and only once', (_, act) => {
    const { store, storage, copies, stored } = setup(['/m/a.mp3']);
    applyTrackPatch(copies, '/m/a.mp3', patch, EVERY_COPY);
    act(store);
    expect(storage.setItem).toHaveBeenCalledTimes(1);
    expect(stored()[0].trackMeta[0].name).toBe('Tagged');
    vi.advanceTimersByTime(LAZY_SAVE_DELAY_MS * 2);
    store.flushStorage();
    expect(storage.setItem).toHaveBeenCalledTimes(1);
  });
});
