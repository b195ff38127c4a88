import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MetadataEnricher, PASS_PACE_MS, PASS_START_DELAY_MS } from './enrichment';
import type { Track } from '../domain/track';
import { getAllTracksFromNode, type Folder } from './model';
import { patchTrackInTree, type TagResult, type TrackCopies } from './trackPatch';

function track(path: string, extra: Partial<Track> = {}): Track {
  const name = path.split('/').pop()!.replace(/\.[^.]+$/, '');
  return { id: path, name, artist: 'Unknown Artist', album: 'Unknown Album', duration: 60, size: 1, path, metadataLoaded: false, ...extra };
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

const tags = (title: string, artist = 'Artist'): TagResult => ({ title, artist, album: 'Album', coverUrl: null, lyrics: null });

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
    const expected = { ...a, name: 'Tagged', artist: 'Unknown Artist', album: 'Album', coverUrl: 'data:x', lyrics: 'Words', metadataLoaded: true };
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
    const dropped = track('take-2.wav', { id: 'drop-1-0.5-take-2.wav', name: 'take 2', album: 'Dropped Files', file, metadataLoaded: undefined });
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
