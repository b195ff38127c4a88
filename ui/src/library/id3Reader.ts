// The page's own small ID3v2 reader, for dropped files whose bytes the page
// holds (tracks known by a path on disk are read by the host instead). It
// reads title, artist, album, the cover picture and the first unsynchronised
// lyrics from an ID3v2 tag at the start of an MP3 file, within the file's
// first 256 KiB. It never fails: every problem yields the defaults, or what
// was read before the problem.
import { UNKNOWN_ALBUM, UNKNOWN_ARTIST } from '../domain/track';
import { nameFromFileName } from './model';

/** What the reader found; the defaults stand where the file had nothing. */
export interface EmbeddedTags {
  title: string;
  artist: string;
  album: string;
  /** An in-page address of the last cover picture, when the tag holds one. */
  coverUrl?: string;
  /** The text of the first USLT frame, when the tag holds one. */
  lyrics?: string;
}

/** The reader never looks further into a file than this. */
export const ID3_READ_LIMIT = 262_144;

const HEADER_SIZE = 10;
const FRAME_HEADER_SIZE = 10;
const FRAME_ID = /^[A-Z0-9]{4}$/;

export interface Id3ReaderDeps {
  /** Makes an in-page address for a picture's bytes (the page never releases these). */
  makeObjectUrl?: (blob: Blob) => string;
  log?: (message: string, detail?: unknown) => void;
}

// ---- text ------------------------------------------------------------------------------

const decoders = new Map<string, TextDecoder | null>();

/** A decoder for the label, or null when this engine has none; made once per label. */
function decoderFor(label: string): TextDecoder | null {
  if (!decoders.has(label)) {
    let decoder: TextDecoder | null = null;
    try {
      decoder = new TextDecoder(label);
    } catch {
      decoder = null;
    }
    decoders.set(label, decoder);
  }
  return decoders.get(label) ?? null;
}

function decode(bytes: Uint8Array, label: string): string {
  const decoder = decoderFor(label) ?? decoderFor('utf-8');
  return decoder ? decoder.decode(bytes) : '';
}

/**
 * Decodes frame text by its ID3 encoding byte: 0 windows-1252, 1 UTF-16 by
 * its byte-order mark (little-endian without one), 2 UTF-16BE, 3 and anything
 * else UTF-8. A leading byte-order mark is never part of the text; the
 * decoders drop the one that matches their byte order.
 */
export function decodeId3Text(bytes: Uint8Array, encoding: number): string {
  switch (encoding) {
    case 0:
      return decode(bytes, 'windows-1252');
    case 1: {
      const bigEndian = bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff;
      return decode(bytes, bigEndian ? 'utf-16be' : 'utf-16le');
    }
    case 2:
      return decode(bytes, 'utf-16be');
    default:
      return decode(bytes, 'utf-8');
  }
}

export interface TerminatedString {
  text: string;
  /** Bytes consumed: the text's bytes and the terminator, counted also when it was missing. */
  length: number;
}

/**
 * Reads a string ended by a NUL from `start`: a two-byte NUL unit in the
 * UTF-16 encodings (1 and 2), a single zero byte otherwise. A string that
 * runs to the end still counts its terminator, so nothing is left after it.
 */
export function readTerminatedString(bytes: Uint8Array, start: number, encoding: number): TerminatedString {
  let end = start;
  let terminator: number;
  if (encoding === 1 || encoding === 2) {
    terminator = 2;
    while (end + 1 < bytes.length && !(bytes[end] === 0 && bytes[end + 1] === 0)) end += 2;
  } else {
    terminator = 1;
    while (end < bytes.length && bytes[end] !== 0) end += 1;
  }
  const body = start < end ? bytes.subarray(start, end) : new Uint8Array(0);
  return { text: decodeId3Text(body, encoding), length: end - start + terminator };
}

// ---- the tag ---------------------------------------------------------------------------

/** The result for a file without readable tags: its name by the name rule and the placeholders. */
export function defaultEmbeddedTags(fileName: string): EmbeddedTags {
  return { title: nameFromFileName(fileName), artist: UNKNOWN_ARTIST, album: UNKNOWN_ALBUM };
}

function syncsafe(bytes: Uint8Array, at: number): number {
  // The whole bytes are weighted, as the tag's writers of this format expect;
  // a set top bit is not masked away.
  return bytes[at] * 2 ** 21 + bytes[at + 1] * 2 ** 14 + bytes[at + 2] * 2 ** 7 + bytes[at + 3];
}

