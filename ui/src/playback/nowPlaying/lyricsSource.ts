// Where a track's lyrics come from: the LRC file beside its audio file, else
// the lyrics kept in the file's tags, both read by the host and parsed once
// per track; and when, between two position updates, the next line is due.
import { hostFacade, readEmbeddedLyrics, type LrcResult } from '../../bridge';
import { isLiveStream, type Track } from '../../domain/track';
import { firstLineAfter, parseLrc, type LyricLine } from '../lrc';

type Log = (message: string, error: unknown) => void;
const logError: Log = (m, e) => console.error(m, e);

/** The host's LRC lookup: the text of the LRC file beside an audio file. */
export type ReadLrc = (audioPath: string) => Promise<LrcResult>;

/** The facade's `readLrc`; a page without the facade fails as a call would. */
export const readLrcThroughFacade: ReadLrc = (audioPath) => {
  const api = hostFacade();
  if (!api) return Promise.reject(new Error('The host facade is not available'));
  return api.readLrc(audioPath);
};

/** The host's reading of the lyrics in an audio file's tags: LRC or plain text, or null. */
export type ReadEmbeddedLyrics = (audioPath: string) => Promise<string | null>;

/**
 * The host's command; a page without a host (one without the facade) fails
 * at once, as the LRC lookup does, rather than wait for a host to appear.
 */
export const readEmbeddedThroughHost: ReadEmbeddedLyrics = (audioPath) =>
  hostFacade() ? readEmbeddedLyrics(audioPath) : Promise.reject(new Error('The host is not available'));

/** What the lyrics tab shows for a track: timed lines, words without times, or nothing. */
export type TrackLyrics =
  | { readonly kind: 'timed'; readonly lines: LyricLine[] }
  | { readonly kind: 'plain'; readonly text: string }
  | { readonly kind: 'none' };

export const NO_LYRICS: TrackLyrics = { kind: 'none' };

/**
 * The track's own audio file path: that of its in-memory file where the file
 * carries a known path (a dropped file), else the track's `path`; null when
 * there is neither, and for a live stream.
 */
export function audioPathOf(track: Track): string | null {
  const own = (track.file as { path?: unknown } | undefined)?.path;
  if (typeof own === 'string' && own !== '') return own;
  // A live stream's address names no file, so nothing beside it is looked for.
  return track.path && !isLiveStream(track) ? track.path : null;
}

/**
 * The lyric lines of a track: those of the LRC file beside its audio file.
 * A missing file, a refused read and an empty text all give no lines; only a
 * thrown failure is logged. Never rejects.
 */
export async function loadLyricLines(track: Track, readLrc: ReadLrc, log: Log = logError): Promise<LyricLine[]> {
  const path = audioPathOf(track);
  if (path === null) return [];
  try {
    const result = await readLrc(path);
    return result.success && result.content ? parseLrc(result.content) : [];
  } catch (error) {
    log('Failed to load LRC file:', error);
    return [];
  }
}

/**
 * Lyrics kept as text: timed lines when it is LRC text, else the words as
 * they are (line endings of any system made line feeds, blank lines around
 * them dropped); nothing for blank text.
 */
export function lyricsFromText(text: string): TrackLyrics {
  const normal = text.replace(/\r\n?/g, '\n');
  const lines = parseLrc(normal);
  if (lines.length > 0) return { kind: 'timed', lines };
  const words = normal.replace(/^\s*\n/, '').trimEnd();
  return words.trim() === '' ? NO_LYRICS : { kind: 'plain', text: words };
}

/**
 * The track's lyrics: the timed lines of the LRC file beside its audio file;
 * when that gives none (no file, an empty or unreadable one), the lyrics in
 * the file's tags as the host reads them now, or, where the host cannot be
 * asked (no path, a failed read), the lyrics the track's record carries.
 * Never rejects.
 */
export async function loadTrackLyrics(
  track: Track,
  readLrc: ReadLrc,
  readEmbedded: ReadEmbeddedLyrics,
  log: Log = logError,
): Promise<TrackLyrics> {
  const lines = await loadLyricLines(track, readLrc, log);
  if (lines.length > 0) return { kind: 'timed', lines };
  const path = audioPathOf(track);
  let text: string | null | undefined;
  if (path !== null) {
    try {
      text = await readEmbedded(path);
    } catch (error) {
      log('Failed to read lyrics from tags:', error);
    }
  }
  if (text === undefined) text = track.lyrics ?? null;
  return text === null ? NO_LYRICS : lyricsFromText(text);
}

/**
 * Milliseconds of real time until the first line after `position` is due,
 * at playback speed `speed`; null when no line lies ahead. Position updates
 * come only a few times a second, so the view sets a timer for this moment
 * rather than highlight a line up to a quarter of a second late.
 */
export function msUntilNextLine(lines: readonly LyricLine[], position: number, speed: number): number | null {
  if (!Number.isFinite(position)) return null;
  const next = lines[firstLineAfter(lines, position)];
  if (!next) return null;
  const rate = Number.isFinite(speed) && speed > 0 ? speed : 1;
  return ((next.time - position) / rate) * 1000;
}
