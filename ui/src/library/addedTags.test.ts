import { describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import { AddedTagReader, addedTagsPatch, needsTags, PATCH_SPELL_MS } from './addedTags';
import { BATCH_SIZE } from './enrichment';
import type { BatchTagAnswer } from './enrichment';
import type { TrackCopies } from './trackPatch';

const added = (path: string, extra: Partial<Track> = {}): Track => ({
  id: path,
  name: 'from the file name',
  artist: 'Unknown Artist',
  album: 'Unknown Album',
  duration: 0,
  size: 0,
  path,
  metadataLoaded: false,
  ...extra,
});

/** Every copy's owner, recording what reached the queues, the tree and the current track. */
function fakeCopies() {
  const queues = new Map<string, Partial<Track>>();
  const tree = new Map<string, Partial<Track>>();
  const current: string[] = [];
  const copies: TrackCopies = {
    patchTree: (id, patch) => void tree.set(id, patch),
    patchQueues: (id, patch) => void queues.set(id, patch),
    patchCurrentTrack: (id) => void current.push(id),
  };
  return { copies, queues, tree, current };
}

const tagsOf = (path: string, duration = 42): BatchTagAnswer => ({
  path,
  result: { title: `Title of ${path}`, artist: 'Artist', album: 'Album', coverUrl: `cover:${path}`, duration },
});

/** A host whose requests wait until the test answers them. */
function pendingHost() {
  const requests: { paths: readonly string[]; answer: (a: BatchTagAnswer[]) => void; fail: (e: unknown) => void }[] =
    [];
  const readBatch = (paths: readonly string[]) =>
    new Promise<BatchTagAnswer[]>((answer, fail) => requests.push({ paths, answer, fail }));
  return { requests, readBatch };
}

describe('addedTagsPatch', () => {
  it.each([
    [
      'tags and a length',
      { artist: 'Unknown Artist', album: 'Unknown Album' },
      { title: 'T', artist: 'A', album: 'B', coverUrl: 'c', lyrics: 'l', duration: 61.5 },
      { name: 'T', artist: 'A', album: 'B', coverUrl: 'c', lyrics: 'l', duration: 61.5, metadataLoaded: true },
    ],
    [
      "no artist or album in the file keeps the entry's own",
      { artist: 'Kept Artist', album: 'Kept Album' },
      { title: '', artist: null, album: '', coverUrl: null, duration: 0 },
      { metadataLoaded: true },
    ],
    [
      'an entry without names gets the placeholders',
      { artist: '', album: '' },
      { title: 'T' },
      { name: 'T', artist: 'Unknown Artist', album: 'Unknown Album', metadataLoaded: true },
    ],
  ])('%s', (_, track, result, patch) => {
    expect(addedTagsPatch(track, result)).toEqual(patch);
  });
});

it('reads only files on disk that have not been read', () => {
  const file = new Blob(['x']);
  expect(
    [
      added('/m/a.mp3'),
      added('/m/b.mp3', { metadataLoaded: true }),
      added(''),
      added('/m/c.mp3', { file }),
      added('https://radio.example/live'),
      added('/m/d.mp3', { unavailable: true }),
    ].map(needsTags),
  ).toEqual([true, false, false, false, false, false]);
});

describe('AddedTagReader', () => {
  it('asks once for all added files, each id once, and lays the tags over every copy', async () => {
    const page = fakeCopies();
    const readBatch = vi.fn(async (paths: readonly string[]) => paths.map((p) => tagsOf(p)));
    const reader = new AddedTagReader({ readBatch, copies: page.copies });
    await reader.read([
      added('/m/a.mp3'),
      added('/m/b.mp3'),
      added('/m/a.mp3'),
      added('/m/x.mp3', { metadataLoaded: true }),
    ]);
    expect(readBatch.mock.calls).toEqual([[['/m/a.mp3', '/m/b.mp3']]]);
    expect(page.queues.get('/m/a.mp3')).toMatchObject({
      name: 'Title of /m/a.mp3',
      coverUrl: 'cover:/m/a.mp3',
      duration: 42,
    });
    expect([...page.queues.keys()]).toEqual(['/m/a.mp3', '/m/b.mp3']);
    expect(page.current).toEqual(['/m/a.mp3', '/m/b.mp3']);
  });

  it("takes a file the library has read from the library's copy without asking the host", async () => {
    const page = fakeCopies();
    const readBatch = vi.fn(async (paths: readonly string[]) => paths.map((p) => tagsOf(p)));
    const library = new Map<string, Track>([
      [
        '/m/read.mp3',
        added('/m/read.mp3', { name: 'Lib', artist: 'LA', duration: 99, coverUrl: 'lc', metadataLoaded: true }),
      ],
      ['/m/unread.mp3', added('/m/unread.mp3')],
    ]);
    const reader = new AddedTagReader({ readBatch, copies: page.copies, libraryTrack: (id) => library.get(id) });
    await reader.read([added('/m/read.mp3'), added('/m/unread.mp3')]);
    expect(readBatch.mock.calls).toEqual([[['/m/unread.mp3']]]);
    expect(page.queues.get('/m/read.mp3')).toEqual({
      name: 'Lib',
      artist: 'LA',
      album: 'Unknown Album',
      coverUrl: 'lc',
      duration: 99,
      metadataLoaded: true,
    });
    expect(page.tree.has('/m/read.mp3')).toBe(false);
  });

  it('asks again for what the host left unanswered, then for entries added meanwhile', async () => {
    const page = fakeCopies();
    const host = pendingHost();
    const reader = new AddedTagReader({ readBatch: host.readBatch, copies: page.copies });
    const done = reader.read([added('/m/1.mp3'), added('/m/2.mp3'), added('/m/3.mp3')]);
    await vi.waitFor(() => expect(host.requests).toHaveLength(1));
    void reader.read([added('/m/4.mp3'), added('/m/2.mp3')]);
    // The host stopped after the first file.
    host.requests[0].answer([tagsOf('/m/1.mp3')]);
    await vi.waitFor(() => expect(host.requests).toHaveLength(2));
    expect(host.requests[1].paths).toEqual(['/m/2.mp3', '/m/3.mp3', '/m/4.mp3']);
    host.requests[1].answer([tagsOf('/m/2.mp3'), { path: '/m/3.mp3', error: 'File not found' }, tagsOf('/m/4.mp3')]);
    await done;
    expect([...page.queues.keys()]).toEqual(['/m/1.mp3', '/m/2.mp3', '/m/4.mp3']);
  });

  it('a refused request gives up on its entries and goes on with later ones', async () => {
    const page = fakeCopies();
    const host = pendingHost();
    const log = vi.fn();
    const reader = new AddedTagReader({ readBatch: host.readBatch, copies: page.copies, log });
    const done = reader.read([added('/m/1.mp3'), added('/m/2.mp3')]);
    await vi.waitFor(() => expect(host.requests).toHaveLength(1));
    void reader.read([added('/m/3.mp3')]);
    host.requests[0].fail('host gone');
    await vi.waitFor(() => expect(host.requests).toHaveLength(2));
    expect(host.requests[1].paths).toEqual(['/m/3.mp3']);
    host.requests[1].answer([tagsOf('/m/3.mp3')]);
    await done;
    expect([...page.queues.keys()]).toEqual(['/m/3.mp3']);
    expect(log).toHaveBeenCalledWith('Tags of added tracks could not be read:', 'host gone');
  });

  it('lays the answers of a long read over the copies once a spell, and tells each read how far it is', async () => {
    const updates: number[] = [];
    const copies: TrackCopies = {
      patchTree: () => {},
      patchQueues: () => {},
      patchCurrentTrack: () => {},
      patchQueuesMany: (patches) => void updates.push(patches.size),
    };
    let clock = 0;
    const host = pendingHost();
    const reader = new AddedTagReader({ readBatch: host.readBatch, copies, now: () => clock });
    const paths = Array.from({ length: 4 * BATCH_SIZE }, (_, i) => `/m/${i}.mp3`);
    const first: [number, number][] = [];
    const second: [number, number][] = [];
    const done = reader.read(
      paths.map((p) => added(p)),
      (n, total) => first.push([n, total]),
    );
    // A later read shares one entry with the first and adds one of its own.
    void reader.read([added(paths[0]), added('/m/late.mp3')], (n, total) => second.push([n, total]));
    const answer = async (k: number) => {
      await vi.waitFor(() => expect(host.requests).toHaveLength(k + 1));
      host.requests[k].answer(host.requests[k].paths.map((p) => tagsOf(p)));
    };
    await answer(0); // the first answer shows at once
    await answer(1); // within the spell: gathered
    clock += PATCH_SPELL_MS;
    await answer(2); // the spell is over: both go out
    await answer(3); // gathered again, and goes out with the last one
    await answer(4); // the late entry
    await done;
    expect(updates).toEqual([BATCH_SIZE, 2 * BATCH_SIZE, BATCH_SIZE + 1]);
    expect(first).toEqual([
      [0, 4 * BATCH_SIZE],
      [BATCH_SIZE, 4 * BATCH_SIZE],
      [3 * BATCH_SIZE, 4 * BATCH_SIZE],
      [4 * BATCH_SIZE, 4 * BATCH_SIZE],
    ]);
    expect(second).toEqual([
      [0, 2],
      [1, 2],
      [2, 2],
    ]);
  });

  it('drops an answer that comes after dispose, and reads what is added afterwards', async () => {
    const page = fakeCopies();
    const host = pendingHost();
    const reader = new AddedTagReader({ readBatch: host.readBatch, copies: page.copies });
    const done = reader.read([added('/m/old.mp3')]);
    await vi.waitFor(() => expect(host.requests).toHaveLength(1));
    reader.dispose();
    void reader.read([added('/m/new.mp3')]);
    host.requests[0].answer([tagsOf('/m/old.mp3')]);
    await vi.waitFor(() => expect(host.requests).toHaveLength(2));
    host.requests[1].answer([tagsOf('/m/new.mp3')]);
    await done;
    expect([...page.queues.keys()]).toEqual(['/m/new.mp3']);
  });
});
