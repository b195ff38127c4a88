// The track record: one playable item, wherever it is held (library tree,
// queues, files), and the constants every folder shares about it.

import type { TrackTags } from './trackTags';

/** The page's handle to the bytes of a dropped file. */
export type TrackFile = Blob;

/** One playable item, wherever it is held (tree, queues, files). */
export interface Track extends TrackTags {
  id: string;
  name: string;
  artist: string;
  album: string;
  /** Seconds, fractional; 0 means unknown. */
  duration: number;
  /** Bytes. */
  size: number;
  path: string;
  coverUrl?: string | null;
  lyrics?: string | null;
  metadataLoaded?: boolean;
  file?: TrackFile;
  /**
   * Set on an entry whose file was found missing (or which names none) when
   * it was imported: the queue marks it and offers to remove such entries.
   */
  unavailable?: boolean;
}

export const UNKNOWN_ARTIST = 'Unknown Artist';

/**
 * The track with the patch laid over it (every field the patch names replaces
 * the track's, also when it names it without a value), or the very same
 * record when that changes nothing, so its owner can skip the update and
 * views holding it (the tag editor resets on a new record) stay as they are.
 */
export function withPatch(track: Track, patch: Partial<Track>): Track {
  for (const key of Object.keys(patch) as (keyof Track)[]) {
    if (!(key in track) || track[key] !== patch[key]) return { ...track, ...patch };
  }
  return track;
}

/** Patches of many tracks at once, by track id. */
export type TrackPatches = ReadonlyMap<string, Partial<Track>>;

/** The patch for a track id, undefined for a track it leaves alone (a map's lookup, or a test for one id). */
export type PatchOf = (id: string) => Partial<Track> | undefined;

/**
 * The list with each track's patch laid over it (as withPatch does), or the
 * very same list when that changes nothing. Only the changed tracks are new
 * records; the others are shared.
 */
export function withPatches(tracks: Track[], patchOf: PatchOf): Track[];
export function withPatches(tracks: readonly Track[], patchOf: PatchOf): readonly Track[];
export function withPatches(tracks: readonly Track[], patchOf: PatchOf): readonly Track[] {
  let result: Track[] | null = null;
  for (let i = 0; i < tracks.length; i += 1) {
    const track = tracks[i];
    const patch = patchOf(track.id);
    const patched = patch ? withPatch(track, patch) : track;
    if (patched === track) continue;
    result ??= tracks.slice();
    result[i] = patched;
  }
  return result ?? tracks;
}

/**
 * A live stream (a radio station, a stream line of a playlist) rather than a
 * file: its id, like its path, is the stream's web address.
 */
export function isLiveStream(track: Pick<Track, 'id'>): boolean {
  return /^https?:\/\//i.test(track.id);
}

/**
 * Whether `text` is an address a live stream may be played from: an absolute
 * http or https address with a host, without a user name or password, with
 * no white space or control characters (the host's rule for the command line
 * and the media controls is the same). Such an address is only ever handed to
 * the web engine to fetch; it never names a local file.
 */
export function isStreamAddress(text: string): boolean {
  // "http:///x" would be read as the host "x"; an address must name its host right after the slashes.
  if (!/^https?:\/\/[^/\\]/i.test(text) || /[\s\u0000-\u001f\u007f]/.test(text) || text.length > 8192) return false;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  return url.hostname !== '' && url.username === '' && url.password === '';
}
export const UNKNOWN_ALBUM = 'Unknown Album';

/**
 * Whether an artist is worth a line of its own: views leave the line out for
 * an empty artist and for the placeholder of a file that names none.
 */
export function isKnownArtist(artist: string | null | undefined): artist is string {
  return !!artist && artist !== UNKNOWN_ARTIST;
}
