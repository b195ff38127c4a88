import { describe, expect, it } from 'vitest';
import {
  collectDroppedTracks,
  isAudioFileName,
  matchDroppedPaths,
  withFullPaths,
  type DropEntry,
  type DroppedFile,
} from './dropImport';

/** A file entry whose content is `size` bytes; `unreadable` makes opening it fail. */
function file(name: string, size = 3, unreadable = false): DropEntry {
  return {
    isFile: true,
    isDirectory: false,
    name,
    file(success, failure) {
      if (unreadable) failure?.(new Error(`cannot open ${name}`));
      else success(Object.assign(new Blob([new Uint8Array(size)]), { name }) as DroppedFile);
    },
  };
}

/** A folder entry handing out its children in batches of two, as the platform does in larger batches. */
function folder(name: string, children: DropEntry[], unreadable = false): DropEntry {
  return {
    isFile: false,
    isDirectory: true,
    name,
    createReader() {
      let next = 0;
      return {
        readEntries(success, failure) {
          if (unreadable) return failure?.(new Error(`cannot list ${name}`));
          success(children.slice(next, next + 2));
          next += 2;
        },
      };
    },
  };
}

function collect(entries: DropEntry[], durations: Record<number, number> = {}) {
  const logs: string[] = [];
  let clock = 1000;
  const tracksPromise = collectDroppedTracks(entries, {
    getDuration: async (blob) => durations[blob.size] ?? 0,
    now: () => clock++,
    random: () => 0.5,
    log: (message) => logs.push(message),
  });
  return { tracksPromise, logs };
}

describe('collectDroppedTracks', () => {
  it('walks nested folders into tracks with relative paths, the name rule and the dropped-files album', async () => {
    const { tracksPromise } = collect(
      [folder('Album', [folder('CD1', [file('01-intro.flac', 7)]), file('notes.txt'), file('cover.jpg')])],
      { 7: 61.5 },
    );
    const [track, ...rest] = await tracksPromise;
    expect(rest).toEqual([]);
    expect(track).toMatchObject({
      id: 'drop-1000-0.5-01-intro.flac',
      name: '01 intro',
      artist: 'Unknown Artist',
      album: 'Dropped Files',
      duration: 61.5,
      size: 7,
      path: 'Album/CD1/01-intro.flac',
    });
    expect(track.file).toBeInstanceOf(Blob);
    // Tags are read when the track first plays.
    expect(track).not.toHaveProperty('metadataLoaded');
    expect(track).not.toHaveProperty('coverUrl');
  });

  it("keeps the player's audio extensions in any case; a name without a dot is not one", () => {
    expect(
      [
        'a.mp3',
        'b.MP3',
        'c.wav',
        'd.ogg',
        'e.m4a',
        'f.Flac',
        'g.aac',
        'j.OGA',
        'h.txt',
        'mp3',
        'i.mp3.jpg',
        '.mp3',
        'k.opus',
      ].map(isAudioFileName),
    ).toEqual([true, true, true, true, true, true, true, true, false, false, false, true, false]);
  });

  it('sorts the whole drop by name across folders, reads every batch of a large folder, and gives each drop new ids', async () => {
    const many = Array.from({ length: 301 }, (_, i) => file(`t${String(i).padStart(3, '0')}.mp3`));
    const first = collect([
      folder('Z', [file('b.mp3'), file('d.mp3')]),
      folder('A', [file('c.mp3')]),
      file('a.mp3'),
      folder('Big', many),
    ]);
    const tracks = await first.tracksPromise;
    expect(tracks.slice(0, 4).map((t) => t.path)).toEqual(['a.mp3', 'Z/b.mp3', 'A/c.mp3', 'Z/d.mp3']);
    expect(tracks).toHaveLength(305);
    expect(new Set(tracks.map((t) => t.id)).size).toBe(305);
  });

  it('leaves out what cannot be read, logging it, and keeps the rest', async () => {
    const { tracksPromise, logs } = collect([
      folder('Broken', [file('x.mp3')], true),
      file('bad.mp3', 3, true),
      file('good.mp3'),
    ]);
    expect((await tracksPromise).map((t) => t.path)).toEqual(['good.mp3']);
    expect(logs.sort()).toEqual(['Error reading directory entries', 'Error reading dropped file entry']);
  });

  it('a drop of nothing but other files gives no tracks', async () => {
    expect(await collect([file('a.txt'), folder('pics', [file('p.jpg')])]).tracksPromise).toEqual([]);
  });
});

describe('full paths from the host', () => {
  it('match every dropped item by name, or nothing', () => {
    expect(matchDroppedPaths(['Album', 'x.mp3'], ['/home/u/Music/Album', '/tmp/x.mp3', '/other'])).toEqual(
      new Map([
        ['Album', '/home/u/Music/Album'],
        ['x.mp3', '/tmp/x.mp3'],
      ]),
    );
    expect(matchDroppedPaths(['Album', 'y.mp3'], ['/home/u/Music/Album', '/tmp/x.mp3'])).toBeNull();
    // Two items of the same name cannot be told apart.
    expect(matchDroppedPaths(['A'], ['/one/A', '/two/A'])).toBeNull();
    expect(matchDroppedPaths(['Music'], ['C:\\Users\\u\\Music\\'])).toEqual(
      new Map([['Music', 'C:\\Users\\u\\Music\\']]),
    );
  });

  it('turn relative paths into real ones and make the tracks plain files on disk', async () => {
    const tracks = await collect([
      folder('Album', [folder('CD1', [file('01.mp3')])]),
      file('solo.mp3'),
      file('other.mp3'),
    ]).tracksPromise;
    const full = withFullPaths(
      tracks,
      new Map([
        ['Album', '/home/u/שירים/Album'],
        ['solo.mp3', '/tmp/a b/solo.mp3'],
      ]),
    );
    expect(full.map((t) => [t.path, 'file' in t])).toEqual([
      ['/home/u/שירים/Album/CD1/01.mp3', false],
      ['other.mp3', true],
      ['/tmp/a b/solo.mp3', false],
    ]);
    expect(full[0].id).toBe(tracks[0].id);
    expect(withFullPaths(tracks.slice(0, 1), new Map([['Album', 'D:\\Music\\Album']]))[0].path).toBe(
      'D:\\Music\\Album\\CD1\\01.mp3',
    );
  });
});
