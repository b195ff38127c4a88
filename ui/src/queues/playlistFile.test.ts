import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { isLiveStream, type Track } from '../domain/track';
import { fullDecimal } from '../kit/fullDecimal';
import {
  faultLines,
  faultText,
  locateEntries,
  markUnavailable,
  parsePlaylist,
  playlistMessage,
  serializePlaylist,
  suggestedPlaylistFileName,
} from './playlistFile';

function track(extra: Partial<Track> = {}): Track {
  return {
    id: '/m/a.mp3',
    name: 'Song',
    artist: 'Artist',
    album: 'Album',
    duration: 183.5,
    size: 4096,
    path: '/m/a.mp3',
    coverUrl: 'tunova://cover/x',
    lyrics: 'la la',
    metadataLoaded: true,
    ...extra,
  };
}

describe('export', () => {
  it('writes name and tracks with two-space indentation, fields in their order, no ids or covers', () => {
    const queue = {
      id: 2,
      name: 'Evening',
      tracks: [
        track(),
        track({ id: 'x', name: 'שיר', artist: 'Unknown Artist', duration: 0, size: 0, path: 'C:\\M\\b.mp3' }),
      ],
    };
    expect(serializePlaylist(queue)).toBe(
      [
        '{',
        '  "name": "Evening",',
        '  "tracks": [',
        '    {',
        '      "name": "Song",',
        '      "artist": "Artist",',
        '      "album": "Album",',
        '      "duration": 183.5,',
        '      "size": 4096,',
        '      "path": "/m/a.mp3"',
        '    },',
        '    {',
        '      "name": "שיר",',
        '      "artist": "Unknown Artist",',
        '      "album": "Album",',
        '      "duration": 0,',
        '      "size": 0,',
        '      "path": "C:\\\\M\\\\b.mp3"',
        '    }',
        '  ]',
        '}',
      ].join('\n'),
    );
  });

  it('an empty queue name is written as the default name; a field the track lacks is left out', () => {
    const odd = { ...track(), size: undefined, duration: NaN } as unknown as Track;
    expect(serializePlaylist({ id: 2, name: '', tracks: [odd] })).toBe(
      [
        '{',
        '  "name": "תור 3",',
        '  "tracks": [',
        '    {',
        '      "name": "Song",',
        '      "artist": "Artist",',
        '      "album": "Album",',
        '      "path": "/m/a.mp3"',
        '    }',
        '  ]',
        '}',
      ].join('\n'),
    );
    expect(serializePlaylist({ id: 0, name: 'x', tracks: [] })).toBe('{\n  "name": "x",\n  "tracks": []\n}');
  });

  it.each([
    [{ id: 0, name: 'תור 1' }, 'תור 1.json'],
    [{ id: 2, name: '' }, 'playlist_3.json'],
    [{ id: 4, name: 'Rock/Pop: "live"?' }, 'Rock_Pop_ _live__.json'],
    [{ id: 4, name: '..\\..\\x' }, '.._.._x.json'],
  ])('suggests a file name for %o', (queue, name) => {
    expect(suggestedPlaylistFileName(queue)).toBe(name);
  });
});

