import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { UNKNOWN_ALBUM, UNKNOWN_ARTIST, type Track } from '../domain/track';
import { exportM3u8, filePathsOf, isLiveStream, parseM3u, tracksFromM3u } from './m3u';

function track(path: string, fields: Partial<Track> = {}): Track {
  return { id: path, name: 'Song', artist: 'Band', album: 'LP', duration: 0, size: 0, path, ...fields };
}

const everyFileExists = (): boolean => true;

describe('exportM3u8', () => {
  it('writes the header, one #EXTINF line per entry and locations relative to the playlist folder', () => {
    const { text, leftOut } = exportM3u8(
      [
        track('/music/Band/a.mp3', { name: 'Alpha', artist: 'Band', duration: 201.6 }),
        track('/music/ב ג/שיר.flac', { name: 'שיר', artist: UNKNOWN_ARTIST }),
        track('/elsewhere/b.ogg', { name: 'Beta', artist: '' }),
        track('/music-other/c.mp3', { name: 'Gamma', artist: 'X' }),
        track('https://radio.example/live', { name: 'Live', artist: 'Station' }),
      ],
      '/music/lists.m3u8',
      'Evening',
    );
    expect(leftOut).toEqual({ notOnDisk: 0, inexpressible: 0 });
    expect(text).toBe(
      [
        '#EXTM3U',
        '#PLAYLIST:Evening',
        '#EXTINF:202,Band - Alpha',
        'Band/a.mp3',
        '#EXTINF:-1,שיר',
        'ב ג/שיר.flac',
        '#EXTINF:-1,Beta',
        '/elsewhere/b.ogg',
        // A sibling folder whose name merely starts with the playlist folder's is not under it.
        '#EXTINF:-1,X - Gamma',
        '/music-other/c.mp3',
        '#EXTINF:-1,Station - Live',
        'https://radio.example/live',
        '',
      ].join('\n'),
    );
  });

  it.each([
    [
      'a Windows path under the folder, matched without case',
      'C:\\Music\\A\\x.mp3',
      'c:\\music\\list.m3u8',
      'A\\x.mp3',
    ],
    ['a Windows path on another drive', 'D:\\x.mp3', 'C:\\Music\\list.m3u8', 'D:\\x.mp3'],
    ['a playlist at the root', '/a/x.mp3', '/list.m3u8', 'a/x.mp3'],
    ['a playlist at a drive root', 'C:\\a\\x.mp3', 'C:\\list.m3u8', 'a\\x.mp3'],
    ['a playlist on a network share', '\\\\nas\\s\\x.mp3', '\\\\nas\\s\\l.m3u8', 'x.mp3'],
    // Names that would read back as something else are written as file addresses.
    ['a name that starts with "#"', '/m/#1.mp3', '/m/l.m3u8', 'file:///m/%231.mp3'],
    ['a name that starts with a space', '/m/ x.mp3', '/m/l.m3u8', 'file:///m/%20x.mp3'],
    ['a backslash in a Linux name', '/m/a\\b.mp3', '/m/l.m3u8', 'file:///m/a%5Cb.mp3'],
    ['a folder that looks like a drive', '/m/a:/b.mp3', '/m/l.m3u8', 'file:///m/a%3A/b.mp3'],
    ['a folder named like a scheme but no address', '/m/http:/x/b.mp3', '/m/l.m3u8', 'http:/x/b.mp3'],
  ])('%s', (_label, path, playlist, location) => {
    expect(exportM3u8([track(path)], playlist).text.split('\n')[2]).toBe(location);
  });

  it('skips entries that a playlist cannot hold, counted by why, and keeps names on one line', () => {
    const { text, leftOut } = exportM3u8(
      [
        // Dropped into the window: no path, or only the one it had inside the drop.
        track(''),
        track('Dropped/c.mp3'),
        track('/m/bad\nname.mp3'),
        track('/m/ok.mp3', { name: 'Two\r\nlines', artist: 'A\nB' }),
      ],
      '/m/l.m3u8',
      'x\n#EXTINF:1,evil',
    );
    expect(leftOut).toEqual({ notOnDisk: 2, inexpressible: 1 });
    expect(text).toBe('#EXTM3U\n#PLAYLIST:x #EXTINF:1,evil\n#EXTINF:-1,A B - Two lines\nok.mp3\n');
  });
});

