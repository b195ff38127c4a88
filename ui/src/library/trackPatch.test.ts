import { describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import type { Folder } from './model';
import {
  applyTrackPatch,
  applyTrackPatches,
  enrichmentPatch,
  EVERY_COPY,
  patchTrackInTree,
  patchTracksInTree,
  TREE_AND_QUEUES,
  TREE_ONLY,
  type TagResult,
} from './trackPatch';

function track(id: string, extra: Partial<Track> = {}): Track {
  return { id, name: id, artist: 'Unknown Artist', album: 'Unknown Album', duration: 60, size: 1, path: id, ...extra };
}

function folder(name: string, tracks: Track[], subfolders: Folder[] = []): Folder {
  return { name, path: `/m/${name}`, tracks, subfolders };
}

describe('enrichmentPatch', () => {
  const full: TagResult = { title: 'T', artist: 'A', album: 'L', coverUrl: 'data:image/png;base64,AA==', lyrics: 'la' };
  it.each<[string, TagResult, Partial<Track>]>([
    [
      'every tag present',
      full,
      { name: 'T', artist: 'A', album: 'L', coverUrl: full.coverUrl, lyrics: 'la', metadataLoaded: true },
    ],
    // Empty title, cover and lyrics are not in the patch, so each copy keeps its own.
    [
      'no tags at all (the host’s nulls)',
      { title: null, artist: null, album: null, coverUrl: null, lyrics: null },
      {
        artist: 'Unknown Artist',
        album: 'Unknown Album',
        metadataLoaded: true,
      },
    ],
    [
      'empty texts',
      { title: '', artist: '', album: '', coverUrl: '', lyrics: '' },
      {
        artist: 'Unknown Artist',
        album: 'Unknown Album',
        metadataLoaded: true,
      },
    ],
    [
      'the page reader’s result without a cover',
      { title: 'my song', artist: 'Unknown Artist', album: 'Unknown Album' },
      {
        name: 'my song',
        artist: 'Unknown Artist',
        album: 'Unknown Album',
        metadataLoaded: true,
      },
    ],
  ])('%s', (_label, result, patch) => {
    expect(enrichmentPatch(result)).toEqual(patch);
  });

  it('brings the sorting tags of a reader that reads them, clearing those the file no longer has', () => {
    const before = track('/m/a.flac', { genres: ['Old'], composer: 'Gone', metadataLoaded: true });
    const after = { ...before, ...enrichmentPatch({ title: 'T', tags: { trackNumber: 2, genres: ['Rock'] } }) };
    expect(after).toMatchObject({ trackNumber: 2, genres: ['Rock'] });
    expect(after.composer).toBeUndefined();
    // A reader without them (the page's own) leaves the track's as they are.
    expect(enrichmentPatch({ title: 'T' })).not.toHaveProperty('genres');
  });

  it('replaces a known artist and a dropped track’s album by the placeholders, and keeps the name', () => {
    const restored = track('/m/a.mp3', { name: 'Stored name', artist: 'Known', album: 'Dropped Files', lyrics: 'old' });
    expect({ ...restored, ...enrichmentPatch({ title: '', artist: null, album: null, lyrics: null }) }).toMatchObject({
      name: 'Stored name',
      artist: 'Unknown Artist',
      album: 'Unknown Album',
      lyrics: 'old',
      metadataLoaded: true,
    });
  });
});

describe('patchTrackInTree', () => {
  const a = track('a');
  const x1 = track('x1');
  const x2 = track('x2');
  const y1 = track('y1');
  const deep = folder('X1', [track('xx')]);
  const X = folder('X', [x1, x2], [deep]);
  const Y = folder('Y', [y1]);
  const root = folder('root', [a], [X, Y]);

  it('copies only the folders on the way to the changed track and shares everything else', () => {
    const next = patchTrackInTree(root, 'x2', { name: 'Tagged', metadataLoaded: true });
    expect(next).not.toBe(root);
    expect(next.subfolders[0]).not.toBe(X);
    expect(next.subfolders[0].tracks[1]).toEqual({ ...x2, name: 'Tagged', metadataLoaded: true });
    expect(next.subfolders[0].tracks[0]).toBe(x1);
    expect(next.subfolders[0].subfolders[0]).toBe(deep);
    expect(next.subfolders[1]).toBe(Y);
    expect(next.tracks[0]).toBe(a);
    // The old tree is untouched.
    expect(X.tracks[1]).toBe(x2);
    expect(x2.name).toBe('x2');
  });

  it('gives back the same tree when no track has the id or the patch changes nothing', () => {
    expect(patchTrackInTree(root, 'nope', { name: 'x' })).toBe(root);
    expect(patchTrackInTree(root, 'y1', { name: 'y1', artist: 'Unknown Artist' })).toBe(root);
  });

  it('patches every copy with the id, and a field named without a value replaces the track’s', () => {
    const twice = folder(
      'r',
      [track('d', { coverUrl: 'blob:1' })],
      [folder('s', [track('d', { coverUrl: 'blob:1' })])],
    );
    const next = patchTrackInTree(twice, 'd', { coverUrl: undefined });
    expect(next.tracks[0]).toHaveProperty('coverUrl', undefined);
    expect(next.subfolders[0].tracks[0]).toHaveProperty('coverUrl', undefined);
    const bare = folder('r', [track('e')]);
    expect(patchTrackInTree(bare, 'e', { lyrics: undefined }).tracks[0]).toHaveProperty('lyrics');
  });
});

describe('patchTracksInTree', () => {
  const a = track('a');
  const x1 = track('x1');
  const y1 = track('y1');
  const X = folder('X', [x1]);
  const Y = folder('Y', [y1]);
  const root = folder('root', [a], [X, Y]);

  it('lays every patch in one walk and gives the same result as one patch at a time', () => {
    const patches = new Map<string, Partial<Track>>([
      ['a', { name: 'A', metadataLoaded: true }],
      ['x1', { artist: 'Artist X' }],
    ]);
    const next = patchTracksInTree(root, patches);
    expect(next).toEqual(patchTrackInTree(patchTrackInTree(root, 'a', patches.get('a')!), 'x1', patches.get('x1')!));
    expect(next.subfolders[1]).toBe(Y);
  });

  it('gives back the same tree when no patch changes anything', () => {
    expect(patchTracksInTree(root, new Map())).toBe(root);
    expect(
      patchTracksInTree(
        root,
        new Map([
          ['nope', { name: 'x' }],
          ['y1', { name: 'y1' }],
        ]),
      ),
    ).toBe(root);
  });
});

describe('applyTrackPatches', () => {
  const patches = new Map<string, Partial<Track>>([
    ['a', { name: 'A' }],
    ['b', { name: 'B' }],
  ]);
  const copies = () => ({
    patchTree: vi.fn(),
    patchQueues: vi.fn(),
    patchCurrentTrack: vi.fn(),
  });

  it('updates each owner once where it can take many tracks, else once per track', () => {
    const many = { ...copies(), patchTreeMany: vi.fn(), patchQueuesMany: vi.fn() };
    applyTrackPatches(many, patches, EVERY_COPY);
    expect(many.patchTreeMany.mock.calls).toEqual([[patches]]);
    expect(many.patchQueuesMany.mock.calls).toEqual([[patches]]);
    expect(many.patchTree).not.toHaveBeenCalled();
    expect(many.patchCurrentTrack).toHaveBeenCalledTimes(2);

    const single = copies();
    applyTrackPatches(single, patches, TREE_ONLY);
    expect(single.patchTree.mock.calls).toEqual([
      ['a', { name: 'A' }],
      ['b', { name: 'B' }],
    ]);
    expect(single.patchQueues).not.toHaveBeenCalled();
    expect(single.patchCurrentTrack).not.toHaveBeenCalled();
  });
});

describe('applyTrackPatch', () => {
  it.each([
    ['every copy', EVERY_COPY, ['tree', 'queues', 'current']],
    ['the tree and the queues', TREE_AND_QUEUES, ['tree', 'queues']],
    ['the tree only', TREE_ONLY, ['tree']],
  ])('reaches %s, in that order', (_label, reach, reached) => {
    const calls: string[] = [];
    const patch = { name: 'N' };
    const copies = {
      patchTree: vi.fn(() => void calls.push('tree')),
      patchQueues: vi.fn(() => void calls.push('queues')),
      patchCurrentTrack: vi.fn(() => void calls.push('current')),
    };
    applyTrackPatch(copies, 'id-1', patch, reach);
    expect(calls).toEqual(reached);
    for (const fn of [copies.patchTree, copies.patchQueues, copies.patchCurrentTrack]) {
      for (const args of fn.mock.calls) expect(args).toEqual(['id-1', patch]);
    }
  });
});
