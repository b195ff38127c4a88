import { Blob as NodeBlob } from 'node:buffer';
import fc from 'fast-check';
import { describe, expect, it, vi } from 'vitest';
import {
  decodeId3Text,
  ID3_READ_LIMIT,
  parseId3Tags,
  readEmbeddedTags,
  readTerminatedString,
  type NamedBlob,
} from './id3Reader';

const ascii = (text: string): number[] => Array.from(text, (c) => c.charCodeAt(0));
const utf16le = (text: string): number[] =>
  Array.from(text).flatMap((c) => [c.charCodeAt(0) & 0xff, c.charCodeAt(0) >> 8]);
const utf8 = (text: string): number[] => Array.from(new TextEncoder().encode(text));

/** A four-byte big-endian integer, as version 2.3 writes frame sizes. */
const plain32 = (n: number): number[] => [(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];
/** A four-byte syncsafe integer (seven bits a byte), as the tag header and version 2.4 frames use. */
const syncsafe32 = (n: number): number[] => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];

/** A frame: id, size (plain for 2.3, syncsafe for 2.4), two flag bytes, body. */
function frame(id: string, body: number[], version = 3): number[] {
  return [...ascii(id), ...(version === 4 ? syncsafe32(body.length) : plain32(body.length)), 0x00, 0x00, ...body];
}

/** A whole tag: "ID3", version, revision, flags, syncsafe size of everything after the header. */
function tag(version: number, frames: number[][], padding = 0): number[] {
  const content = [...frames.flat(), ...new Array<number>(padding).fill(0)];
  return [...ascii('ID3'), version, 0x00, 0x00, ...syncsafe32(content.length), ...content];
}

function read(bytes: number[] | Uint8Array, name = 'song.mp3', makeObjectUrl = (b: Blob) => `blob:${b.size}`) {
  const log = vi.fn();
  const result = parseId3Tags(bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes), name, {
    makeObjectUrl,
    log,
  });
  return { result, log };
}

