import { describe, expect, it } from 'vitest';
import { MP3_DECODER_DELAY, musicSpan, readGaplessInfo, type GaplessInfo } from './trim';

const text = (s: string) => [...s].map((c) => c.charCodeAt(0));
const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const le32 = (n: number) => [n & 255, (n >>> 8) & 255, (n >>> 16) & 255, (n >>> 24) & 255];
const zeros = (n: number) => new Array<number>(n).fill(0);

/** An MP3 start: an ID3v2 tag of 20 bytes, then an MPEG-1 stereo frame header with an Info tag and LAME's figures. */
function mp3(frames: number, delay: number, padding: number): Uint8Array {
  const id3 = [...text('ID3'), 4, 0, 0, 0, 0, 0, 10, ...zeros(10)];
  const header = [0xff, 0xfb, 0x90, 0x00]; // MPEG-1 layer III, 128 kb/s, 44.1 kHz, stereo
  const side = zeros(32);
  const info = [...text('Info'), ...be32(1), ...be32(frames)]; // only the frame count
  const lame = [...text('LAME3.100'), ...zeros(12), delay >> 4, ((delay & 15) << 4) | (padding >> 8), padding & 255];
  return new Uint8Array([...id3, ...header, ...side, ...info, ...lame, ...zeros(64)]);
}

/** A FLAC start: the marker and a STREAMINFO block with the rate and the total samples. */
function flac(rate: number, total: number): Uint8Array {
  const info = [
    ...zeros(10),
    rate >> 12,
    (rate >> 4) & 255,
    ((rate & 15) << 4) | 0x02,
    0xf0 | 0,
    ...be32(total),
    ...zeros(16),
  ];
  return new Uint8Array([...text('fLaC'), 0x80, 0, 0, 34, ...info]);
}

function oggPage(granule: number, packet: number[]): number[] {
  return [...text('OggS'), 0, 0, ...le32(granule), ...le32(0), ...zeros(12), 1, packet.length, ...packet];
}

/** An Ogg Opus stream: the head page with the pre-skip, a middle page, the last page with the final granule. */
function opus(preSkip: number, lastGranule: number): Uint8Array {
  const head = [...text('OpusHead'), 1, 2, preSkip & 255, preSkip >> 8, ...le32(48000), 0, 0, 0];
  return new Uint8Array([...oggPage(0, head), ...oggPage(960, zeros(20)), ...oggPage(lastGranule, zeros(20))]);
}

/** An M4A with iTunes' gapless comment and a 44.1 kHz "mp4a" sample entry. */
function m4a(smpb: string): Uint8Array {
  const entry = [...text('mp4a'), ...zeros(6), 0, 1, ...zeros(8), 0, 2, 0, 16, ...zeros(4), 0xac, 0x44, 0, 0];
  const value = text(smpb);
  const data = [...be32(16 + value.length), ...text('data'), ...be32(1), ...be32(0), ...value];
  return new Uint8Array([
    ...be32(16),
    ...text('ftypM4A '),
    ...zeros(4),
    ...entry,
    ...text('name'),
    ...text('iTunSMPB'),
    ...data,
  ]);
}

describe('a file’s account of its music', () => {
  it.each<[string, Uint8Array, GaplessInfo | null]>([
    [
      'MP3: LAME’s delay plus the decoder’s, and frames less delay and padding',
      mp3(100, 576, 1000),
      { rate: 44100, delay: 576 + MP3_DECODER_DELAY, length: 100 * 1152 - 576 - 1000 },
    ],
    ['FLAC: the stream info’s total', flac(96000, 123457), { rate: 96000, delay: 0, length: 123457 }],
    ['Opus: the last granule less the pre-skip', opus(312, 48312), { rate: 48000, delay: 312, length: 48000 }],
    [
      'M4A: iTunes’ comment',
      m4a(' 00000000 00000840 0000026C 000000000000AC44 00000000'),
      { rate: 44100, delay: 0x840, length: 0xac44 },
    ],
    ['WAV says nothing: its length is exact', new Uint8Array([...text('RIFF'), ...zeros(40)]), null],
    ['an MP3 without an Info tag says nothing', new Uint8Array([0xff, 0xfb, 0x90, 0x00, ...zeros(200)]), null],
  ])('%s', (_case, bytes, expected) => {
    expect(readGaplessInfo(bytes)).toEqual(expected);
  });
});

describe('the music in a decoded buffer', () => {
  const info: GaplessInfo = { rate: 44100, delay: 1105, length: 44100 };
  it.each<[string, number, number, GaplessInfo | null, [number, number]]>([
    ['a decoder that kept delay and padding: both cut', 47000, 44100, info, [1105, 1105 + 44100]],
    ['one that already cut them: kept whole', 44100, 44100, info, [0, 44100]],
    ['at another rate the figures scale', 51000, 48000, info, [1203, 1203 + 48000]],
    ['with less padding than the delay: the delay cut as far as it can be', 44500, 44100, info, [400, 44500]],
    ['a shorter buffer than stated: kept whole', 40000, 44100, info, [0, 40000]],
    ['no figures: kept whole', 47000, 44100, null, [0, 47000]],
  ])('%s', (_case, decoded, rate, given, span) => {
    expect(musicSpan(decoded, rate, given)).toEqual(span);
  });
});
