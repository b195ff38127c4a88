// The queue store as the owner of the queue copies that enrichment patches:
// during a background pass over a large library most patched tracks stand in
// no queue, and those patches must neither rewrite the stored queues nor wake
// the queue views.
import { describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import { applyTrackPatch, enrichmentPatch, EVERY_COPY, type TrackCopies } from '../library/trackPatch';
import { QUEUES_STORAGE_KEY, QueueStore } from './queueStore';

function track(id: string): Track {
  return { id, name: id, artist: 'Unknown Artist', album: 'Unknown Album', duration: 0, size: 0, path: id };
}

describe('QueueStore under track patches', () => {
  it('writes and notifies only when a queue holds the patched track', () => {
    const data = new Map<string, string>();
    const storage = { getItem: (k: string) => data.get(k) ?? null, setItem: vi.fn((k: string, v: string) => void data.set(k, v)) };
    const store = new QueueStore({ storage });
    store.restoreQueues();
    store.onAddTracks([track('/m/queued.mp3')]);
    const listener = vi.fn();
    store.subscribe(listener);
    storage.setItem.mockClear();
    const copies: TrackCopies = { patchTree: () => {}, patchQueues: store.updateTrackInQueues, patchCurrentTrack: () => {} };
    const patch = enrichmentPatch({ title: 'Tagged', artist: 'Someone', album: null, coverUrl: null, lyrics: null });

    const before = store.getSnapshot();
    applyTrackPatch(copies, '/m/elsewhere.mp3', patch, EVERY_COPY);
    expect(store.getSnapshot()).toBe(before);
    expect(storage.setItem).not.toHaveBeenCalled();
    expect(listener).not.toHaveBeenCalled();

    applyTrackPatch(copies, '/m/queued.mp3', patch, EVERY_COPY);
    expect(storage.setItem).toHaveBeenCalledTimes(1);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(JSON.parse(data.get(QUEUES_STORAGE_KEY)!)[0].trackMeta[0]).toEqual({
      id: '/m/queued.mp3',
      name: 'Tagged',
      artist: 'Someone',
      album: 'Unknown Album',
    });
  });
});