describe('parseId3Tags', () => {
  it('reads title, artist and album of a version 2.3 tag', () => {
    const bytes = [
      ...ascii('ID3'), // file identifier
      0x03,
      0x00, // version 2.3, revision 0
      0x00, // header flags
      0x00,
      0x00,
      0x00,
      0x28, // tag size, syncsafe: 40 bytes of frames
      ...ascii('TIT2'), // frame id: title
      0x00,
      0x00,
      0x00,
      0x04, // frame size, plain: 4
      0x00,
      0x00, // frame flags
      0x00, // text encoding: windows-1252
      ...ascii('Caf'), // text
      ...ascii('TPE1'), // frame id: artist
      0x00,
      0x00,
      0x00,
      0x03, // frame size: 3
      0x00,
      0x00, // frame flags
      0x00, // text encoding: windows-1252
      0x42,
      0xe9, // "Bé" (0xE9 is é in windows-1252)
      ...ascii('TALB'), // frame id: album
      0x00,
      0x00,
      0x00,
      0x03, // frame size: 3
      0x00,
      0x00, // frame flags
      0x03, // text encoding: UTF-8
      ...ascii('LP'), // text
    ];
    expect(read(bytes).result).toEqual({ title: 'Caf', artist: 'Bé', album: 'LP' });
  });

  it.each([
    ['a file that is not an MP3, even with a tag', 'my_song-one.wav', tag(3, [frame('TIT2', [0, ...ascii('T')])])],
    [
      'an MP3 without "ID3" at the start',
      'my_song-one.mp3',
      [0xff, 0xfb, 0x90, 0x00, ...new Array<number>(20).fill(0)],
    ],
    ['an MP3 shorter than a tag header', 'my_song-one.mp3', ascii('ID3')],
    ['an empty MP3', 'my_song-one.mp3', []],
  ])('gives the default result for %s', (_label, name, bytes) => {
    expect(read(bytes, name).result).toEqual({
      title: 'my song one',
      artist: 'Unknown Artist',
      album: 'Unknown Album',
    });
  });

  it('compares the extension without regard to case', () => {
    expect(read(tag(3, [frame('TIT2', [0, ...ascii('Loud')])]), 'SONG.MP3').result.title).toBe('Loud');
  });

  it('reads version 2.3 frame sizes as plain integers and version 2.4 sizes as syncsafe', () => {
    const frames = [
      ...ascii('TIT2'), // frame id
      0x00,
      0x00,
      0x01,
      0x00, // size: 256 plain, 128 syncsafe
      0x00,
      0x00, // frame flags
      0x00, // text encoding: windows-1252
      ...ascii('A'.repeat(255)), // text
    ];
    const header = (version: number) => [
      ...ascii('ID3'), // file identifier
      version,
      0x00, // version, revision
      0x00, // header flags
      ...syncsafe32(frames.length), // tag size
    ];
    expect(read([...header(3), ...frames]).result.title).toBe('A'.repeat(255));
    // Read as syncsafe, the body ends after 127 letters; the next "frame" is made of letters
    // whose size reaches past the bytes, which ends the reading.
    expect(read([...header(4), ...frames]).result.title).toBe('A'.repeat(127));
  });

  it('reads a version 2.4 tag with syncsafe frame sizes', () => {
    const long = 'x'.repeat(200);
    const bytes = tag(4, [frame('TIT2', [3, ...utf8(long)], 4), frame('TPE1', [3, ...utf8('שלום')], 4)]);
    expect(read(bytes).result).toMatchObject({ title: long, artist: 'שלום' });
  });

  it('gives the default result for a tag with an extended header, which it does not skip', () => {
    const bytes = [
      ...ascii('ID3'), // file identifier
      0x03,
      0x00, // version 2.3
      0x40, // header flags: extended header present
      0x00,
      0x00,
      0x00,
      0x1b, // tag size: 27
      0x00,
      0x00,
      0x00,
      0x06, // extended header size: 6 (read where a frame id would be)
      0x00,
      0x00, // extended flags
      0x00,
      0x00,
      0x00,
      0x00, // padding size
      ...frame('TIT2', [0, ...ascii('Hidden')]), // a frame the reader never reaches
    ];
    expect(read(bytes).result).toEqual({ title: 'song', artist: 'Unknown Artist', album: 'Unknown Album' });
  });

  it.each([
    ['surrounding white space is trimmed', [0, ...ascii('  Hi\t ')], 'Hi'],
    ['a space before the final NUL stays (NULs go after trimming)', [0, ...ascii('Hi '), 0x00], 'Hi '],
    ['NULs inside the text are removed', [0, ...ascii('a'), 0x00, ...ascii('b')], 'ab'],
    ['an empty text is kept as empty', [0], ''],
    ['UTF-16 with its byte-order mark and NUL unit', [1, 0xff, 0xfe, ...utf16le('Tov'), 0x00, 0x00], 'Tov'],
  ])('title frame: %s', (_label, body, title) => {
    expect(read(tag(3, [frame('TIT2', body)])).result.title).toBe(title);
  });

  it('stops at padding and at a frame of size 0, keeping what came before', () => {
    const padded = tag(3, [frame('TIT2', [0, ...ascii('One')])], 64);
    expect(read(padded).result).toMatchObject({ title: 'One', artist: 'Unknown Artist' });
    const zero = tag(3, [
      frame('TIT2', [0, ...ascii('One')]),
      frame('TPE1', []),
      frame('TALB', [0, ...ascii('Never')]),
    ]);
    expect(read(zero).result).toMatchObject({ title: 'One', album: 'Unknown Album' });
  });

  it('bounds frames by the bytes read, not by the tag size', () => {
    const bytes = [
      ...ascii('ID3'), // file identifier
      0x03,
      0x00,
      0x00, // version 2.3, revision, flags
      0x00,
      0x00,
      0x00,
      0x0b, // tag size: 11, less than the frame below
      ...frame('TIT2', [0, ...ascii('Beyond the tag end')]), // starts inside the tag, ends after it
    ];
    expect(read(bytes).result.title).toBe('Beyond the tag end');
    // A frame whose body reaches past the bytes ends the reading.
    expect(read(bytes.slice(0, -1)).result.title).toBe('song');
  });

  it('reads nothing at or after a frame that does not fit in the first 256 KiB', () => {
    const picture = new Array<number>(ID3_READ_LIMIT).fill(0xaa);
    const bytes = tag(3, [
      frame('TIT2', [0, ...ascii('Before')]),
      frame('APIC', [0, ...ascii('image/jpeg'), 0x00, 0x03, 0x00, ...picture]),
      frame('TALB', [0, ...ascii('After')]),
    ]);
    const makeObjectUrl = vi.fn(() => 'blob:cover');
    const { result } = read(bytes, 'song.mp3', makeObjectUrl);
    expect(result).toEqual({ title: 'Before', artist: 'Unknown Artist', album: 'Unknown Album' });
    expect(makeObjectUrl).not.toHaveBeenCalled();
  });

  it('makes the cover from an APIC frame with a UTF-16 description', async () => {
    const apic = [
      0x01, // text encoding: UTF-16 with byte-order mark
      ...ascii('image/png'),
      0x00, // MIME type, single-byte, NUL-ended
      0x03, // picture type: front cover
      0xff,
      0xfe,
      ...utf16le('Front'),
      0x00,
      0x00, // description, UTF-16, NUL unit
      0x89,
      0x50,
      0x4e,
      0x47, // picture bytes
    ];
    const blobs: Blob[] = [];
    const { result } = read(tag(3, [frame('APIC', apic)]), 'song.mp3', (blob) => {
      blobs.push(blob);
      return 'blob:cover-1';
    });
    expect(result.coverUrl).toBe('blob:cover-1');
    expect(blobs[0].type).toBe('image/png');
    expect(new Uint8Array(await blobBytes(blobs[0]))).toEqual(Uint8Array.from([0x89, 0x50, 0x4e, 0x47]));
  });

  it('lets a later APIC frame replace an earlier one and skips one without picture bytes', () => {
    const picture = (mime: string, data: number[]) => [0x00, ...ascii(mime), 0x00, 0x03, 0x00, ...data];
    const urls: string[] = [];
    const make = (blob: Blob) => {
      urls.push(`${blob.type}:${blob.size}`);
      return `blob:${urls.length}`;
    };
    const { result } = read(
      tag(3, [
        frame('APIC', picture('image/jpeg', [1, 2])),
        frame('APIC', picture('', [3])),
        frame('APIC', picture('image/gif', [])),
      ]),
      'song.mp3',
      make,
    );
    // The second picture, with its empty MIME type, wins; the third has no bytes.
    expect(urls).toEqual(['image/jpeg:2', ':1']);
    expect(result.coverUrl).toBe('blob:2');
  });

  it('logs a failing cover frame and goes on with the next frame', () => {
    const { result, log } = read(
      tag(3, [frame('APIC', [0, ...ascii('image/png'), 0, 3, 0, 1, 2, 3]), frame('TALB', [0, ...ascii('Still read')])]),
      'song.mp3',
      () => {
        throw new Error('no addresses');
      },
    );
    expect(log).toHaveBeenCalledWith('Error parsing cover art APIC frame', expect.any(Error));
    expect(result).toMatchObject({ album: 'Still read' });
    expect(result.coverUrl).toBeUndefined();
  });

  it('reads the text of the first USLT frame only', () => {
    const first = [
      0x01, // text encoding: UTF-16 with byte-order mark
      ...ascii('heb'), // language
      0xff,
      0xfe,
      ...utf16le('desc'),
      0x00,
      0x00, // content descriptor, NUL unit
      0xff,
      0xfe,
      ...utf16le('Line one\nLine two'), // the lyrics, with their own byte-order mark
    ];
    const second = [0x00, ...ascii('eng'), 0x00, ...ascii('Other')];
    expect(read(tag(3, [frame('USLT', first), frame('USLT', second)])).result.lyrics).toBe('Line one\nLine two');
    expect(read(tag(3, [frame('USLT', second)])).result.lyrics).toBe('Other');
    expect(read(tag(3, [frame('TIT2', [0, ...ascii('x')])])).result.lyrics).toBeUndefined();
  });

  it('never throws and always gives texts, whatever the bytes', () => {
    const frameArb = fc
      .tuple(
        fc.constantFrom('TIT2', 'TPE1', 'TALB', 'APIC', 'USLT', 'TXXX', 'ab\u00001'),
        fc.uint8Array({ maxLength: 40 }),
        fc.option(fc.integer({ min: 0, max: 0xffffffff }), { nil: undefined }),
      )
      .map(([id, body, size]) => [
        ...ascii(id),
        ...(size === undefined ? plain32(body.length) : plain32(size)),
        0,
        0,
        ...body,
      ]);
    const byte = fc.integer({ min: 0, max: 255 });
    const tagArb = fc
      .tuple(
        fc.constantFrom(2, 3, 4, 200),
        fc.array(byte, { minLength: 4, maxLength: 4 }),
        fc.array(frameArb, { maxLength: 6 }),
      )
      .map(([version, size, frames]) => Uint8Array.from([...ascii('ID3'), version, 0, 0, ...size, ...frames.flat()]));
    fc.assert(
      fc.property(
        fc.oneof(fc.uint8Array({ maxLength: 200 }), tagArb),
        fc.constantFrom('a.mp3', 'a.MP3', 'a.wav'),
        (bytes, name) => {
          const { result } = read(bytes, name);
          expect(typeof result.title).toBe('string');
          expect(typeof result.artist).toBe('string');
          expect(typeof result.album).toBe('string');
        },
      ),
      { numRuns: 2000 },
    );
  });
});