describe('parseM3u', () => {
  it('reads a hand-written playlist with every kind of line', () => {
    const text = [
      '\uFEFF#EXTM3U',
      '#PLAYLIST:Mixed',
      '',
      '# a comment',
      '#EXTINF:123,Band - Song - Live',
      '#EXTVLCOPT:network-caching=1000',
      'sub/one.mp3',
      '  ../up/two.flac  ',
      './three.ogg',
      '/abs/four.wav',
      'file:///abs/with%20space/five%23.mp3',
      'file://localhost/abs/six.mp3',
      '#EXTINF:-1 tvg-name="A, B",Radio One',
      'HTTPS://radio.example/stream.m3u8',
      'http://radio.example/plain',
      'Windows\\style.mp3',
      'smb://server/share/x.mp3',
      'file://server/share/x.mp3',
      'file:///bad%E0%A4%A.mp3',
    ].join('\r\n');
    const parsed = parseM3u(text, '/home/u/Music/list.m3u');
    expect(parsed.name).toBe('Mixed');
    expect(parsed.entries).toEqual([
      { kind: 'file', location: '/home/u/Music/sub/one.mp3', duration: 123, artist: 'Band', title: 'Song - Live' },
      { kind: 'file', location: '/home/u/up/two.flac', duration: 0, artist: '', title: '' },
      { kind: 'file', location: '/home/u/Music/three.ogg', duration: 0, artist: '', title: '' },
      { kind: 'file', location: '/abs/four.wav', duration: 0, artist: '', title: '' },
      { kind: 'file', location: '/abs/with space/five#.mp3', duration: 0, artist: '', title: '' },
      { kind: 'file', location: '/abs/six.mp3', duration: 0, artist: '', title: '' },
      { kind: 'stream', location: 'HTTPS://radio.example/stream.m3u8', duration: 0, artist: '', title: 'Radio One' },
      { kind: 'stream', location: 'http://radio.example/plain', duration: 0, artist: '', title: '' },
      { kind: 'file', location: '/home/u/Music/Windows/style.mp3', duration: 0, artist: '', title: '' },
    ]);
    expect(parsed.unsupported).toEqual([
      'smb://server/share/x.mp3',
      'file://server/share/x.mp3',
      'file:///bad%E0%A4%A.mp3',
    ]);
  });

  it.each([
    ['relative against a Windows folder', 'a\\b.mp3', 'C:\\Music\\l.m3u', 'C:\\Music\\a\\b.mp3'],
    ['".." never climbs above a drive', '..\\..\\..\\x.mp3', 'C:\\Music\\l.m3u', 'C:\\x.mp3'],
    ['".." never climbs above a share', '..\\..\\x.mp3', '\\\\nas\\music\\l.m3u', '\\\\nas\\music\\x.mp3'],
    ['".." never climbs above the root', '../../../x.mp3', '/a/l.m3u', '/x.mp3'],
    ['a file URI of a Windows path', 'file:///C:/Music/a%20b.mp3', '/x/l.m3u', 'C:\\Music\\a b.mp3'],
    ['an absolute Windows path is kept', 'D:\\x.mp3', '/x/l.m3u', 'D:\\x.mp3'],
  ])('%s', (_label, line, playlist, location) => {
    expect(parseM3u(line, playlist).entries.map((e) => e.location)).toEqual([location]);
  });

  // A line with an http(s) scheme is a stream only when it is a whole address the web engine can fetch.
  it.each([
    ['https://radio.example/live.mp3', 'stream'],
    ['HTTP://Radio.Example:8000/;stream?id=1#x', 'stream'],
    ['http://[::1]/live', 'stream'],
    ['http://', 'unsupported'],
    ['https:///live.mp3', 'unsupported'],
    ['https://user:secret@radio.example/live', 'unsupported'],
    ['https://radio.example/a b.mp3', 'unsupported'],
    ['http://radio.example/a\tb', 'unsupported'],
    ['ftp://radio.example/live.mp3', 'unsupported'],
    ['javascript://radio.example/%0Aalert(1)', 'unsupported'],
  ])('%s is taken as %s', (line, kind) => {
    const parsed = parseM3u(line, '/m/l.m3u');
    if (kind === 'stream')
      expect(parsed.entries).toEqual([{ kind, location: line, duration: 0, artist: '', title: '' }]);
    else expect(parsed).toEqual({ entries: [], unsupported: [line] });
  });

  it('applies an #EXTINF line to the next location only', () => {
    const { entries } = parseM3u('#EXTINF:5,T\n\n#EXTINF:abc,\na.mp3\nb.mp3\n#EXTINF:9,dangling', '/m/l.m3u');
    expect(entries.map((e) => [e.location, e.duration, e.title])).toEqual([
      ['/m/a.mp3', 0, ''],
      ['/m/b.mp3', 0, ''],
    ]);
  });
});

