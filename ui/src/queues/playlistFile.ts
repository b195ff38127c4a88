// Playlist files: one queue as JSON with two-space indentation, written and
// read through the host's dialogs and text-file commands. This module holds
// the format only — building the text, suggesting the file name and turning a
// file's text into tracks — so the panel wires dialogs and commands around it.
import { isStreamAddress, UNKNOWN_ALBUM, UNKNOWN_ARTIST, type Track } from '../domain/track';
import { pair, type Lang } from '../kit/strings';
import { fullDecimal } from '../kit/fullDecimal';
import { defaultQueueName, type Queue } from './queueOps';
import { isRecord } from '../kit/isRecord';

/** The one dialog filter, for saving and for opening. */
export const PLAYLIST_FILTER = { name: 'JSON Playlist', extensions: ['json'] } as const;

export const UNKNOWN_TRACK = 'Unknown Track';

/** Log prefixes; the error follows them. */
export const EXPORT_LOG_PREFIX = 'Failed to export playlist:';
export const IMPORT_LOG_PREFIX = 'Failed to import playlist:';

export type PlaylistMessage = 'exported' | 'exportFailed' | 'imported' | 'importFailed' | 'invalidFormat';

const MESSAGES: Readonly<Record<PlaylistMessage, readonly [he: string, en: string]>> = {
  exported: ['רשימת ההשמעה יוצאה בהצלחה!', 'Playlist exported successfully!'],
  exportFailed: ['ייצוא רשימת ההשמעה נכשל.', 'Failed to export playlist.'],
  imported: ['רשימת ההשמעה יובאה בהצלחה!', 'Playlist imported successfully!'],
  importFailed: ['ייבוא רשימת ההשמעה נכשל.', 'Failed to import playlist.'],
  invalidFormat: ['קובץ לא תקין.', 'Invalid playlist file format.'],
};

/** A message for the page's alert, in the interface language. */
export function playlistMessage(lang: Lang, message: PlaylistMessage): string {
  const [he, en] = MESSAGES[message];
  return pair(lang, he, en);
}

// ---- export ------------------------------------------------------------------------

/** One track of the file, fields in this order; a field the track lacks is left out. */
export interface PlaylistTrack {
  name?: string;
  artist?: string;
  album?: string;
  duration?: number;
  size?: number;
  path?: string;
  /** Read on import when a file carries one; never written. */
  id?: string;
}

export interface PlaylistFile {
  name: string;
  tracks: PlaylistTrack[];
}

