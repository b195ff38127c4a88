import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import { activeQueue, initialQueuesState, replaceAllQueues } from './queueOps';
import {
  QUEUES_STORAGE_KEY,
  QueueStore,
  queueEntriesKey,
  readStoredQueues,
  serializeQueues,
  type QueuePlayer,
} from './queueStore';

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: vi.fn((k: string, v: string) => void data.set(k, v)),
  };
}

function track(id: string, extra: Partial<Track> = {}): Track {
  return { id, name: `n-${id}`, artist: 'Art', album: 'Alb', duration: 12, size: 9, path: id, ...extra };
}

afterEach(() => vi.useRealTimers());

describe('stored format', () => {
  it('writes twenty compact summaries in id order with keys in the fixed order', () => {
    const s = initialQueuesState();
    const queues = s.queues.map((q) =>
      q.id === 1
        ? {
            ...q,
            name: 'Mix',
            currentIndex: 1,
            tracks: [
              track('/m/a.mp3', { coverUrl: 'data:x', lyrics: 'la', metadataLoaded: true }),
              track('drop-1-0.5-b.mp3', { path: '/home/u/b.mp3', file: new Blob() }),
            ],
          }
        : q,
    );
    const text = serializeQueues([...queues].reverse());
    const parsed = JSON.parse(text);
    expect(parsed).toHaveLength(20);
    expect(parsed.map((q: { id: number }) => q.id)).toEqual(Array.from({ length: 20 }, (_, i) => i));
    expect(text.startsWith('[{"id":0,"name":"תור 1","currentIndex":-1,"trackMeta":[]},{"id":1,"name":"Mix",')).toBe(
      true,
    );
    expect(text).toContain(
      '"trackMeta":[{"id":"/m/a.mp3","name":"n-/m/a.mp3","artist":"Art","album":"Alb"},' +
        '{"id":"drop-1-0.5-b.mp3","name":"n-drop-1-0.5-b.mp3","artist":"Art","album":"Alb","path":"/home/u/b.mp3"}]',
    );
    expect(text).toBe(JSON.stringify(parsed)); // compact: no indentation or line breaks
  });

  it.each([
    ['missing', undefined],
    ['not JSON', '{oops'],
    ['not a list', '{"id":0}'],
    ['null', 'null'],
  ])('gives the default queues when the stored value is %s', (_label, raw) => {
    const storage = memoryStorage(raw === undefined ? {} : { [QUEUES_STORAGE_KEY]: raw });
    expect(readStoredQueues(storage)).toEqual(initialQueuesState().queues);
  });

  it('restores names, entries and indices; fills in defaults for the rest', () => {
    const stored = [
      {
        id: 0,
        name: '',
        currentIndex: 3,
        trackMeta: [
          { id: '/m/a.mp3', name: 'A', artist: 'X', album: 'Y' },
          { id: 'drop-9-b.mp3', name: 'B', artist: 'X', album: 'Y', path: '/d/b.mp3' },
          'garbage',
        ],
      },
      { id: 2, name: 'Two', trackMeta: 'nope' },
      { id: 55, name: 'ignored', currentIndex: 0, trackMeta: [] },
    ];
    const queues = readStoredQueues(memoryStorage({ [QUEUES_STORAGE_KEY]: JSON.stringify(stored) }));
    expect(queues).toHaveLength(20);
    expect(queues[0].name).toBe('תור 1'); // empty stored name → default at start-up
    expect(queues[0].currentIndex).toBe(3); // kept, even past the end
    expect(queues[0].tracks).toEqual([
      {
        id: '/m/a.mp3',
        name: 'A',
        artist: 'X',
        album: 'Y',
        duration: 0,
        size: 0,
        path: '/m/a.mp3',
        coverUrl: null,
        lyrics: null,
        metadataLoaded: false,
      },
      {
        id: 'drop-9-b.mp3',
        name: 'B',
        artist: 'X',
        album: 'Y',
        duration: 0,
        size: 0,
        path: '/d/b.mp3',
        coverUrl: null,
        lyrics: null,
        metadataLoaded: false,
      },
    ]);
    expect(queues[2]).toEqual({ id: 2, name: 'Two', tracks: [], currentIndex: -1 });
    expect(queues[1]).toEqual(initialQueuesState().queues[1]);
  });

  it('round-trips through the stored form', () => {
    const s = initialQueuesState();
    const queues = s.queues.map((q) => (q.id === 4 ? { ...q, currentIndex: 0, tracks: [track('/x/y.flac')] } : q));
    const back = readStoredQueues(memoryStorage({ [QUEUES_STORAGE_KEY]: serializeQueues(queues) }));
    expect(back[4].tracks[0]).toMatchObject({ id: '/x/y.flac', path: '/x/y.flac', name: 'n-/x/y.flac', duration: 0 });
    expect(back[4].currentIndex).toBe(0);
  });

  it('restores a backup: resets all queues, keeps empty names, fills unknown artist and album', () => {
    const s = { ...initialQueuesState(), activeQueueId: 6 };
    const r = replaceAllQueues(s, [{ id: 6, name: '', trackMeta: [{ id: '/a', name: 'A' }] }, { id: 99 }]);
    expect(r.activeQueueId).toBe(6);
    expect(r.queues[6]).toMatchObject({ name: '', currentIndex: -1 });
    expect(r.queues[6].tracks[0]).toMatchObject({ artist: 'Unknown Artist', album: 'Unknown Album', path: '/a' });
    expect(r.queues[0].name).toBe('תור 1');
  });
});

