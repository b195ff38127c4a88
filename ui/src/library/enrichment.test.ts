import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BATCH_SIZE,
  MetadataEnricher,
  PASS_PACE_MS,
  PASS_START_DELAY_MS,
  PATCH_SLICE,
  type BatchTagAnswer,
} from './enrichment';
import { batchAnswersFrom } from './batchTags';
import type { Track } from '../domain/track';
import { getAllTracksFromNode, type Folder } from './model';
import { patchTrackInTree, patchTracksInTree, type TagResult, type TrackCopies } from './trackPatch';

function track(path: string, extra: Partial<Track> = {}): Track {
  const name = path
    .split('/')
    .pop()!
    .replace(/\.[^.]+$/, '');
  return {
    id: path,
    name,
    artist: 'Unknown Artist',
    album: 'Unknown Album',
    duration: 60,
    size: 1,
    path,
    metadataLoaded: false,
    ...extra,
  };
}

function tree(name: string, tracks: Track[], subfolders: Folder[] = []): Folder {
  return { name, path: `/${name}`, tracks, subfolders };
}

interface Request {
  path: string;
  resolve(result: TagResult): void;
  reject(error: unknown): void;
}

/**
 * The page around the enricher: a host whose answers each test releases by
 * hand, and the three owners of a track's copies (tree, queues, current track).
 */
function fakePage(root: Folder | null, queues: Track[][] = [], current: Track | null = null) {
  const page = { root, queues, current, requests: [] as Request[], log: vi.fn() };
  const copies: TrackCopies = {
    patchTree: (id, patch) => {
      if (page.root) page.root = patchTrackInTree(page.root, id, patch);
    },
    patchQueues: (id, patch) => {
      page.queues = page.queues.map((q) => q.map((t) => (t.id === id ? { ...t, ...patch } : t)));
    },
    patchCurrentTrack: (id, patch) => {
      if (page.current?.id === id) page.current = { ...page.current, ...patch };
    },
  };
  const parseMetadata = vi.fn(
    (path: string) => new Promise<TagResult>((resolve, reject) => page.requests.push({ path, resolve, reject })),
  );
  const readEmbeddedTags = vi.fn(async (_file: Blob, fileName: string): Promise<TagResult> => ({
    title: `read ${fileName}`,
    artist: 'Dropped Artist',
    album: 'Unknown Album',
  }));
  const enricher = new MetadataEnricher({ parseMetadata, readEmbeddedTags, copies, log: page.log });
  const find = (id: string) => getAllTracksFromNode(page.root!).find((t) => t.id === id)!;
  return { page, enricher, parseMetadata, readEmbeddedTags, find };
}

