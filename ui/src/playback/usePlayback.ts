// The playback domain as the page's root uses it: one session for the life of
// the page (engine, queues, controller, statistics), started once, and the
// values and operations the root hands down to its views.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Track } from '../domain/track';
import { usePlayerState } from './hooks';
import { createPlaybackSession, type PlaybackSession, type PlaybackSessionOptions } from './session';

export interface PlaybackFacade {
  session: PlaybackSession;
  currentTrack: Track | null;
  isPlaying: boolean;
  onPlayTracks: (tracks: Track[]) => void;
  onAddTracks: (tracks: Track[]) => void;
  loadLibraryIntoQueue: (tracks: Track[]) => void;
  onPlayPause: () => void;
  /** A user's skip (never a natural end). */
  onNext: () => void;
  onPrev: () => void;
}

export interface UsePlaybackOptions extends Omit<PlaybackSessionOptions, 'onShowNowPlaying'> {
  onShowNowPlaying: () => void;
}

export function usePlayback(options: UsePlaybackOptions): PlaybackFacade {
  // Callbacks may change between renders; the session calls the latest ones.
  const latest = useRef(options);
  latest.current = options;
  const [session] = useState(() =>
    createPlaybackSession({
      engine: options.engine,
      storage: options.storage,
      settings: options.settings,
      onShowNowPlaying: () => latest.current.onShowNowPlaying(),
      parseMetadata: options.parseMetadata,
    }),
  );

  useEffect(() => {
    const stop = session.start();
    // Hidden handle for the end-to-end tests, which drive the page over the
    // DevTools protocol (as they reach the host through __tunovaHost). Not
    // enumerable, so it shows up nowhere in the page's own code paths.
    Object.defineProperty(window, '__tunovaPlayback', { value: session, enumerable: false, configurable: true });
    return () => {
      stop();
      delete (window as unknown as Record<string, unknown>).__tunovaPlayback;
    };
  }, [session]);

  const currentTrack = usePlayerState(session.controller, (s) => s.currentTrack);
  const isPlaying = usePlayerState(session.controller, (s) => s.isPlaying);

  const ops = useMemo(() => {
    const { queues, controller } = session;
    return {
      onPlayTracks: (tracks: Track[]) => queues.onPlayTracks(tracks),
      onAddTracks: (tracks: Track[]) => queues.onAddTracks(tracks),
      loadLibraryIntoQueue: (tracks: Track[]) => queues.loadLibraryIntoQueue(tracks),
      onPlayPause: () => controller.onPlayPause(),
      onNext: () => controller.onNext(false),
      onPrev: () => controller.onPrev(),
    };
  }, [session]);

  return useMemo(() => ({ session, currentTrack, isPlaying, ...ops }), [session, currentTrack, isPlaying, ops]);
}
