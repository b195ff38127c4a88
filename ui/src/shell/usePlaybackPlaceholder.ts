// A stand-in for the playback domain until the queue store and the playback
// controller are wired into the root: one list of tracks with a current entry
// and a playing flag, no sound. It offers the same operations the root hands
// down (`onPlayTracks`, `onAddTracks`, `loadLibraryIntoQueue`, play/pause,
// next, previous) so the views can be built and tested against them; the
// real queue store and controller replace this hook as a whole.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { Track } from '../library/model';

export interface PlaybackFacade {
  currentTrack: Track | null;
  isPlaying: boolean;
  onPlayTracks: (tracks: Track[], startIndex?: number) => void;
  onAddTracks: (tracks: Track[]) => void;
  loadLibraryIntoQueue: (tracks: Track[]) => void;
  onPlayPause: () => void;
  onNext: () => void;
  onPrev: () => void;
}

interface PlaceholderState {
  tracks: Track[];
  currentIndex: number;
  isPlaying: boolean;
}

export function usePlaybackPlaceholder(options: { onShowNowPlaying: () => void }): PlaybackFacade {
  const [state, setState] = useState<PlaceholderState>({ tracks: [], currentIndex: -1, isPlaying: false });
  const stateRef = useRef(state);
  stateRef.current = state;
  const showNowPlaying = useRef(options.onShowNowPlaying);
  showNowPlaying.current = options.onShowNowPlaying;

  const onPlayTracks = useCallback((tracks: Track[], startIndex = 0) => {
    if (tracks.length === 0) return;
    setState({ tracks: tracks.slice(), currentIndex: Math.min(Math.max(0, startIndex), tracks.length - 1), isPlaying: true });
    showNowPlaying.current();
  }, []);

  const onAddTracks = useCallback((tracks: Track[]) => {
    if (tracks.length === 0) return;
    const prev = stateRef.current;
    const startsPlaying = prev.tracks.length === 0 && !prev.isPlaying;
    setState({
      tracks: prev.tracks.concat(tracks),
      currentIndex: startsPlaying ? 0 : prev.currentIndex,
      isPlaying: startsPlaying ? true : prev.isPlaying,
    });
    if (startsPlaying) showNowPlaying.current();
  }, []);

  const loadLibraryIntoQueue = useCallback((tracks: Track[]) => {
    if (tracks.length === 0) return;
    setState({ tracks: tracks.slice(), currentIndex: 0, isPlaying: false });
  }, []);

  const step = useCallback((delta: number) => {
    setState((prev) => {
      if (prev.tracks.length === 0) return prev;
      const n = prev.tracks.length;
      return { ...prev, currentIndex: (((prev.currentIndex + delta) % n) + n) % n };
    });
  }, []);

  const onPlayPause = useCallback(() => {
    setState((prev) => (prev.currentIndex < 0 ? prev : { ...prev, isPlaying: !prev.isPlaying }));
  }, []);
  const onNext = useCallback(() => step(1), [step]);
  const onPrev = useCallback(() => step(-1), [step]);

  const currentTrack = state.tracks[state.currentIndex] ?? null;
  return useMemo(
    () => ({ currentTrack, isPlaying: state.isPlaying, onPlayTracks, onAddTracks, loadLibraryIntoQueue, onPlayPause, onNext, onPrev }),
    [currentTrack, state.isPlaying, onPlayTracks, onAddTracks, loadLibraryIntoQueue, onPlayPause, onNext, onPrev],
  );
}