const tags = (title: string, artist = 'Artist'): TagResult => ({
  title,
  artist,
  album: 'Album',
  coverUrl: null,
  lyrics: null,
});

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('background pass', () => {
  const a = track('/lib/a.mp3');
  const b = track('/lib/b.mp3');
  const x = track('/lib/X/x.mp3');
  const library = tree('lib', [a, b], [tree('X', [x])]);

  it('starts 2 s after the tree arrives and reads one track at a time, 85 ms apart, in tree order', async () => {
    const { page, enricher, parseMetadata } = fakePage(library, [[b, a]], b);
    enricher.treeLoaded(library);
    expect(enricher.state).toBe('waiting');
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS - 1);
    expect(parseMetadata).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(enricher.state).toBe('working');
    expect(page.requests.map((r) => r.path)).toEqual(['/lib/a.mp3']);

    page.requests[0].resolve(tags('Song A'));
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS - 1);
    // The pause after an answer: still only the one request.
    expect(page.requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(page.requests.map((r) => r.path)).toEqual(['/lib/a.mp3', '/lib/b.mp3']);

    page.requests[1].resolve(tags('Song B', 'Band'));
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS);
    page.requests[2].resolve(tags('Song X'));
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS);
    expect(page.requests.map((r) => r.path)).toEqual(['/lib/a.mp3', '/lib/b.mp3', '/lib/X/x.mp3']);
    expect(enricher.state).toBe('idle');
    expect(vi.getTimerCount()).toBe(0);

    // Every copy took the tags: the tree, each queue entry and the current track.
    expect(getAllTracksFromNode(page.root!).map((t) => [t.name, t.metadataLoaded])).toEqual([
      ['Song A', true],
      ['Song B', true],
      ['Song X', true],
    ]);
    expect(page.queues[0].map((t) => t.name)).toEqual(['Song B', 'Song A']);
    expect(page.current).toMatchObject({ name: 'Song B', artist: 'Band', album: 'Album', metadataLoaded: true });
  });

  it('marks a track that the host cannot read as loaded in the tree only, logs it and goes on', async () => {
    const { page, enricher, find } = fakePage(library, [[a]], a);
    enricher.treeLoaded(library);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    page.requests[0].reject('File not found');
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS);
    expect(page.log).toHaveBeenCalledWith('Background metadata parser failed for:', 'a', 'File not found');
    expect(find(a.id)).toEqual({ ...a, metadataLoaded: true });
    expect(page.queues[0][0]).toBe(a);
    expect(page.current).toBe(a);
    expect(page.requests.map((r) => r.path)).toEqual(['/lib/a.mp3', '/lib/b.mp3']);
  });

  it('passes over tracks loaded before it or on demand while it runs, without asking the host', async () => {
    const loaded = track('/lib/loaded.mp3', { metadataLoaded: true });
    const c = track('/lib/c.mp3');
    const d = track('/lib/d.mp3');
    const root = tree('lib', [loaded, c, d]);
    const { page, enricher } = fakePage(root, [[d]]);
    enricher.treeLoaded(root);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    expect(page.requests.map((r) => r.path)).toEqual(['/lib/c.mp3']);

    // d is played (and so read on demand) while the pass waits for c.
    const playing = enricher.loadMetadata(page.queues[0][0]);
    page.requests[1].resolve(tags('Song D'));
    await expect(playing).resolves.toMatchObject({ name: 'Song D', metadataLoaded: true });
    page.requests[0].resolve(tags('Song C'));
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS);
    expect(page.requests.map((r) => r.path)).toEqual(['/lib/c.mp3', '/lib/d.mp3']);
    expect(enricher.state).toBe('idle');
  });

  it('abandons the pass when a new tree arrives and drops the late answer', async () => {
    const second = tree('other', [track('/other/n.mp3')]);
    const { page, enricher } = fakePage(library, [[a]], a);
    enricher.treeLoaded(library);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    expect(page.requests).toHaveLength(1);

    page.root = second;
    enricher.treeLoaded(second);
    expect(enricher.state).toBe('waiting');
    page.requests[0].resolve(tags('Late'));
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS - 1);
    // The answer for the first tree touched nothing, and the first pass asks for nothing more.
    expect(page.root).toBe(second);
    expect(page.queues[0][0]).toBe(a);
    expect(page.current).toBe(a);
    expect(page.requests).toHaveLength(1);

    await vi.advanceTimersByTimeAsync(1);
    expect(page.requests.map((r) => r.path)).toEqual(['/lib/a.mp3', '/other/n.mp3']);
  });

  it('starts again from the beginning when a new tree arrives during the start delay', async () => {
    const { page, enricher } = fakePage(library);
    enricher.treeLoaded(library);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS - 500);
    enricher.treeLoaded(library);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS - 1);
    expect(page.requests).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(page.requests).toHaveLength(1);
  });

  it('stops for good when disposed, leaving no timer behind', async () => {
    const { page, enricher } = fakePage(library);
    enricher.treeLoaded(library);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    enricher.dispose();
    page.requests[0].resolve(tags('After'));
    await vi.advanceTimersByTimeAsync(10 * PASS_PACE_MS);
    expect(page.requests).toHaveLength(1);
    expect(getAllTracksFromNode(page.root!)[0]).toBe(a);
    expect(enricher.state).toBe('idle');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stops and logs when an owner of the copies fails, instead of going on', async () => {
    const parseMetadata = vi.fn(async (): Promise<TagResult> => tags('T'));
    const log = vi.fn();
    const broken: TrackCopies = {
      patchTree: () => {
        throw new Error('owner fault');
      },
      patchQueues: () => {},
      patchCurrentTrack: () => {},
    };
    const enricher = new MetadataEnricher({ parseMetadata, copies: broken, log });
    enricher.treeLoaded(library);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS + 10 * PASS_PACE_MS);
    expect(parseMetadata).toHaveBeenCalledTimes(1);
    expect(log).toHaveBeenCalledWith('Background metadata pass stopped:', expect.any(Error));
    expect(enricher.state).toBe('idle');
  });

  it('does nothing for an empty tree or none', async () => {
    const { page, enricher } = fakePage(null);
    enricher.treeLoaded(null);
    expect(enricher.state).toBe('idle');
    enricher.treeLoaded(tree('empty', []));
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    expect(enricher.state).toBe('idle');
    expect(page.requests).toHaveLength(0);
  });
});