function bigEndian32(bytes: Uint8Array, at: number): number {
  return bytes[at] * 2 ** 24 + bytes[at + 1] * 2 ** 16 + bytes[at + 2] * 2 ** 8 + bytes[at + 3];
}

function frameText(body: Uint8Array): string {
  return decodeId3Text(body.subarray(1), body[0]).trim().replace(/\0/g, '');
}

/** An APIC frame's picture as a Blob of its MIME type, or null when it holds no picture bytes. */
function framePicture(body: Uint8Array): Blob | null {
  const encoding = body[0];
  const mime = readTerminatedString(body, 1, 0);
  // After the MIME type: one byte of picture type, then the description.
  let at = 1 + mime.length + 1;
  at += readTerminatedString(body, at, encoding).length;
  if (at >= body.length) return null;
  return new Blob([body.slice(at)], { type: mime.text });
}

/** A USLT frame's lyrics: encoding, three letters of language, a description, then the text. */
function frameLyrics(body: Uint8Array): string {
  const encoding = body[0];
  const at = 4 + readTerminatedString(body, 4, encoding).length;
  return decodeId3Text(body.subarray(Math.min(at, body.length)), encoding).replace(/\0/g, '');
}

/**
 * Reads the tags from the first bytes of a file (at most ID3_READ_LIMIT of
 * them are looked at). Only ".mp3" files are read; the tag's flags are not
 * examined, so an extended header or unsynchronisation ends the reading with
 * whatever came before.
 */
export function parseId3Tags(bytes: Uint8Array, fileName: string, deps: Id3ReaderDeps = {}): EmbeddedTags {
  const log = deps.log ?? defaultLog;
  const result = defaultEmbeddedTags(fileName);
  if (!fileName.toLowerCase().endsWith('.mp3')) return result;
  try {
    const data = bytes.length > ID3_READ_LIMIT ? bytes.subarray(0, ID3_READ_LIMIT) : bytes;
    if (data.length < HEADER_SIZE || data[0] !== 0x49 || data[1] !== 0x44 || data[2] !== 0x33) return result;
    const version = data[3];
    const end = Math.min(syncsafe(data, 6) + HEADER_SIZE, data.length);
    let position = HEADER_SIZE;
    while (position < end - FRAME_HEADER_SIZE) {
      const id = String.fromCharCode(data[position], data[position + 1], data[position + 2], data[position + 3]);
      // Padding or a layout this reader does not know ends the frames.
      if (!FRAME_ID.test(id)) break;
      const size = version === 4 ? syncsafe(data, position + 4) : bigEndian32(data, position + 4);
      // The frame must lie within the bytes read; the tag's own end is not the bound here.
      if (size === 0 || position + FRAME_HEADER_SIZE + size > data.length) break;
      const body = data.subarray(position + FRAME_HEADER_SIZE, position + FRAME_HEADER_SIZE + size);
      position += FRAME_HEADER_SIZE + size;
      if (id === 'TIT2') result.title = frameText(body);
      else if (id === 'TPE1') result.artist = frameText(body);
      else if (id === 'TALB') result.album = frameText(body);
      else if (id === 'APIC') {
        try {
          const picture = framePicture(body);
          // A later picture replaces an earlier one.
          if (picture) result.coverUrl = (deps.makeObjectUrl ?? defaultObjectUrl)(picture);
        } catch (error) {
          log('Error parsing cover art APIC frame', error);
        }
      } else if (id === 'USLT' && result.lyrics === undefined) {
        // Only the first lyrics frame counts, whatever its language and description.
        result.lyrics = frameLyrics(body);
      }
    }
  } catch (error) {
    log('Error parsing metadata:', error);
  }
  return result;
}

/** A dropped file: its bytes and, as File has it, its name. */
export type NamedBlob = Blob & { readonly name?: string };

/**
 * Reads a dropped file's tags. The name decides whether the file is read at
 * all (only ".mp3"); it is the file's own name unless one is given.
 */
export async function readEmbeddedTags(
  file: NamedBlob,
  fileName: string = file.name ?? '',
  deps: Id3ReaderDeps = {},
): Promise<EmbeddedTags> {
  if (!fileName.toLowerCase().endsWith('.mp3')) return defaultEmbeddedTags(fileName);
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.slice(0, ID3_READ_LIMIT).arrayBuffer());
  } catch (error) {
    (deps.log ?? defaultLog)('Error parsing metadata:', error);
    return defaultEmbeddedTags(fileName);
  }
  return parseId3Tags(bytes, fileName, deps);
}

function defaultObjectUrl(blob: Blob): string {
  return URL.createObjectURL(blob);
}

function defaultLog(message: string, detail?: unknown): void {
  console.warn(message, detail);
}
