import { describe, expect, it } from 'vitest';
import type { ScannedTrack } from '../bridge/records';
import type { Track } from '../domain/track';
import { withRenamedKeys } from '../kit/storedMap';
import { applyLibraryDelta, compareNames, deltaEffects, libraryDeltaFrom, type LibraryDelta } from './libraryDelta';
import type { Folder } from './model';

const R = '/m';

function scanned(path: string, extra: Partial<ScannedTrack> = {}): ScannedTrack {
  const file = path.split('/').pop()!;
  return {
    id: path,
    path,
    name: file.replace(/\.[^.]+$/, ''),
    artist: 'Unknown Artist',
    album: 'Unknown Album',
    duration: 100,
    size: 10,
    coverUrl: null,
    lyrics: null,
    metadataLoaded: false,
    ...extra,
  };
}
const track = (path: string, extra: Partial<Track> = {}): Track => ({ ...scanned(path), ...extra }) as Track;
const folder = (path: string, tracks: Track[], subfolders: Folder[] = []): Folder => ({
  name: path.split('/').pop()!,
  path,
  tracks,
  subfolders,
});
const delta = (parts: Partial<LibraryDelta>): LibraryDelta => ({
  root: R,
  added: [],
  removed: [],
  changed: [],
  renamed: [],
  ...parts,
});

function library(): Folder {
  return folder(
    R,
    [track(`${R}/a.mp3`)],
    [
      folder(`${R}/Beta`, [track(`${R}/Beta/b.mp3`, { name: 'Song B', artist: 'Ann', metadataLoaded: true })]),
      folder(`${R}/Delta`, [track(`${R}/Delta/d.mp3`), track(`${R}/Delta/e.mp3`)]),
    ],
  );
}

/** Each folder as "path: track names", depth first. */
function outline(node: Folder): string[] {
  return [`${node.path}: ${node.tracks.map((t) => t.name).join(',')}`, ...node.subfolders.flatMap(outline)];
}

describe('applyLibraryDelta', () => {
  it.each([
    {
      name: 'a removed track leaves, and a folder left empty goes',
      change: delta({ removed: [`${R}/Beta/b.mp3`] }),
      expected: [`${R}: a`, `${R}/Delta: d,e`],
    },
    {
      name: 'an added track lands in name order, in folders made on the way',
      change: delta({
        added: [
          { track: scanned(`${R}/Delta/c.mp3`), folders: [{ name: 'Delta', path: `${R}/Delta` }] },
          {
            track: scanned(`${R}/Gamma/CD 1/g.mp3`),
            folders: [
              { name: 'Gamma', path: `${R}/Gamma` },
              { name: 'CD 1', path: `${R}/Gamma/CD 1` },
            ],
          },
        ],
      }),
      expected: [`${R}: a`, `${R}/Beta: Song B`, `${R}/Delta: c,d,e`, `${R}/Gamma: `, `${R}/Gamma/CD 1: g`],
    },
    {
      name: 'a file moved to another folder leaves the old one',
      change: delta({
        renamed: [
          {
            from: `${R}/Delta/d.mp3`,
            track: scanned(`${R}/Beta/d.mp3`),
            folders: [{ name: 'Beta', path: `${R}/Beta` }],
          },
        ],
      }),
      expected: [`${R}: a`, `${R}/Beta: d,Song B`, `${R}/Delta: e`],
    },
  ])('$name', ({ change, expected }) => {
    const before = library();
    const after = applyLibraryDelta(before, change);
    expect(outline(after)).toEqual(expected);
    // The tree it came from is left as it was.
    expect(outline(before)).toEqual([`${R}: a`, `${R}/Beta: Song B`, `${R}/Delta: d,e`]);
  });

  it('keeps the folders it does not touch as the same records, so the views keep their state', () => {
    const before = library();
    const after = applyLibraryDelta(before, delta({ removed: [`${R}/Delta/e.mp3`] }));
    expect(after).not.toBe(before);
    expect(after.subfolders[0]).toBe(before.subfolders[0]);
    expect(after.subfolders[1]).not.toBe(before.subfolders[1]);
  });

  it('gives a renamed file the tags read from it, at its new path, and drops the cover address of the old one', () => {
    const before = library();
    before.subfolders[0].tracks[0] = { ...before.subfolders[0].tracks[0], coverUrl: 'cover://old', lyrics: 'la' };
    const after = applyLibraryDelta(
      before,
      delta({
        renamed: [
          {
            from: `${R}/Beta/b.mp3`,
            track: scanned(`${R}/Beta/b2.mp3`),
            folders: [{ name: 'Beta', path: `${R}/Beta` }],
          },
        ],
      }),
    );
    expect(after.subfolders[0].tracks).toEqual([
      expect.objectContaining({
        id: `${R}/Beta/b2.mp3`,
        path: `${R}/Beta/b2.mp3`,
        name: 'Song B',
        artist: 'Ann',
        lyrics: 'la',
        coverUrl: null,
        metadataLoaded: false,
      }),
    ]);
  });

  it('gives a rewritten file its new size and length and has its tags read again', () => {
    const after = applyLibraryDelta(
      library(),
      delta({ changed: [scanned(`${R}/Beta/b.mp3`, { size: 99, duration: 7 })] }),
    );
    expect(after.subfolders[0].tracks[0]).toEqual(
      expect.objectContaining({ name: 'Song B', artist: 'Ann', size: 99, duration: 7, metadataLoaded: false }),
    );
  });
});