describe('loadMetadata (on demand, before a track plays)', () => {
  it('reads a scanned track through the host and lays the tags over the tree and the queues', async () => {
    const a = track('/lib/a.mp3');
    const other = track('/lib/other.mp3');
    const { page, enricher, find } = fakePage(tree('lib', [a, other]), [[a], [other, a]], other);
    const loading = enricher.loadMetadata(a);
    expect(page.requests.map((r) => r.path)).toEqual(['/lib/a.mp3']);
    page.requests[0].resolve({ title: 'Tagged', artist: '', album: 'Album', coverUrl: 'data:x', lyrics: 'Words' });
    const enriched = await loading;
    const expected = {
      ...a,
      name: 'Tagged',
      artist: 'Unknown Artist',
      album: 'Album',
      coverUrl: 'data:x',
      lyrics: 'Words',
      metadataLoaded: true,
    };
    expect(enriched).toEqual(expected);
    expect(find(a.id)).toEqual(expected);
    expect(page.queues).toEqual([[expected], [other, expected]]);
    // The caller makes the enriched track current; the current track is not patched here.
    expect(page.current).toBe(other);
  });

  it('rejects with the host’s error and changes nothing', async () => {
    const a = track('/lib/a.mp3');
    const root = tree('lib', [a]);
    const { page, enricher } = fakePage(root, [[a]]);
    const loading = enricher.loadMetadata(a);
    page.requests[0].reject('File not found');
    await expect(loading).rejects.toBe('File not found');
    expect(page.root).toBe(root);
    expect(page.queues[0][0]).toBe(a);
  });

  it('reads a dropped track’s own bytes with the page’s reader, never through the host', async () => {
    const file = new File([new Uint8Array(4)], 'take-2.wav');
    const dropped = track('take-2.wav', {
      id: 'drop-1-0.5-take-2.wav',
      name: 'take 2',
      album: 'Dropped Files',
      file,
      metadataLoaded: undefined,
    });
    const { page, enricher, parseMetadata, readEmbeddedTags } = fakePage(null, [[dropped]]);
    await expect(enricher.loadMetadata(dropped)).resolves.toMatchObject({
      name: 'read take-2.wav',
      artist: 'Dropped Artist',
      album: 'Unknown Album',
      metadataLoaded: true,
      file,
    });
    expect(readEmbeddedTags).toHaveBeenCalledWith(file, 'take-2.wav');
    expect(parseMetadata).not.toHaveBeenCalled();
    expect(page.queues[0][0]).toMatchObject({ album: 'Unknown Album', metadataLoaded: true });
  });

  it('takes a dropped file’s name from its path when the handle has none', async () => {
    const dropped = track('Folder/deep-cut.mp3', { id: 'drop-2', file: new Blob([]) });
    const { enricher, readEmbeddedTags } = fakePage(null);
    await enricher.loadMetadata(dropped);
    expect(readEmbeddedTags).toHaveBeenCalledWith(dropped.file, 'deep-cut.mp3');
  });

  it.each([
    ['a loaded track', track('/lib/a.mp3', { metadataLoaded: true })],
    ['a track with neither file nor path', track('x', { path: '' })],
  ])('gives back %s unchanged without reading anything', async (_label, given) => {
    const { enricher, parseMetadata, readEmbeddedTags } = fakePage(null);
    await expect(enricher.loadMetadata(given)).resolves.toBe(given);
    expect(parseMetadata).not.toHaveBeenCalled();
    expect(readEmbeddedTags).not.toHaveBeenCalled();
  });
});

interface BatchRequest {
  paths: readonly string[];
  resolve(answers: BatchTagAnswer[]): void;
  reject(error: unknown): void;
}

