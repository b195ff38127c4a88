// Playlist files: one queue as JSON with two-space indentation, written and
// read through the host's dialogs and text-file commands. This module holds
// the format only — building the text, suggesting the file name and turning a
// file's text into tracks — so the panel wires dialogs and commands around it.
import { isLiveStream, isStreamAddress, UNKNOWN_ALBUM, UNKNOWN_ARTIST, type Track } from '../domain/track';
import { pair, pit, type Lang } from '../kit/strings';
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

/**
 * Why the file, or one of its entries, could not be read. Entries are
 * numbered from 1, as a person counts them in the file.
 */
export type PlaylistFault =
  | { readonly kind: 'notJson' }
  | { readonly kind: 'noTrackList' }
  | { readonly kind: 'notObject'; readonly entry: number }
  | { readonly kind: 'notText'; readonly entry: number; readonly field: string }
  | { readonly kind: 'notAmount'; readonly entry: number; readonly field: string }
  /** The playlist's own name is not text: it is passed over and the queue keeps its name. */
  | { readonly kind: 'name' };

/** The text of a fault, in the interface language. */
export function faultText(lang: Lang, fault: PlaylistFault): string {
  switch (fault.kind) {
    case 'notJson':
      return pit(lang, 'faultNotJson');
    case 'noTrackList':
      return pit(lang, 'faultNoTrackList');
    case 'notObject':
      return pit(lang, 'faultNotObject', { entry: fault.entry });
    case 'notText':
      return pit(lang, 'faultNotText', { entry: fault.entry, field: fault.field });
    case 'notAmount':
      return pit(lang, 'faultNotAmount', { entry: fault.entry, field: fault.field });
    case 'name':
      return pit(lang, 'faultName');
  }
}

export type PlaylistParseResult =
  | {
      readonly ok: true;
      /** The playlist's name when the file gives a non-empty one; the queue is renamed to it. */
      readonly name: string | null;
      /** The new entries of the active queue, replacing the old ones. */
      readonly tracks: Track[];
      /** What was passed over: entries that could not be read (left out) and a playlist name that is not text. */
      readonly faults: PlaylistFault[];
    }
  | {
      readonly ok: false;
      /** `invalidFormat` when there is no `tracks` list; `importFailed` when the text or every entry cannot be read. */
      readonly message: 'invalidFormat' | 'importFailed';
      /** Why, for the user. */
      readonly faults: PlaylistFault[];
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

class UnreadableEntry extends Error {
  constructor(readonly fault: PlaylistFault) {
    super(faultText('en', fault));
  }
}

/** A text field: missing, null or empty gives the fallback; any other non-text makes the entry unreadable. */
function textField(entry: Record<string, unknown>, field: string, number: number, fallback: string): string {
  const value = entry[field];
  if (value === undefined || value === null || value === '') return fallback;
  if (typeof value !== 'string') throw new UnreadableEntry({ kind: 'notText', entry: number, field });
  return value;
}

/** A length or size: missing or null gives 0; anything but a finite number of 0 or more makes the entry unreadable. */
function amountField(entry: Record<string, unknown>, field: string, number: number): number {
  const value = entry[field];
  if (value === undefined || value === null) return 0;
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) {
    throw new UnreadableEntry({ kind: 'notAmount', entry: number, field });
  }
  return value;
}

function trackOfEntry(entry: unknown, position: number, now: number, random: () => number): Track {
  const number = position + 1;
  if (!isRecord(entry)) throw new UnreadableEntry({ kind: 'notObject', entry: number });
  const id = textField(entry, 'id', number, '');
  const path = textField(entry, 'path', number, '');
  return {
    // A stream is known by its address, as everywhere in the page, so it plays as a live stream.
    id: isStreamAddress(path) ? path : id !== '' ? id : importedTrackId(now, position, random),
    name: textField(entry, 'name', number, UNKNOWN_TRACK),
    artist: textField(entry, 'artist', number, UNKNOWN_ARTIST),
    album: textField(entry, 'album', number, UNKNOWN_ALBUM),
    duration: amountField(entry, 'duration', number),
    size: amountField(entry, 'size', number),
    path,
    coverUrl: null,
    lyrics: null,
    // The file holds names but no covers or lyrics: the tags are read when
    // the entries are added (and, failing that, when an entry plays). A
    // stream has none to read.
    metadataLoaded: isStreamAddress(path),
  };
}

