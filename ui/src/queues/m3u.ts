// M3U and M3U8 playlists, the plain-text lists that every other player reads
// and writes. Pure functions: the caller reads and writes the files through
// the host and tells the import which files exist.
//
// Export writes extended M3U8 (UTF-8, "#EXTM3U", one "#EXTINF:seconds,Artist -
// Title" line before each location), with locations relative to the
// playlist's folder where the file lies under it, so a music folder that
// carries its playlists can be moved or shared as a whole.
//
// Import reads plain and extended M3U: comments and blank lines are skipped,
// relative locations are resolved against the playlist's folder, `file://`
// addresses become paths and `http(s)` addresses become live-stream tracks.
// Both '/' and '\' paths are understood, since playlists move between Linux
// and Windows.

import { isStreamAddress, UNKNOWN_ALBUM, UNKNOWN_ARTIST, type Track } from '../domain/track';
import { nameFromFileName } from '../library/model';

/** Dialog filter for M3U playlists, in the host's dialog-filter form. */
export const M3U_FILTER = { name: 'M3U Playlist', extensions: ['m3u8', 'm3u'] } as const;

/** One location line of a playlist, with what its "#EXTINF" line said about it. */
export interface M3uEntry {
  kind: 'file' | 'stream';
  /** The absolute path of a file entry, or the address of a stream. */
  location: string;
  /** Seconds; 0 when the playlist did not say. */
  duration: number;
  /** From "#EXTINF:…,Artist - Title"; empty when the playlist did not say. */
  artist: string;
  title: string;
}

export interface ParsedM3u {
  /** The playlist's own name ("#PLAYLIST:"), when it has one. */
  name?: string;
  entries: M3uEntry[];
  /** Location lines that name nothing this player can open (another scheme, a broken address). */
  unsupported: string[];
}

export interface M3uImport {
  name?: string;
  tracks: Track[];
  /** Files named by the playlist that do not exist; left out of `tracks`. */
  missing: string[];
  unsupported: string[];
}

/** Why a track was left out of an exported playlist, counted by kind. */
export interface M3uLeftOut {
  /**
   * Tracks that are not files on disk the player knows the place of: files
   * dropped into the window, known only by their content.
   */
  notOnDisk: number;
  /** Files whose path no playlist line can hold (a line break in it, or no address that reads back as it). */
  inexpressible: number;
}

export interface M3uExport {
  text: string;
  leftOut: M3uLeftOut;
}

const STREAM_RE = /^https?:\/\//i;
const SCHEME_RE = /^[a-z][a-z0-9+.-]*:\/\//i;
const DRIVE_RE = /^[a-z]:[\\/]/i;

export { isLiveStream } from '../domain/track';

// ---- paths -------------------------------------------------------------------------------

function isWindowsPath(path: string): boolean {
  return DRIVE_RE.test(path) || path.startsWith('\\\\');
}

function isAbsolute(path: string): boolean {
  return path.startsWith('/') || isWindowsPath(path);
}

/**
 * The folder that holds the playlist file, without a trailing separator
 * except for a root itself ("/" or a drive such as "C:\").
 */
function folderOf(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return '';
  const isRoot = cut === 0 || (cut === 2 && DRIVE_RE.test(path));
  return path.slice(0, isRoot ? cut + 1 : cut);
}

function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.slice(cut + 1);
}

/**
 * Joins relative locations to the playlist's folder and folds "." and ".."
 * segments, never climbing above the folder's root. The results use the
 * folder's separator style. The folder is taken apart once, for every line
 * of a long playlist.
 */
function relativeResolver(folder: string): (relative: string) => string {
  const windows = isWindowsPath(folder);
  const sep = windows ? '\\' : '/';
  // A Windows path keeps its drive ("C:") or UNC head ("\\server\share") as
  // the root that ".." cannot leave.
  let root: string;
  let rest: string;
  if (folder.startsWith('\\\\')) {
    const parts = folder.slice(2).split(/[\\/]/);
    root = `\\\\${parts.slice(0, 2).join('\\')}`;
    rest = parts.slice(2).join('\\');
  } else if (windows) {
    root = folder.slice(0, 2);
    rest = folder.slice(2);
  } else {
    root = '';
    rest = folder;
  }
  const base = fold([], rest);
  return (relative) => `${root}${sep}${fold(base.slice(), relative).join(sep)}`;
}

/** `segments` with the path's segments laid on: "." skipped, ".." taking one off. */
function fold(segments: string[], path: string): string[] {
  for (const segment of path.split(/[\\/]/)) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') segments.pop();
    else segments.push(segment);
  }
  return segments;
}

/**
 * A file path named by a playlist that lies at `playlistPath`: a relative one
 * resolved against the playlist's folder, an absolute one as it is.
 */