/** The page around an enricher that reads tags in batches; each answer is released by hand. */
function fakeBatchPage(root: Folder, queues: Track[][] = [], current: Track | null = null) {
  const page = {
    root,
    queues,
    current,
    requests: [] as BatchRequest[],
    log: vi.fn(),
    treeUpdates: 0,
    singleUpdates: 0,
  };
  const copies: TrackCopies = {
    // One track at a time: only the load before a track plays uses these.
    patchTree: (id, patch) => {
      page.singleUpdates += 1;
      page.root = patchTrackInTree(page.root, id, patch);
    },
    patchQueues: (id, patch) => {
      page.singleUpdates += 1;
      page.queues = page.queues.map((q) => q.map((t) => (t.id === id ? { ...t, ...patch } : t)));
    },
    patchCurrentTrack: (id, patch) => {
      if (page.current?.id === id) page.current = { ...page.current, ...patch };
    },
    patchTreeMany: (patches) => {
      page.treeUpdates += 1;
      page.root = patchTracksInTree(page.root, patches);
    },
    patchQueuesMany: (patches) => {
      page.queues = page.queues.map((q) => q.map((t) => (patches.has(t.id) ? { ...t, ...patches.get(t.id) } : t)));
    },
  };
  const parseMetadata = vi.fn(async (): Promise<TagResult> => {
    throw 'the per-file command is not used when there is a batch command';
  });
  const parseMetadataBatch = vi.fn(
    (paths: readonly string[]) =>
      new Promise<BatchTagAnswer[]>((resolve, reject) => page.requests.push({ paths, resolve, reject })),
  );
  const enricher = new MetadataEnricher({ parseMetadata, parseMetadataBatch, copies, log: page.log });
  const find = (id: string) => getAllTracksFromNode(page.root).find((t) => t.id === id)!;
  const answerAll = (request: BatchRequest) =>
    request.resolve(request.paths.map((path) => ({ path, result: tags(`Title of ${path}`) })));
  return { page, enricher, parseMetadataBatch, find, answerAll };
}