describe('import', () => {
  const opts = { now: 1700000000000, random: () => 0.5 };

  it('reads entries with defaults for what is missing and new ids of the "imported-" form', () => {
    const text = JSON.stringify({
      name: 'Road',
      tracks: [
        { name: 'One', artist: 'A', album: 'B', duration: 12.5, size: 7, path: '/m/1.mp3' },
        { path: '/m/2.mp3' },
        { id: 'keep-me', name: '', artist: '', album: null },
      ],
    });
    expect(parsePlaylist(text, opts)).toEqual({
      ok: true,
      name: 'Road',
      faults: [],
      tracks: [
        {
          id: 'imported-1700000000000-0-0.5',
          name: 'One',
          artist: 'A',
          album: 'B',
          duration: 12.5,
          size: 7,
          path: '/m/1.mp3',
          coverUrl: null,
          lyrics: null,
          metadataLoaded: false,
        },
        {
          id: 'imported-1700000000000-1-0.5',
          name: 'Unknown Track',
          artist: 'Unknown Artist',
          album: 'Unknown Album',
          duration: 0,
          size: 0,
          path: '/m/2.mp3',
          coverUrl: null,
          lyrics: null,
          metadataLoaded: false,
        },
        {
          id: 'keep-me',
          name: 'Unknown Track',
          artist: 'Unknown Artist',
          album: 'Unknown Album',
          duration: 0,
          size: 0,
          path: '',
          coverUrl: null,
          lyrics: null,
          metadataLoaded: false,
        },
      ],
    });
  });

  it('export then import keeps names, artists, albums, durations and paths, with new ids', () => {
    const tracks = [track(), track({ id: '/m/b.mp3', path: '/m/b.mp3', name: 'B', duration: 0, size: 0 })];
    const back = parsePlaylist(serializePlaylist({ id: 0, name: 'Q', tracks }), opts);
    if (!back.ok) throw new Error('import failed');
    const keep = (t: Track) => [t.name, t.artist, t.album, t.duration, t.size, t.path];
    expect(back.tracks.map(keep)).toEqual(tracks.map(keep));
    expect(back.tracks.map((t) => t.id)).toEqual(['imported-1700000000000-0-0.5', 'imported-1700000000000-1-0.5']);
  });

  it('keeps a stream entry known by its address, so it plays as a live stream', () => {
    const stream = track({ id: 'https://radio.example/live', path: 'https://radio.example/live', name: 'Live' });
    const back = parsePlaylist(serializePlaylist({ id: 0, name: 'Q', tracks: [stream, track()] }), opts);
    if (!back.ok) throw new Error('import failed');
    expect(back.tracks.map((t) => [t.id, t.path])).toEqual([
      ['https://radio.example/live', 'https://radio.example/live'],
      ['imported-1700000000000-1-0.5', track().path],
    ]);
    expect(back.tracks.map(isLiveStream)).toEqual([true, false]);
  });

  it.each([
    ['an empty track list', '{"tracks":[]}', { ok: true, name: null, tracks: [], faults: [] }],
    ['an empty name', '{"name":"","tracks":[]}', { ok: true, name: null, tracks: [], faults: [] }],
    ['no tracks member', '{"name":"x"}', { ok: false, message: 'invalidFormat', faults: [{ kind: 'noTrackList' }] }],
    ['tracks not a list', '{"tracks":{}}', { ok: false, message: 'invalidFormat', faults: [{ kind: 'noTrackList' }] }],
    [
      'a list at the top',
      '[{"tracks":[]}]',
      { ok: false, message: 'invalidFormat', faults: [{ kind: 'noTrackList' }] },
    ],
    ['null', 'null', { ok: false, message: 'invalidFormat', faults: [{ kind: 'noTrackList' }] }],
  ])('%s', (_, text, expected) => {
    expect(parsePlaylist(text, opts)).toEqual(expected);
  });

  it.each([
    ['an entry that is not an object', '{"tracks":[{"path":"/m/ok.mp3"},null]}', 'entry 2: not an object'],
    ['a path that is not text', '{"tracks":[{"path":"/m/ok.mp3"},{"path":7}]}', 'entry 2: "path" is not text'],
    ['a name that is not text', '{"tracks":[{"name":5},{"path":"/m/ok.mp3"}]}', 'entry 1: "name" is not text'],
    [
      'a negative length',
      '{"tracks":[{"path":"/m/ok.mp3"},{"duration":-1}]}',
      'entry 2: "duration" is not a number of 0 or more',
    ],
    [
      'a size that is text',
      '{"tracks":[{"size":"9"},{"path":"/m/ok.mp3"}]}',
      'entry 1: "size" is not a number of 0 or more',
    ],
  ])('leaves out %s, keeps the rest and says why', (_, text, reason) => {
    const result = parsePlaylist(text, opts);
    if (!result.ok) throw new Error('import refused');
    expect(result.tracks.map((t) => t.path)).toEqual(['/m/ok.mp3']);
    expect(result.faults.map((fault) => faultText('en', fault))).toEqual([reason]);
  });

  it('refuses a file none of whose entries can be read, naming each reason', () => {
    const result = parsePlaylist('{"tracks":[3,{"artist":["x"]}]}', opts);
    expect(result).toMatchObject({ ok: false, message: 'importFailed' });
    if (result.ok) return;
    expect(result.faults.map((fault) => faultText('en', fault))).toEqual([
      'entry 1: not an object',
      'entry 2: "artist" is not text',
    ]);
    expect(result.faults.map((fault) => faultText('he', fault))).toEqual([
      'פריט 1: אינו אובייקט',
      'פריט 2: השדה "artist" אינו טקסט',
    ]);
    expect(result.error).toBe('entry 1: not an object; entry 2: "artist" is not text');
  });

  it("refuses text that is not JSON, saying so and logging the parser's error", () => {
    const result = parsePlaylist('{"tracks": [', opts);
    expect(result).toMatchObject({ ok: false, message: 'importFailed', faults: [{ kind: 'notJson' }] });
    expect(!result.ok && result.error).toMatch(/JSON/);
  });

  it('passes over a playlist name that is not text and keeps the entries', () => {
    const result = parsePlaylist('{"name":["x"],"tracks":[{"path":"/m/a.mp3"}]}', opts);
    expect(result).toMatchObject({ ok: true, name: null, faults: [{ kind: 'name' }] });
    expect(result.ok && result.tracks).toHaveLength(1);
  });

  it('writes the random part of an id in full decimal form', () => {
    expect(fullDecimal(1.2345e-7)).toBe('0.00000012345');
    expect(fullDecimal(5e-10)).toBe('0.0000000005');
    expect(fullDecimal(0.123)).toBe('0.123');
    expect(fullDecimal(0)).toBe('0');
    const result = parsePlaylist('{"tracks":[{}]}', { now: 1, random: () => 3e-8 });
    expect(result.ok && result.tracks[0].id).toBe('imported-1-0-0.00000003');
  });

  it('never throws, whatever the text', () => {
    const anyText = fc.oneof(
      fc.string(),
      fc.json(),
      fc.jsonValue().map((tracks) => JSON.stringify({ name: 'x', tracks: [tracks] })),
      fc
        .array(
          fc.dictionary(
            fc.constantFrom('id', 'name', 'artist', 'album', 'duration', 'size', 'path', '__proto__'),
            fc.jsonValue(),
          ),
        )
        .map((tracks) => JSON.stringify({ tracks })),
    );
    fc.assert(
      fc.property(anyText, (text) => {
        const result = parsePlaylist(text);
        expect(typeof result.ok).toBe('boolean');
      }),
      { numRuns: 500 },
    );
  });
});

