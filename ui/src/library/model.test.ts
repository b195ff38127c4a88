import { describe, expect, it } from 'vitest';
import {
  countTracks,
  createDurationFilter,
  filterTreeByDuration,
  folderFromScan,
  getAllTracksFromNode,
  nameFromFileName,
  type Folder,
  type ScannedFolder,
} from './model';
import type { Track } from '../domain/track';
import { patchTrackInTree } from './trackPatch';

function track(id: string, duration = 60, extra: Partial<Track> = {}): Track {
  return { id, name: id, artist: 'Unknown Artist', album: 'Unknown Album', duration, size: 1, path: id, ...extra };
}

function folder(name: string, tracks: Track[], subfolders: Folder[] = []): Folder {
  return { name, path: `/m/${name}`, tracks, subfolders };
}

const ids = (tracks: Track[]) => tracks.map((t) => t.id);

describe('getAllTracksFromNode', () => {
  it('lists a folder’s own tracks first, then each subtree whole, depth first', () => {
    const root = folder(
      'root',
      [track('a'), track('b')],
      [folder('X', [track('x1'), track('x2')], [folder('X1', [track('xx')])]), folder('Y', [track('y1')])],
    );
    expect(ids(getAllTracksFromNode(root))).toEqual(['a', 'b', 'x1', 'x2', 'xx', 'y1']);
    expect(countTracks(root)).toBe(6);
  });

  it('gives an empty list for an empty folder', () => {
    expect(getAllTracksFromNode(folder('e', []))).toEqual([]);
  });
});

describe('filterTreeByDuration', () => {
  const cases: { label: string; duration: number; threshold: number; kept: boolean }[] = [
    { label: 'unknown length is always kept', duration: 0, threshold: 120, kept: true },
    { label: 'exactly at the threshold is kept', duration: 30, threshold: 30, kept: true },
    { label: 'just under the threshold is hidden', duration: 29.99, threshold: 30, kept: false },
    { label: 'well above is kept', duration: 240.5, threshold: 30, kept: true },
    { label: 'a higher threshold hides it', duration: 100, threshold: 105, kept: false },
  ];
  it.each(cases)('$label', ({ duration, threshold, kept }) => {
    const root = folder('root', [track('t', duration)]);
    expect(ids(getAllTracksFromNode(filterTreeByDuration(root, true, threshold)))).toEqual(kept ? ['t'] : []);
  });

  it('returns the very same folder when the filter is off', () => {
    const root = folder('root', [track('short', 3)]);
    expect(filterTreeByDuration(root, false, 30)).toBe(root);
  });

  it('drops folders left empty, also their parents, but always keeps the root', () => {
    const root = folder(
      'root',
      [track('short', 5)],
      [
        folder('Parent', [], [folder('OnlyShort', [track('s1', 10), track('s2', 2)])]),
        folder('Mixed', [track('long', 200), track('tiny', 1)]),
      ],
    );
    const filtered = filterTreeByDuration(root, true, 30);
    expect(filtered.name).toBe('root');
    expect(filtered.subfolders.map((f) => f.name)).toEqual(['Mixed']);
    expect(ids(getAllTracksFromNode(filtered))).toEqual(['long']);
    // The unfiltered tree is untouched, so turning the filter off shows it all again.
    expect(getAllTracksFromNode(root)).toHaveLength(5);
  });

  it('keeps an empty root when every track is too short', () => {
    const root = folder('root', [track('a', 1)], [folder('S', [track('b', 2)])]);
    const filtered = filterTreeByDuration(root, true, 30);
    expect(filtered).toMatchObject({ name: 'root', path: '/m/root', tracks: [], subfolders: [] });
  });
});

describe('createDurationFilter', () => {
  const library = () =>
    folder(
      'root',
      [track('r', 10)],
      [folder('A', [track('a1'), track('a2', 5)]), folder('B', [track('b1')], [folder('B1', [track('b2', 3)])])],
    );

  it('redoes only the way to a patched track, with the same result as a fresh filter', () => {
    const filter = createDurationFilter();
    const before = library();
    const first = filter(before, true, 30);
    expect(first).toEqual(filterTreeByDuration(before, true, 30));

    const after = patchTrackInTree(before, 'a1', { name: 'Tagged' });
    const second = filter(after, true, 30);
    expect(second).toEqual(filterTreeByDuration(after, true, 30));
    expect(second).not.toBe(first);
    expect(second.subfolders[0]).not.toBe(first.subfolders[0]);
    expect(second.subfolders[0].tracks[0].name).toBe('Tagged');
    // The folder off the way is the very record the views already hold.
    expect(second.subfolders[1]).toBe(first.subfolders[1]);
    // The same tree gives the same result.
    expect(filter(after, true, 30)).toBe(second);
  });

  it('filters anew when the threshold changes, and not at all when switched off', () => {
    const filter = createDurationFilter();
    const root = library();
    filter(root, true, 30);
    expect(filter(root, true, 4)).toEqual(filterTreeByDuration(root, true, 4));
    expect(ids(getAllTracksFromNode(filter(root, true, 4)))).toEqual(['r', 'a1', 'a2', 'b1']);
    expect(filter(root, false, 30)).toBe(root);
  });
});

describe('nameFromFileName', () => {
  it.each([
    ['a-b_c.d.flac', 'a b c.d'],
    ['no dot here', 'no dot here'],
    ['.mp3', ''],
    ['Artist - Title.mp3', 'Artist   Title'],
    ['trailing.', 'trailing.'],
    ['dir.v2/file', 'dir.v2/file'],
    ['שיר_יפה.MP3', 'שיר יפה'],
  ])('%j becomes %j', (input, expected) => {
    expect(nameFromFileName(input)).toBe(expected);
  });
});

describe('folderFromScan', () => {
  it('reads a length the scanner could not express as unknown', () => {
    const scanned: ScannedFolder = {
      name: 'root',
      path: '/m',
      subfolders: [
        {
          name: 'S',
          path: '/m/S',
          subfolders: [],
          tracks: [
            {
              id: '/m/S/a.mp3',
              name: 'a',
              artist: 'Unknown Artist',
              album: 'Unknown Album',
              duration: null,
              size: 3,
              coverUrl: null,
              lyrics: null,
              path: '/m/S/a.mp3',
              metadataLoaded: false,
            },
          ],
        },
      ],
      tracks: [],
    };
    const root = folderFromScan(scanned);
    expect(root.subfolders[0].tracks[0].duration).toBe(0);
    expect(ids(getAllTracksFromNode(filterTreeByDuration(root, true, 30)))).toEqual(['/m/S/a.mp3']);
  });
});
