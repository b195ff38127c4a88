// Where a track's synchronised lyrics come from: the LRC file beside its audio
// file, read by the host, parsed once per track; and when, between two
// position updates, the next line is due.
import { hostFacade, type LrcResult } from '../../bridge';
import { isLiveStream, type Track } from '../../domain/track';
import { firstLineAfter, parseLrc, type LyricLine } from '../lrc';

/** The host's LRC lookup: the text of the LRC file beside an audio file. */
export type ReadLrc = (audioPath: string) => Promise<LrcResult>;

/** The facade's `readLrc`; a page without the facade fails as a call would. */
export const readLrcThroughFacade: ReadLrc = (audioPath) => {
  const api = hostFacade();
  if (!api) return Promise.reject(new Error('The host facade is not available'));
  return api.readLrc(audioPath);
};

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
export async function loadLyricLines(
  track: Track,
  readLrc: ReadLrc,
  log: (message: string, error: unknown) => void = (m, e) => console.error(m, e),
): Promise<LyricLine[]> {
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