describe('tracksFromM3u', () => {
  it('makes tracks, counts missing files and keeps streams without asking about them', () => {
    const parsed = parseM3u(
      '#EXTINF:61,Band - Here\nhere.mp3\n#EXTINF:10,Gone\ngone.mp3\n02_my-song.flac\nhttp://radio.example/s',
      '/m/l.m3u8',
    );
    const asked: string[] = [];
    const result = tracksFromM3u(parsed, (path) => {
      asked.push(path);
      return path !== '/m/gone.mp3';
    });
    expect(asked).toEqual(filePathsOf(parsed));
    expect(result.missing).toEqual(['/m/gone.mp3']);
    expect(result.tracks).toEqual([
      {
        id: '/m/here.mp3',
        name: 'Here',
        artist: 'Band',
        album: UNKNOWN_ALBUM,
        duration: 61,
        size: 0,
        path: '/m/here.mp3',
        metadataLoaded: false,
      },
      {
        id: '/m/02_my-song.flac',
        name: '02 my song',
        artist: UNKNOWN_ARTIST,
        album: UNKNOWN_ALBUM,
        duration: 0,
        size: 0,
        path: '/m/02_my-song.flac',
        metadataLoaded: false,
      },
      {
        id: 'http://radio.example/s',
        name: 'http://radio.example/s',
        artist: UNKNOWN_ARTIST,
        album: UNKNOWN_ALBUM,
        duration: 0,
        size: 0,
        path: 'http://radio.example/s',
        metadataLoaded: true,
      },
    ]);
    expect(result.tracks.map(isLiveStream)).toEqual([false, false, true]);
    expect(result.name).toBeUndefined();
  });
});

describe('properties', () => {
  it('any text parses without throwing, into absolute file paths and http(s) streams', () => {
    const pieces = fc.oneof(
      fc.string(),
      fc.constantFrom(
        '#EXTM3U',
        '#EXTINF:',
        '#EXTINF:-1,',
        '#PLAYLIST:',
        'file://',
        'file:///',
        '%',
        '%E0',
        '..',
        '../',
        '..\\',
        'C:\\',
        '\\\\',
        'http://',
        '"',
        ',',
        ' - ',
        '\r',
        '\n',
        '\uFEFF',
        '\0',
      ),
    );
    const text = fc.oneof(
      fc.string({ unit: 'grapheme' }),
      fc.array(pieces).map((parts) => parts.join('')),
    );
    const playlist = fc.constantFrom('/m/l.m3u', 'C:\\M\\l.m3u', '\\\\nas\\s\\l.m3u', '/l.m3u', 'l.m3u', '');
    fc.assert(
      fc.property(text, playlist, (input, at) => {
        const parsed = parseM3u(input, at);
        const { tracks } = tracksFromM3u(parsed, everyFileExists);
        for (const t of tracks) {
          expect(t.path).not.toBe('');
          expect(t.path).not.toMatch(/[\r\n]/);
          if (at !== '' && at !== 'l.m3u' && !isLiveStream(t)) expect(t.path).toMatch(/^(\/|[a-zA-Z]:\\|\\\\)/);
        }
      }),
    );
  });

  it('an export reads back as the same paths, names, artists and whole-second lengths', () => {
    const segment = fc.stringMatching(/^[^/\r\n\0]+$/).filter((s) => s !== '.' && s !== '..');
    const text = fc.string().map((s) => s.replace(/[\r\n]/g, ' ').trim());
    const entry = fc.record({
      under: fc.boolean(),
      segments: fc.array(segment, { minLength: 1, maxLength: 3 }),
      name: text.filter((s) => s !== ''),
      artist: text.filter((s) => s !== '' && s !== UNKNOWN_ARTIST && !s.includes(' - ') && !s.endsWith(' -')),
      duration: fc.integer({ min: 1, max: 100000 }),
    });
    fc.assert(
      fc.property(fc.array(entry, { maxLength: 8 }), (entries) => {
        const tracks = entries.map((e) =>
          track(`${e.under ? '/lib/lists' : '/other'}/${e.segments.join('/')}`, {
            name: e.name,
            artist: e.artist,
            duration: e.duration,
          }),
        );
        const { text: written } = exportM3u8(tracks, '/lib/lists/l.m3u8');
        const back = tracksFromM3u(parseM3u(written, '/lib/lists/l.m3u8'), everyFileExists).tracks;
        expect(back.map((t) => [t.path, t.name, t.artist, t.duration])).toEqual(
          tracks.map((t) => [t.path, t.name, t.artist, t.duration]),
        );
      }),
    );
  });
});