/** The bytes of a Blob made by the reader (jsdom's Blob has no arrayBuffer). */
function blobBytes(blob: Blob): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

describe('decodeId3Text', () => {
  it.each([
    ['0: windows-1252', 0, [0x43, 0x61, 0x66, 0xe9], 'Café'],
    ['1: UTF-16 little-endian by its mark', 1, [0xff, 0xfe, 0x41, 0x00, 0xe9, 0x05], 'A\u05e9'],
    ['1: UTF-16 big-endian by its mark', 1, [0xfe, 0xff, 0x00, 0x41, 0x05, 0xe9], 'A\u05e9'],
    ['1: UTF-16 without a mark is little-endian', 1, [0x41, 0x00, 0x42, 0x00], 'AB'],
    ['2: UTF-16BE', 2, [0x00, 0x41, 0x05, 0xe9], 'A\u05e9'],
    ['2: UTF-16BE drops a leading mark', 2, [0xfe, 0xff, 0x00, 0x41], 'A'],
    ['3: UTF-8', 3, utf8('שלום'), 'שלום'],
    ['3: UTF-8 drops a leading mark', 3, [0xef, 0xbb, 0xbf, ...utf8('Hi')], 'Hi'],
    ['an unknown encoding reads as UTF-8', 9, utf8('é'), 'é'],
    ['empty bytes', 1, [], ''],
  ])('%s', (_label, encoding, bytes, text) => {
    expect(decodeId3Text(Uint8Array.from(bytes), encoding)).toBe(text);
  });
});

