// The lyrics of the track on show, loaded anew whenever the track changes (a
// new track, or a new version of the same one after its fields were updated).
import { useEffect, useState } from 'react';
import type { Track } from '../../domain/track';
import { loadTrackLyrics, NO_LYRICS, type ReadEmbeddedLyrics, type ReadLrc, type TrackLyrics } from './lyricsSource';

export interface TrackLyricsState {
  lyrics: TrackLyrics;
  loading: boolean;
}

interface Loaded {
  track: Track;
  lyrics: TrackLyrics;
}

/**
 * The lyrics are held together with the track they were read for, so they
 * are never shown under another one: until the answer for the track on show
 * arrives the view is loading, and an answer for an older track is dropped.
 */
export function useTrackLyrics(
  track: Track | null,
  readLrc: ReadLrc,
  readEmbedded: ReadEmbeddedLyrics,
): TrackLyricsState {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  useEffect(() => {
    if (!track) return;
    let current = true;
    void loadTrackLyrics(track, readLrc, readEmbedded).then((lyrics) => {
      if (current) setLoaded({ track, lyrics });
    });
    return () => {
      current = false;
    };
  }, [track, readLrc, readEmbedded]);
  if (!track) return { lyrics: NO_LYRICS, loading: false };
  if (!loaded || loaded.track !== track) return { lyrics: NO_LYRICS, loading: true };
  return { lyrics: loaded.lyrics, loading: false };
}
