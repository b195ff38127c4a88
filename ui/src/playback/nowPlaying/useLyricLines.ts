// The lyric lines of the track on show, loaded anew whenever the track
// changes (a new track, or a new version of the same one after its fields
// were updated).
import { useEffect, useState } from 'react';
import type { Track } from '../../domain/track';
import type { LyricLine } from '../lrc';
import { loadLyricLines, type ReadLrc } from './lyricsSource';

export interface LyricLinesState {
  lines: LyricLine[];
  loading: boolean;
}

interface Loaded {
  track: Track;
  lines: LyricLine[];
}

/**
 * The lines are held together with the track they were read for, so they are
 * never shown under another one: until the answer for the track on show
 * arrives the view is loading, and an answer for an older track is dropped.
 */
export function useLyricLines(track: Track | null, readLrc: ReadLrc): LyricLinesState {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  useEffect(() => {
    if (!track) return;
    let current = true;
    void loadLyricLines(track, readLrc).then((lines) => {
      if (current) setLoaded({ track, lines });
    });
    return () => {
      current = false;
    };
  }, [track, readLrc]);
  if (!track) return { lines: [], loading: false };
  if (!loaded || loaded.track !== track) return { lines: [], loading: true };
  return { lines: loaded.lines, loading: false };
}