// Characters no file name may hold on the desktop systems we serve: path
// separators would point the dialog into another folder, and Windows refuses
// the rest.
const UNSAFE_NAME_CHARS = /[<>:"/\\|?*\u0000-\u001f]/g;

/**
 * The save dialog's suggested name: the queue's name and ".json", or
 * "playlist_" with the queue's number when the name is empty. Characters that
 * cannot stand in a file name become "_".
 */
export function suggestedPlaylistFileName(queue: Pick<Queue, 'id' | 'name'>): string {
  const base = queue.name !== '' ? queue.name : `playlist_${queue.id + 1}`;
  return `${base.replace(UNSAFE_NAME_CHARS, '_')}.json`;
}

function present<T>(value: T | null | undefined): value is T {
  return value !== undefined && value !== null && (typeof value !== 'number' || Number.isFinite(value));
}

function fileTrackOf(track: Track): PlaylistTrack {
  const out: PlaylistTrack = {};
  if (present(track.name)) out.name = track.name;
  if (present(track.artist)) out.artist = track.artist;
  if (present(track.album)) out.album = track.album;
  if (present(track.duration)) out.duration = track.duration;
  if (present(track.size)) out.size = track.size;
  if (present(track.path)) out.path = track.path;
  return out;
}

/** The file's object for a queue; an empty queue name is written as the default name. */
export function playlistOfQueue(queue: Pick<Queue, 'id' | 'name' | 'tracks'>): PlaylistFile {
  return {
    name: queue.name !== '' ? queue.name : defaultQueueName(queue.id),
    tracks: queue.tracks.map(fileTrackOf),
  };
}

/** The file's text: the queue as JSON with two-space indentation. */
export function serializePlaylist(queue: Pick<Queue, 'id' | 'name' | 'tracks'>): string {
  return JSON.stringify(playlistOfQueue(queue), null, 2);
}

// ---- import ------------------------------------------------------------------------

export type PlaylistParseResult =
  | {
      readonly ok: true;
      /** The playlist's name when the file gives a non-empty one; the queue is renamed to it. */
      readonly name: string | null;
      /** The new entries of the active queue, replacing the old ones. */
      readonly tracks: Track[];
    }
  | {
      readonly ok: false;
      /** `invalidFormat` when there is no `tracks` array; `importFailed` when the text or an entry cannot be read. */
      readonly message: 'invalidFormat' | 'importFailed';
      /** For the log line after IMPORT_LOG_PREFIX (absent for the invalid format, which is not logged). */
      readonly error?: string;
    };

export interface ImportOptions {
  /** Milliseconds since 1970, for the ids of entries that carry none. */
  now?: number;
  random?: () => number;
}

/** An id for an entry read from a file without one; p is its position in the file. */
export function importedTrackId(now: number, position: number, random: () => number): string {
  return `imported-${now}-${position}-${fullDecimal(random())}`;
}

class UnreadableEntry extends Error {}

/** A text field: missing, null or empty gives the fallback; any other non-text makes the entry unreadable. */
function textField(entry: Record<string, unknown>, field: string, where: string, fallback: string): string {
  const value = entry[field];
  if (value === undefined || value === null || value === '') return fallback;
  if (typeof value !== 'string') throw new UnreadableEntry(`${where}: "${field}" is not text`);
  return value;
}

/** A length or size: missing or null gives 0; anything but a finite number of 0 or more makes the entry unreadable. */
function amountField(entry: Record<string, unknown>, field: string, where: string): number {
  const value = entry[field];
  if (value === undefined || value === null) return 0;
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) {
    throw new UnreadableEntry(`${where}: "${field}" is not a number of 0 or more`);
  }
  return value;
}

function trackOfEntry(entry: unknown, position: number, now: number, random: () => number): Track {
  const where = `track ${position}`;
  if (!isRecord(entry)) throw new UnreadableEntry(`${where} is not an object`);
  const id = textField(entry, 'id', where, '');
  const path = textField(entry, 'path', where, '');
  return {
    // A stream is known by its address, as everywhere in the page, so it plays as a live stream.
    id: isStreamAddress(path) ? path : id !== '' ? id : importedTrackId(now, position, random),
    name: textField(entry, 'name', where, UNKNOWN_TRACK),
    artist: textField(entry, 'artist', where, UNKNOWN_ARTIST),
    album: textField(entry, 'album', where, UNKNOWN_ALBUM),
    duration: amountField(entry, 'duration', where),
    size: amountField(entry, 'size', where),
    path,
    coverUrl: null,
    lyrics: null,
    // The file names the tags already, so they are not read again when the entry plays.
    metadataLoaded: true,
  };
}

/**
 * Reads a playlist file's text. Nothing is changed here; the caller applies
 * a successful result (rename when `name` is set, then replace the entries)
 * and shows the message of a failed one, so a file that cannot be read leaves
 * the queue as it was. Never throws.
 */
export function parsePlaylist(text: string, options: ImportOptions = {}): PlaylistParseResult {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { ok: false, message: 'importFailed', error: String(error) };
  }
  if (!isRecord(parsed) || !Array.isArray(parsed.tracks)) return { ok: false, message: 'invalidFormat' };
  const now = options.now ?? Date.now();
  const random = options.random ?? Math.random;
  try {
    const name = textField(parsed, 'name', 'the playlist', '');
    const tracks = parsed.tracks.map((entry, position) => trackOfEntry(entry, position, now, random));
    return { ok: true, name: name !== '' ? name : null, tracks };
  } catch (error) {
    // Only UnreadableEntry is expected here; anything else still means the file cannot be imported.
    return { ok: false, message: 'importFailed', error: error instanceof Error ? error.message : String(error) };
  }
}