describe('background pass in batches', () => {
  const many = (n: number, prefix: string) =>
    Array.from({ length: n }, (_, i) => track(`/lib/${prefix}${String(i).padStart(4, '0')}.mp3`));

  it('asks for many tracks a request, in tree order, passing over loaded ones, and slices the patching', async () => {
    const top = many(BATCH_SIZE, 'a');
    const loaded = track('/lib/loaded.mp3', { metadataLoaded: true });
    const sub = many(10, 'b');
    const library = tree('lib', [...top, loaded], [tree('B', sub)]);
    const { page, enricher, find, answerAll } = fakeBatchPage(library, [[sub[3], top[0]]], top[0]);
    enricher.treeLoaded(library);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    expect(page.requests).toHaveLength(1);
    expect(page.requests[0].paths).toEqual(top.map((t) => t.path));

    answerAll(page.requests[0]);
    // Only the answer's own promise turns, no timer.
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
    // The first slice is laid over the copies at once, the rest after the thread was yielded.
    expect(find(top[PATCH_SLICE - 1].id).name).toBe(`Title of ${top[PATCH_SLICE - 1].path}`);
    expect(find(top[PATCH_SLICE].id).name).toBe(top[PATCH_SLICE].name);
    expect(page.treeUpdates).toBe(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(find(top[BATCH_SIZE - 1].id).metadataLoaded).toBe(true);
    expect(page.treeUpdates).toBe(Math.ceil(BATCH_SIZE / PATCH_SLICE));
    expect(page.current?.name).toBe(`Title of ${top[0].path}`);
    expect(page.queues[0][1].name).toBe(`Title of ${top[0].path}`);

    // The pause, then the rest of the tree; the loaded track is not asked for.
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS);
    expect(page.requests[1].paths).toEqual(sub.map((t) => t.path));
    answerAll(page.requests[1]);
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS);
    expect(page.queues[0][0]).toMatchObject({ name: `Title of ${sub[3].path}`, metadataLoaded: true });
    expect(enricher.state).toBe('idle');
    expect(page.requests).toHaveLength(2);
    expect(page.singleUpdates).toBe(0);
  });

  it('asks again for the tracks a short answer left out, and marks failures in the tree only', async () => {
    const [a, b, c] = many(3, 'x');
    const library = tree('lib', [a, b, c]);
    const { page, enricher, find } = fakeBatchPage(library, [[b]]);
    enricher.treeLoaded(library);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    // The host stopped after two files, one of which it could not read.
    page.requests[0].resolve([
      { path: a.path, result: tags('A') },
      { path: b.path, error: 'File not found' },
    ]);
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS);
    expect(find(a.id).name).toBe('A');
    expect(find(b.id).metadataLoaded).toBe(true);
    expect(page.queues[0][0].metadataLoaded).toBe(false);
    expect(page.log).toHaveBeenCalledWith('Background metadata parser failed for:', b.name, 'File not found');
    expect(page.requests[1].paths).toEqual([c.path]);

    // A whole request that fails marks its tracks like single failures.
    page.requests[1].reject('Command parse_metadata_batch failed');
    await vi.advanceTimersByTimeAsync(PASS_PACE_MS);
    expect(find(c.id).metadataLoaded).toBe(true);
    expect(enricher.state).toBe('idle');
  });

  it('drops the answer of a pass abandoned for a new tree', async () => {
    const [a] = many(1, 'old');
    const [n] = many(1, 'new');
    const first = tree('lib', [a]);
    const { page, enricher } = fakeBatchPage(first);
    enricher.treeLoaded(first);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    const second = tree('lib2', [n]);
    page.root = second;
    enricher.treeLoaded(second);
    page.requests[0].resolve([{ path: a.path, result: tags('Late') }]);
    await vi.advanceTimersByTimeAsync(PASS_START_DELAY_MS);
    expect(page.treeUpdates).toBe(0);
    expect(page.requests[1].paths).toEqual([n.path]);
  });

  it('reads a track before it plays through the batch command, rejecting with its error', async () => {
    const a = track('/lib/a.mp3');
    const { page, enricher } = fakeBatchPage(tree('lib', [a]));
    const loading = enricher.loadMetadata(a);
    await vi.advanceTimersByTimeAsync(0);
    expect(page.requests[0].paths).toEqual([a.path]);
    page.requests[0].resolve([
      { path: a.path, result: { ...tags('A'), coverUrl: 'tunova://app/cover/lib/a.mp3?v=1-2' } },
    ]);
    await expect(loading).resolves.toMatchObject({
      name: 'A',
      coverUrl: 'tunova://app/cover/lib/a.mp3?v=1-2',
      metadataLoaded: true,
    });

    const failing = enricher.loadMetadata(a);
    await vi.advanceTimersByTimeAsync(0);
    page.requests[1].resolve([{ path: a.path, error: 'File not found' }]);
    await expect(failing).rejects.toBe('File not found');
  });
});

describe('batchAnswersFrom', () => {
  it('turns records into tag results with covers as host addresses, and failures into their errors', () => {
    const coverUrl = (path: string, version: string) => `cover:${path}@${version}`;
    const answers = batchAnswersFrom(
      [
        { filePath: '/a.mp3', title: 'A', artist: null, album: 'Al', lyrics: 'la', coverVersion: '10-20', error: null },
        // The sorting tags, checked: a number that is not a whole one above 0 and an empty text are left out.
        {
          filePath: '/t.mp3',
          title: null,
          artist: null,
          album: null,
          lyrics: null,
          coverVersion: null,
          error: null,
          trackNumber: 3,
          trackTotal: 0,
          genres: ['Rock', 'Jazz'],
          composer: '',
          year: '2019-05-03',
        },
        { filePath: '/b.mp3', title: null, artist: null, album: null, lyrics: null, coverVersion: null, error: null },
        {
          filePath: '/c.mp3',
          title: null,
          artist: null,
          album: null,
          lyrics: null,
          coverVersion: null,
          error: 'File not found',
        },
      ],
      coverUrl,
    );
    expect(answers).toEqual([
      {
        path: '/a.mp3',
        result: { title: 'A', artist: null, album: 'Al', lyrics: 'la', coverUrl: 'cover:/a.mp3@10-20', tags: {} },
      },
      {
        path: '/t.mp3',
        result: {
          title: null,
          artist: null,
          album: null,
          lyrics: null,
          coverUrl: null,
          tags: { trackNumber: 3, genres: ['Rock', 'Jazz'], year: '2019-05-03' },
        },
      },
      { path: '/b.mp3', result: { title: null, artist: null, album: null, lyrics: null, coverUrl: null, tags: {} } },
      { path: '/c.mp3', error: 'File not found' },
    ]);
  });
});
