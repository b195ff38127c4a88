// What a file says about its own start and end: lossy encoders put a few
// hundred to a few thousand samples of priming before the music (the encoder
// delay) and fill the last frame up with padding. Played back to back, those
// samples are heard as a short gap at every join. Many files state the exact
// figures: MP3 in the LAME tag of its Xing/Info frame, M4A in iTunes' gapless
// comment (iTunSMPB), Ogg in the granule position of its last page (and Opus
// in its pre-skip), FLAC in its stream info. This module reads them from the
// file's bytes, and cuts a decoded buffer down to the music alone.

/** A file's own account of its music, in samples per channel at its own rate. */
export interface GaplessInfo {
  /** The file's sample rate. */
  readonly rate: number;
  /** Samples the decoder gives before the music starts. */
  readonly delay: number;
  /** Samples of music. */
  readonly length: number;
}

/** MP3 decoders (the reference one and FFmpeg's) add 529 samples of their own delay. */
export const MP3_DECODER_DELAY = 529;

function ascii(bytes: Uint8Array, at: number, length: number): string {
  if (at < 0 || at + length > bytes.length) return '';
  return String.fromCharCode(...bytes.subarray(at, at + length));
}

function u32be(b: Uint8Array, at: number): number {
  return ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
}

function u32le(b: Uint8Array, at: number): number {
  return (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
}

/** The whole file's bytes; the readers look only at the headers and, for Ogg, the last page. */
export function readGaplessInfo(bytes: Uint8Array): GaplessInfo | null {
  if (ascii(bytes, 0, 4) === 'fLaC') return flacInfo(bytes);
  if (ascii(bytes, 0, 4) === 'OggS') return oggInfo(bytes);
  if (ascii(bytes, 4, 4) === 'ftyp') return mp4Info(bytes);
  if (ascii(bytes, 0, 4) === 'RIFF') return null;
  return mp3Info(bytes);
}

// ---- FLAC ----------------------------------------------------------------------------

function flacInfo(b: Uint8Array): GaplessInfo | null {
  // The first metadata block is STREAMINFO: 4 bytes of block header, then
  // 10 bytes of block and frame sizes, then rate (20 bits), channels (3),
  // bits (5) and the total samples (36).
  const s = 8;
  if (b.length < s + 18 || (b[4] & 0x7f) !== 0) return null;
  const rate = (b[s + 10] << 12) | (b[s + 11] << 4) | (b[s + 12] >> 4);
  const total = (b[s + 13] & 0x0f) * 2 ** 32 + u32be(b, s + 14);
  if (rate === 0 || total === 0) return null;
  return { rate, delay: 0, length: total };
}

// ---- Ogg ----------------------------------------------------------------------------------

function oggInfo(b: Uint8Array): GaplessInfo | null {
  // The first page holds the codec's identification header.
  const segments = b[26];
  const packet = 27 + segments;
  let rate: number;
  let delay = 0;
  if (ascii(b, packet, 7) === '\x01vorbis') {
    rate = u32le(b, packet + 12);
  } else if (ascii(b, packet, 8) === 'OpusHead') {
    // Opus always decodes at 48 kHz; the pre-skip is the encoder's priming.
    rate = 48000;
    delay = b[packet + 10] | (b[packet + 11] << 8);
  } else {
    return null;
  }
  // The last page's granule position is the count of samples up to the
  // stream's end (the encoder's padding is past it).
  for (let at = b.length - 27; at >= 0; at--) {
    if (b[at] !== 0x4f || ascii(b, at, 4) !== 'OggS') continue;
    const granule = u32le(b, at + 6) + u32le(b, at + 10) * 2 ** 32;
    if (granule <= delay || rate === 0) return null;
    return { rate, delay, length: granule - delay };
  }
  return null;
}

// ---- MP4 / M4A ------------------------------------------------------------------------

function mp4Info(b: Uint8Array): GaplessInfo | null {
  // iTunes' comment "iTunSMPB" holds, in hexadecimal: 0, the encoder delay,
  // the padding and the music's length, then figures of no use here. It
  // lives in the moov box's metadata as a freeform item whose data atom
  // follows its name.
  const name = findAscii(b, 'iTunSMPB');
  if (name < 0) return mp4EditList(b);
  const data = findAscii(b, 'data', name, name + 64);
  if (data < 0) return null;
  const size = u32be(b, data - 4);
  const text = ascii(b, data + 12, Math.max(0, Math.min(size - 16, 200)));
  const fields = text.trim().split(/\s+/);
  if (fields.length < 4) return null;
  const delay = parseInt(fields[1], 16);
  const length = parseInt(fields[3], 16);
  const rate = mp4AudioRate(b);
  if (!Number.isFinite(delay) || !Number.isFinite(length) || length <= 0 || rate === null) return null;
  return { rate, delay, length };
}

/**
 * Without iTunes' comment, the track's edit list says the same (FFmpeg and
 * most other encoders write it): its first entry plays the media from
 * `media_time` (the delay, in the media's time scale) for
 * `segment_duration` (in the movie's time scale).
 */
function mp4EditList(b: Uint8Array): GaplessInfo | null {
  const mvhd = findAscii(b, 'mvhd');
  const elst = findAscii(b, 'elst');
  const rate = mp4AudioRate(b);
  if (mvhd < 0 || elst < 0 || rate === null || elst + 24 > b.length) return null;
  const movieScale = u32be(b, mvhd + (b[mvhd + 4] === 1 ? 24 : 16));
  const v1 = b[elst + 4] === 1;
  if (u32be(b, elst + 8) < 1 || movieScale === 0) return null;
  const entry = elst + 12;
  const duration = v1 ? u32be(b, entry) * 2 ** 32 + u32be(b, entry + 4) : u32be(b, entry);
  const mediaTime = v1 ? u32be(b, entry + 12) : u32be(b, entry + 4);
  // -1 (all ones) marks an empty edit: no figures to use.
  if (mediaTime === 0xffffffff || duration === 0) return null;
  return { rate, delay: mediaTime, length: Math.round((duration * rate) / movieScale) };
}

/** The sample rate of the first audio sample entry ("mp4a"), or null. */
function mp4AudioRate(b: Uint8Array): number | null {
  const entry = findAscii(b, 'mp4a');
  // The sample entry: 6 reserved, data reference (2), version etc. (8),
  // channels (2), bits (2), 4 more, then the rate as 16.16 fixed point.
  const at = entry + 4 + 6 + 2 + 8 + 2 + 2 + 4;
  if (entry < 0 || at + 2 > b.length) return null;
  const rate = (b[at] << 8) | b[at + 1];
  return rate > 0 ? rate : null;
}

function findAscii(b: Uint8Array, text: string, from = 0, to = b.length): number {
  const first = text.charCodeAt(0);
  const end = Math.min(to, b.length - text.length);
  for (let i = from; i <= end; i++) {
    if (b[i] === first && ascii(b, i, text.length) === text) return i;
  }
  return -1;
}

// ---- MP3 ---------------------------------------------------------------------------------

const MP3_RATES: Record<number, readonly number[]> = {
  3: [44100, 48000, 32000], // MPEG 1
  2: [22050, 24000, 16000], // MPEG 2
  0: [11025, 12000, 8000], // MPEG 2.5
};

function mp3Info(b: Uint8Array): GaplessInfo | null {
  let at = 0;
  // An ID3v2 tag in front: 10 bytes of header, its size as four 7-bit bytes.
  if (ascii(b, 0, 3) === 'ID3' && b.length > 10) {
    at = 10 + ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
    if (b[5] & 0x10) at += 10;
  }
  // The first frame (a few stray bytes before it are allowed).
  const limit = Math.min(b.length - 4, at + 4096);
  while (at < limit && !(b[at] === 0xff && (b[at + 1] & 0xe0) === 0xe0)) at++;
  if (at >= limit) return null;
  const version = (b[at + 1] >> 3) & 3;
  const layer = (b[at + 1] >> 1) & 3;
  const rateIndex = (b[at + 2] >> 2) & 3;
  const mono = b[at + 3] >> 6 === 3;
  if (version === 1 || layer !== 1 || rateIndex === 3) return null;
  const rate = MP3_RATES[version][rateIndex];
  const mpeg1 = version === 3;
  // The Xing/Info tag sits after the side information.
  const side = mpeg1 ? (mono ? 17 : 32) : mono ? 9 : 17;
  const xing = at + 4 + side;
  const tag = ascii(b, xing, 4);
  if (tag !== 'Xing' && tag !== 'Info') return null;
  const flags = u32be(b, xing + 4);
  if (!(flags & 1)) return null;
  const frames = u32be(b, xing + 8);
  let lame = xing + 8;
  for (const bit of [1, 2, 4, 8]) if (flags & bit) lame += bit === 4 ? 100 : 4;
  // The LAME extension: 9 bytes of encoder name, then 12 bytes to the delay
  // and the padding (12 bits each).
  if (!/^(LAME|Lavc|Lavf)/.test(ascii(b, lame, 4))) return null;
  const d = lame + 21;
  const encoderDelay = (b[d] << 4) | (b[d + 1] >> 4);
  const padding = ((b[d + 1] & 0x0f) << 8) | b[d + 2];
  const perFrame = mpeg1 ? 1152 : 576;
  const length = frames * perFrame - encoderDelay - padding;
  if (length <= 0) return null;
  return { rate, delay: encoderDelay + MP3_DECODER_DELAY, length };
}

// ---- cutting the decoded sound ----------------------------------------------------------------

/** How far (in seconds) a decoded length may be from the stated one and still count as already cut. */
const SAME_LENGTH_S = 0.001;

/**
 * The part of a decoded buffer of `decoded` frames at `rate` that is music,
 * as [start, end) frame indices. A decoder that already dropped the delay
 * and padding gives the stated length: nothing is cut then. One that did not
 * gives more: the delay is dropped from the front and the rest past the
 * stated length from the end. Without figures, or with a shorter buffer than
 * stated, the whole buffer is kept.
 */
export function musicSpan(decoded: number, rate: number, info: GaplessInfo | null): [number, number] {
  if (!info) return [0, decoded];
  const scale = rate / info.rate;
  const length = Math.round(info.length * scale);
  if (Math.abs(decoded - length) <= SAME_LENGTH_S * rate || decoded < length) return [0, decoded];
  const start = Math.min(Math.round(info.delay * scale), decoded - length);
  return [start, start + length];
}