describe('deltaEffects', () => {
  it('marks removed entries unavailable, moves renamed ones and asks for the tags of every new file', () => {
    const effects = deltaEffects(
      delta({
        added: [{ track: scanned(`${R}/n.mp3`), folders: [] }],
        removed: [`${R}/gone.mp3`],
        changed: [scanned(`${R}/retagged.mp3`, { size: 5 })],
        renamed: [{ from: `${R}/old.mp3`, track: scanned(`${R}/new.mp3`), folders: [] }],
      }),
    );
    expect(Object.fromEntries(effects.patches)).toEqual({
      [`${R}/n.mp3`]: { unavailable: false },
      [`${R}/gone.mp3`]: { unavailable: true },
      [`${R}/retagged.mp3`]: { size: 5 },
      [`${R}/old.mp3`]: { id: `${R}/new.mp3`, path: `${R}/new.mp3`, unavailable: false },
    });
    expect(effects.renames).toEqual([[`${R}/old.mp3`, `${R}/new.mp3`]]);
    expect(effects.reread.sort()).toEqual([`${R}/n.mp3`, `${R}/new.mp3`, `${R}/retagged.mp3`]);
  });
});

describe('libraryDeltaFrom', () => {
  it('takes the host message and refuses anything else', () => {
    const good = { root: R, added: [], removed: ['/m/x.mp3'], changed: [], renamed: [] };
    expect(libraryDeltaFrom(good)).toEqual(good);
    expect(libraryDeltaFrom({ ...good, removed: [3] })).toBeNull();
    expect(libraryDeltaFrom({ ...good, renamed: [{ track: scanned('/m/a.mp3'), folders: [] }] })).toBeNull();
    expect(libraryDeltaFrom(null)).toBeNull();
  });
});

describe('compareNames', () => {
  it('orders as the scan does: without case, by code point', () => {
    expect(['b', 'B2', 'a', 'Ä', 'z'].sort(compareNames)).toEqual(['a', 'b', 'B2', 'z', 'Ä']);
  });
});

describe('withRenamedKeys', () => {
  it('moves the records of a renamed file and leaves a map without them as it is', () => {
    const stats = { '/m/old.mp3': { rating: 4 }, '/m/other.mp3': { playCount: 2 } };
    expect(withRenamedKeys(stats, [['/m/old.mp3', '/m/new.mp3']])).toEqual({
      '/m/new.mp3': { rating: 4 },
      '/m/other.mp3': { playCount: 2 },
    });
    expect(withRenamedKeys(stats, [['/m/none.mp3', '/m/x.mp3']])).toBe(stats);
    // Two files swapping names swap their records.
    expect(
      withRenamedKeys(stats, [
        ['/m/old.mp3', '/m/other.mp3'],
        ['/m/other.mp3', '/m/old.mp3'],
      ]),
    ).toEqual({ '/m/old.mp3': { playCount: 2 }, '/m/other.mp3': { rating: 4 } });
  });
});