describe('messages', () => {
  it.each([
    ['exported', 'רשימת ההשמעה יוצאה בהצלחה!', 'Playlist exported successfully!'],
    ['exportFailed', 'ייצוא רשימת ההשמעה נכשל.', 'Failed to export playlist.'],
    ['imported', 'רשימת ההשמעה יובאה בהצלחה!', 'Playlist imported successfully!'],
    ['importFailed', 'ייבוא רשימת ההשמעה נכשל.', 'Failed to import playlist.'],
    ['invalidFormat', 'קובץ לא תקין.', 'Invalid playlist file format.'],
  ] as const)('%s', (key, he, en) => {
    expect([playlistMessage('he', key), playlistMessage('en', key)]).toEqual([he, en]);
  });
});

describe('entries without a file', () => {
  const entry = (path: string): Track => track({ id: `id ${path}`, path });

  it('resolves paths relative to the playlist against its folder and leaves the others alone', () => {
    const resolve = (relative: string) => `/lists/${relative}`;
    const paths = ['/m/a.mp3', 'C:\\M\\b.mp3', '\\\\nas\\c.mp3', 'sub/d.mp3', '', 'https://radio.example/live'];
    expect(locateEntries(paths.map(entry), resolve).map((t) => t.path)).toEqual([
      '/m/a.mp3',
      'C:\\M\\b.mp3',
      '\\\\nas\\c.mp3',
      '/lists/sub/d.mp3',
      '',
      'https://radio.example/live',
    ]);
  });

  it('marks entries with no path or a file that does not exist; streams are not judged', () => {
    const tracks = ['/m/here.mp3', '/m/gone.mp3', '', 'https://radio.example/live'].map(entry);
    const marked = markUnavailable(tracks, (path) => path === '/m/here.mp3');
    expect(marked.map((t) => t.unavailable === true)).toEqual([false, true, true, false]);
    expect(marked[0]).toBe(tracks[0]);
  });

  it('names at most three faults, then how many more', () => {
    const faults = [1, 2, 3, 4, 5].map((n) => ({ kind: 'notObject' as const, entry: n }));
    expect(faultLines('en', faults)).toEqual([
      'entry 1: not an object',
      'entry 2: not an object',
      'entry 3: not an object',
      'and 2 more.',
    ]);
  });
});