describe('readTerminatedString', () => {
  it.each([
    ['single-byte text and its NUL', [0x61, 0x62, 0x00, 0x63], 0, 0, 'ab', 3],
    ['single-byte text from an offset', [0x61, 0x62, 0x00, 0x63], 3, 3, 'c', 2],
    ['single-byte text running to the end counts the missing NUL', [0x61, 0x62], 0, 0, 'ab', 3],
    ['a start at the end', [0x61], 1, 0, '', 1],
    ['UTF-16 text and its NUL unit', [0x61, 0x00, 0x00, 0x00, 0x62, 0x00], 0, 1, 'a', 4],
    [
      'UTF-16 zero bytes that straddle two units are no terminator',
      [0x41, 0x00, 0x00, 0x42, 0x00, 0x00],
      0,
      2,
      '\u4100B',
      6,
    ],
    ['UTF-16 text with an odd last byte stops before it', [0x00, 0x61, 0x62], 0, 2, 'a', 4],
    ['UTF-16 text running to the end counts the missing unit', [0x00, 0x61], 0, 2, 'a', 4],
  ])('%s', (_label, bytes, start, encoding, text, length) => {
    expect(readTerminatedString(Uint8Array.from(bytes), start, encoding)).toEqual({ text, length });
  });
});

describe('readEmbeddedTags', () => {
  /** A dropped file over Node's Blob, which can hand out its bytes (jsdom's cannot). */
  function droppedFile(name: string, bytes: number[]) {
    const blob = new NodeBlob([Uint8Array.from(bytes)]);
    const slice = vi.fn((start?: number, end?: number) => blob.slice(start, end));
    return { file: { name, size: blob.size, slice } as unknown as NamedBlob, slice };
  }

  it('reads the first 256 KiB of a dropped MP3', async () => {
    const { file, slice } = droppedFile('x.mp3', tag(3, [frame('TIT2', [0, ...ascii('Dropped')])]));
    await expect(readEmbeddedTags(file, undefined, { log: vi.fn() })).resolves.toMatchObject({ title: 'Dropped' });
    expect(slice).toHaveBeenCalledWith(0, ID3_READ_LIMIT);
  });

  it('does not read a file of another format', async () => {
    const { file, slice } = droppedFile('take-2.wav', tag(3, [frame('TIT2', [0, ...ascii('No')])]));
    await expect(readEmbeddedTags(file)).resolves.toEqual({
      title: 'take 2',
      artist: 'Unknown Artist',
      album: 'Unknown Album',
    });
    expect(slice).not.toHaveBeenCalled();
  });

  it('gives the default result and logs when the bytes cannot be read', async () => {
    const file = {
      name: 'broken.mp3',
      slice: () => ({ arrayBuffer: () => Promise.reject(new Error('gone')) }),
    } as unknown as NamedBlob;
    const log = vi.fn();
    await expect(readEmbeddedTags(file, undefined, { log })).resolves.toEqual({
      title: 'broken',
      artist: 'Unknown Artist',
      album: 'Unknown Album',
    });
    expect(log).toHaveBeenCalledWith('Error parsing metadata:', expect.any(Error));
  });
});