describe('QueueStore', () => {
  function setup(raw?: string) {
    const storage = memoryStorage(raw === undefined ? {} : { [QUEUES_STORAGE_KEY]: raw });
    const calls: string[] = [];
    let view = { isPlaying: false, currentTrack: null as Track | null, shuffle: false };
    const player: QueuePlayer = {
      view: () => view,
      playTrack: (t) => calls.push(`play ${t.id}`),
      loadTrack: (t) => calls.push(`load ${t.id}`),
      stop: () => calls.push('stop'),
    };
    const onShowNowPlaying = vi.fn();
    const store = new QueueStore({ storage, onShowNowPlaying });
    store.attachPlayer(player);
    return { store, storage, calls, onShowNowPlaying, setView: (v: typeof view) => (view = v) };
  }

  it('writes nothing before the restore, then after it and after every change', () => {
    const { store, storage } = setup();
    store.onRenameQueue(1, 'early');
    expect(storage.setItem).not.toHaveBeenCalled();
    store.restoreQueues();
    // The first store writes every queue's entries, then the names record.
    expect(storage.setItem).toHaveBeenCalledTimes(21);
    // Afterwards only what changed: a queue's entries when they change, the names record always.
    const written = () => {
      const keys = storage.setItem.mock.calls.map(([key]) => key);
      storage.setItem.mockClear();
      return keys;
    };
    written();
    store.onAddTracks([track('/a'), track('/b')]);
    expect(written()).toEqual([queueEntriesKey(0), QUEUES_STORAGE_KEY]);
    store.onRenameQueue(0, 'Mine');
    expect(written()).toEqual([QUEUES_STORAGE_KEY]);
    store.setCurrentIndex(1);
    expect(written()).toEqual([QUEUES_STORAGE_KEY]);
    expect(readStoredQueues(storage)[0]).toMatchObject({
      name: 'Mine',
      currentIndex: 1,
      tracks: [{ id: '/a' }, { id: '/b' }],
    });
  });

  it('reads the first stored form, with the entries inside, and rewrites it split at the restore', () => {
    const first = JSON.stringify([
      { id: 0, name: 'Q', currentIndex: 1, trackMeta: [{ id: '/a', name: 'A' }, { id: '/b' }] },
      { id: 3, name: 'Three', currentIndex: -1, trackMeta: [{ id: '/c' }] },
    ]);
    const { store, storage } = setup(first);
    const before = readStoredQueues(storage);
    store.restoreQueues();
    expect(JSON.parse(storage.data.get(QUEUES_STORAGE_KEY)!)[0]).toEqual({ id: 0, name: 'Q', currentIndex: 1 });
    expect(JSON.parse(storage.data.get(queueEntriesKey(3))!)).toEqual([
      { id: '/c', name: '', artist: 'Unknown Artist', album: 'Unknown Album' },
    ]);
    expect(readStoredQueues(storage)).toEqual(before);
    expect(store.getSnapshot().queues).toEqual(before);
  });

  it('gives a queue whose entries record is missing or unreadable no entries, and keeps the others', () => {
    const names = JSON.stringify([
      { id: 0, name: 'Kept', currentIndex: 0 },
      { id: 1, name: 'Torn', currentIndex: 0 },
    ]);
    const storage = memoryStorage({
      [QUEUES_STORAGE_KEY]: names,
      [queueEntriesKey(0)]: JSON.stringify([{ id: '/a' }]),
      [queueEntriesKey(1)]: '[{"id": "/b"',
    });
    const [kept, torn] = readStoredQueues(storage);
    expect(kept).toMatchObject({ name: 'Kept', tracks: [{ id: '/a' }] });
    expect(torn).toMatchObject({ name: 'Torn', tracks: [] });
  });

  it('keeps the queues in memory when the store is full', () => {
    const { store, storage } = setup();
    store.restoreQueues();
    storage.setItem.mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    expect(() => store.onAddTracks([track('/a')])).not.toThrow();
    expect(store.activeQueue.tracks).toHaveLength(1);
  });

  it('restores with queue 0 active and starts nothing', () => {
    const stored = JSON.stringify([{ id: 0, name: 'Q', currentIndex: 1, trackMeta: [{ id: '/a' }, { id: '/b' }] }]);
    const { store, calls } = setup(stored);
    store.restoreQueues();
    expect(store.getSnapshot().activeQueueId).toBe(0);
    expect(store.activeQueue.currentIndex).toBe(1);
    expect(calls).toEqual([]);
  });

  it('starts the entry replacing a removed current one 50 ms later, also while paused', () => {
    vi.useFakeTimers();
    const { store, calls } = setup();
    store.restoreQueues();
    store.onPlayTracks([track('/a'), track('/b')]);
    calls.length = 0;
    store.onRemoveTrack(0);
    vi.advanceTimersByTime(49);
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(calls).toEqual(['play /b']);
  });

  it('drops a delayed start when the queue is cleared first', () => {
    vi.useFakeTimers();
    const { store, calls } = setup();
    store.restoreQueues();
    store.onPlayTracks([track('/a'), track('/b')]);
    store.onRemoveTrack(0);
    store.onClearQueue();
    vi.advanceTimersByTime(100);
    expect(calls).toEqual(['play /a', 'stop']);
  });

  it('reports the switch to now playing and runs load and stop effects', () => {
    const { store, calls, onShowNowPlaying } = setup();
    store.restoreQueues();
    store.onAddTracks([track('/a')]);
    expect(onShowNowPlaying).toHaveBeenCalledTimes(1);
    store.loadLibraryIntoQueue([track('/c')]);
    store.onSwitchQueue(5);
    expect(calls).toEqual(['play /a', 'load /c', 'stop']);
    expect(store.getSnapshot().activeQueueId).toBe(5);
    expect(activeQueue(store.getSnapshot()).id).toBe(5);
  });
});