export function resolveAgainstPlaylist(playlistPath: string, location: string): string {
  const folder = folderOf(playlistPath);
  return isAbsolute(location) || folder === '' ? location : relativeResolver(folder)(location);
}

/** A `file://` address as a local path, or null when it is not one this machine can open. */
function pathFromFileUri(uri: string): string | null {
  const rest = uri.slice('file://'.length);
  const slash = rest.indexOf('/');
  if (slash < 0) return null;
  const host = rest.slice(0, slash);
  if (host !== '' && host.toLowerCase() !== 'localhost') return null;
  let path: string;
  try {
    path = decodeURIComponent(rest.slice(slash));
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  // file:///C:/Music/a.mp3 names a Windows path.
  if (/^\/[a-z]:\//i.test(path)) return path.slice(1).replace(/\//g, '\\');
  return path;
}

// ---- import ------------------------------------------------------------------------------

interface ExtInf {
  duration: number;
  artist: string;
  title: string;
}

const NO_EXTINF: ExtInf = { duration: 0, artist: '', title: '' };

/** "#EXTINF:<seconds>[ attributes],<Artist - Title>" */
function parseExtInf(body: string): ExtInf {
  // Attributes (tvg-name="a, b") may hold commas inside quotes; the display
  // text begins after the first comma outside them.
  let quoted = false;
  let comma = -1;
  for (let i = 0; i < body.length; i += 1) {
    const c = body[i];
    if (c === '"') quoted = !quoted;
    else if (c === ',' && !quoted) {
      comma = i;
      break;
    }
  }
  const head = comma < 0 ? body : body.slice(0, comma);
  const display = comma < 0 ? '' : body.slice(comma + 1).trim();
  const seconds = Number.parseFloat(head.trim().split(/\s+/)[0] ?? '');
  const duration = Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  const dash = display.indexOf(' - ');
  if (dash > 0) {
    return { duration, artist: display.slice(0, dash).trim(), title: display.slice(dash + 3).trim() };
  }
  return { duration, artist: '', title: display };
}

/**
 * What one location line names, read against the playlist's folder; null for
 * a line that names nothing this player can open.
 */
function resolveLine(
  line: string,
  folder: string,
  resolve: (relative: string) => string = relativeResolver(folder),
): Pick<M3uEntry, 'kind' | 'location'> | null {
  if (STREAM_RE.test(line)) return isStreamAddress(line) ? { kind: 'stream', location: line } : null;
  if (/^file:\/\//i.test(line)) {
    const path = pathFromFileUri(line);
    return path === null ? null : { kind: 'file', location: path };
  }
  if (SCHEME_RE.test(line) || line.includes('\0')) return null;
  const location = isAbsolute(line) || folder === '' ? line : resolve(line);
  return { kind: 'file', location };
}

/** Reads the text of an M3U or M3U8 file that lies at `playlistPath`. */
export function parseM3u(text: string, playlistPath: string): ParsedM3u {
  const folder = folderOf(playlistPath);
  const resolve = relativeResolver(folder);
  const entries: M3uEntry[] = [];
  const unsupported: string[] = [];
  let name: string | undefined;
  let pending: ExtInf | null = null;
  for (const raw of text.replace(/^\uFEFF/, '').split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line === '') continue;
    if (line.startsWith('#')) {
      if (line.startsWith('#EXTINF:')) pending = parseExtInf(line.slice('#EXTINF:'.length));
      else if (line.startsWith('#PLAYLIST:')) {
        const value = line.slice('#PLAYLIST:'.length).trim();
        if (value !== '') name = value;
      }
      continue;
    }
    const info: ExtInf = pending ?? NO_EXTINF;
    pending = null;
    const resolved = resolveLine(line, folder, resolve);
    if (resolved === null) unsupported.push(line);
    else
      entries.push({
        kind: resolved.kind,
        location: resolved.location,
        duration: info.duration,
        artist: info.artist,
        title: info.title,
      });
  }
  return name === undefined ? { entries, unsupported } : { name, entries, unsupported };
}

/** The track an entry becomes in a queue. */
export function trackFromEntry(entry: M3uEntry): Track {
  const stream = entry.kind === 'stream';
  return {
    // Like a scanned track, a file entry is known by its path, so statistics,
    // bookmarks and tag reading treat it as the same file.
    id: entry.location,
    name: entry.title || (stream ? entry.location : nameFromFileName(baseName(entry.location))),
    artist: entry.artist || UNKNOWN_ARTIST,
    album: UNKNOWN_ALBUM,
    duration: stream ? 0 : entry.duration,
    size: 0,
    path: entry.location,
    // A file's own tags are read when it plays; a stream has none.
    metadataLoaded: stream,
  };
}

/**
 * Turns a parsed playlist into tracks. `exists` answers for file paths; files
 * it denies are counted in `missing` and left out.
 */
export function tracksFromM3u(parsed: ParsedM3u, exists: (path: string) => boolean): M3uImport {
  const tracks: Track[] = [];
  const missing: string[] = [];
  for (const entry of parsed.entries) {
    if (entry.kind === 'file' && !exists(entry.location)) missing.push(entry.location);
    else tracks.push(trackFromEntry(entry));
  }
  const result: M3uImport = { tracks, missing, unsupported: parsed.unsupported };
  if (parsed.name !== undefined) result.name = parsed.name;
  return result;
}

/** The file paths a parsed playlist names, for the caller to check before `tracksFromM3u`. */
export function filePathsOf(parsed: ParsedM3u): string[] {
  return parsed.entries.filter((entry) => entry.kind === 'file').map((entry) => entry.location);
}

// ---- export ------------------------------------------------------------------------------

/**
 * The location written for `path`: relative to the playlist's folder when
 * the file lies under it, else the path itself.
 */
function plainLocationFor(path: string, folder: string): string {
  if (STREAM_RE.test(path) || folder === '') return path;
  const windows = isWindowsPath(folder);
  const sep = windows ? '\\' : '/';
  const prefix = folder.endsWith(sep) ? folder : folder + sep;
  // Windows compares paths without regard to case.
  const under = windows ? path.toLowerCase().startsWith(prefix.toLowerCase()) : path.startsWith(prefix);
  return under && path.length > prefix.length ? path.slice(prefix.length) : path;
}

/** A local path as a `file://` address; null for a network share. */
function fileUriFor(path: string): string | null {
  if (path.startsWith('\\\\')) return null;
  const slashed = isWindowsPath(path) ? `/${path.replace(/\\/g, '/')}` : path;
  return `file://${slashed.split('/').map(encodeURIComponent).join('/')}`;
}

/** True when the line, read back, names `path` again. */
function readsBackAs(line: string, folder: string, path: string): boolean {
  if (line.trim() !== line || line.startsWith('#')) return false;
  const resolved = resolveLine(line, folder);
  if (resolved === null) return false;
  // Windows compares paths without regard to case.
  return isWindowsPath(path) ? resolved.location.toLowerCase() === path.toLowerCase() : resolved.location === path;
}

/**
 * The line to write for `path`, chosen so that reading it back gives the same
 * path: the plain location where that holds, else a `file://` address (a name
 * that starts with "#" or space, or looks like an address); null when neither
 * reads back.
 */
function locationFor(path: string, folder: string): string | null {
  const plain = plainLocationFor(path, folder);
  if (readsBackAs(plain, folder, path)) return plain;
  if (STREAM_RE.test(path)) return null;
  const uri = fileUriFor(path);
  return uri !== null && readsBackAs(uri, folder, path) ? uri : null;
}

/** One line of text: line breaks would start a new, bogus entry. */
function oneLine(text: string): string {
  return text.replace(/[\r\n]+/g, ' ').trim();
}

/**
 * Writes `tracks` as an extended M3U8 playlist to be saved at `playlistPath`.
 * `name`, when given, is written as the playlist's "#PLAYLIST:" name.
 */
export function exportM3u8(tracks: readonly Track[], playlistPath: string, name?: string): M3uExport {
  const folder = folderOf(playlistPath);
  const lines = ['#EXTM3U'];
  const title = name === undefined ? '' : oneLine(name);
  if (title !== '') lines.push(`#PLAYLIST:${title}`);
  const leftOut: M3uLeftOut = { notOnDisk: 0, inexpressible: 0 };
  for (const track of tracks) {
    // A dropped file is known only by its content (its path, if any, is the
    // one it had inside the drop), so there is no place to list.
    if (track.path === '' || !(isAbsolute(track.path) || STREAM_RE.test(track.path))) {
      leftOut.notOnDisk += 1;
      continue;
    }
    // A path that would break the one-line-per-entry format cannot be listed.
    const location = /[\r\n\0]/.test(track.path) ? null : locationFor(track.path, folder);
    if (location === null) {
      leftOut.inexpressible += 1;
      continue;
    }
    const seconds = track.duration > 0 && Number.isFinite(track.duration) ? Math.round(track.duration) : -1;
    const trackTitle = oneLine(track.name);
    const artist = oneLine(track.artist);
    const display = artist !== '' && artist !== UNKNOWN_ARTIST ? `${artist} - ${trackTitle}` : trackTitle;
    lines.push(`#EXTINF:${seconds},${display}`);
    lines.push(location);
  }
  return { text: `${lines.join('\n')}\n`, leftOut };
}