/**
 * Reads a playlist file's text. Nothing is changed here; the caller applies
 * a successful result (rename when `name` is set, then replace the entries)
 * and shows the message of a failed one, so a file that cannot be read leaves
 * the queue as it was. An entry that cannot be read is left out and named in
 * `faults`; only a file with no entry that can be read fails. Never throws.
 */
export function parsePlaylist(text: string, options: ImportOptions = {}): PlaylistParseResult {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { ok: false, message: 'importFailed', faults: [{ kind: 'notJson' }], error: String(error) };
  }
  if (!isRecord(parsed) || !Array.isArray(parsed.tracks)) {
    return { ok: false, message: 'invalidFormat', faults: [{ kind: 'noTrackList' }] };
  }
  const now = options.now ?? Date.now();
  const random = options.random ?? Math.random;
  const faults: PlaylistFault[] = [];
  const tracks: Track[] = [];
  parsed.tracks.forEach((entry: unknown, position: number) => {
    try {
      tracks.push(trackOfEntry(entry, position, now, random));
    } catch (error) {
      if (!(error instanceof UnreadableEntry)) throw error;
      faults.push(error.fault);
    }
  });
  if (tracks.length === 0 && faults.length > 0) {
    return { ok: false, message: 'importFailed', faults, error: faults.map((f) => faultText('en', f)).join('; ') };
  }
  const name = parsed.name;
  const named = typeof name === 'string' && name !== '';
  if (name !== undefined && name !== null && typeof name !== 'string') faults.unshift({ kind: 'name' });
  return { ok: true, name: named ? name : null, tracks, faults };
}

/** Faults named one a line, at most `max` of them, then how many more there are. */
export function faultLines(lang: Lang, faults: readonly PlaylistFault[], max = 3): string[] {
  const lines = faults.slice(0, max).map((fault) => faultText(lang, fault));
  if (faults.length > max) lines.push(pit(lang, 'moreFaults', { count: faults.length - max }));
  return lines;
}

/** Whether a path names a local file as a path on its own, not relative to some folder. */
function isAbsolutePath(path: string): boolean {
  return path.startsWith('/') || /^[a-z]:[\\/]/i.test(path) || path.startsWith('\\\\');
}

/**
 * The entries with their paths made absolute where the file gave them
 * relative to the playlist's folder (as an M3U playlist's are read).
 * `resolve` joins such a path to the folder of the playlist file.
 */
export function locateEntries(tracks: readonly Track[], resolve: (relative: string) => string): Track[] {
  return tracks.map((track) => {
    if (track.path === '' || isLiveStream({ id: track.path }) || isAbsolutePath(track.path)) return track;
    const path = resolve(track.path);
    return path === track.path ? track : { ...track, path };
  });
}

/** The local file paths of the entries that name one, for the caller to check. */
export function filePathsToCheck(tracks: readonly Track[]): string[] {
  return tracks.filter((track) => track.path !== '' && !isLiveStream({ id: track.path })).map((track) => track.path);
}

/**
 * The entries with those that cannot be played marked `unavailable`: no path
 * at all, or a file path that `exists` denies. Streams are not judged.
 */
export function markUnavailable(tracks: readonly Track[], exists: (path: string) => boolean): Track[] {
  return tracks.map((track) => {
    if (track.path === '') return { ...track, unavailable: true };
    if (isLiveStream({ id: track.path }) || exists(track.path)) return track;
    return { ...track, unavailable: true };
  });
}
