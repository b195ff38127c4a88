// The 1.5 s check shown after a track's plus button: the map of track ids that
// were just added, with one owned timer per click, cleared when the view goes.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Track } from '../domain/track';

export const ADD_FEEDBACK_MS = 1500;

export function useAddFeedback(onAddTracks: (tracks: Track[]) => void) {
  const [added, setAdded] = useState<ReadonlyMap<string, true>>(() => new Map());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const owned = timers.current;
    return () => {
      for (const timer of owned) clearTimeout(timer);
      owned.clear();
    };
  }, []);

  const addWithFeedback = useCallback(
    (track: Track) => {
      onAddTracks([track]);
      setAdded((prev) => new Map(prev).set(track.id, true));
      // Every click clears the mark 1.5 s later, so a second quick click does
      // not stretch the check beyond 1.5 s from the first.
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setAdded((prev) => {
          if (!prev.has(track.id)) return prev;
          const next = new Map(prev);
          next.delete(track.id);
          return next;
        });
      }, ADD_FEEDBACK_MS);
      timers.current.add(timer);
    },
    [onAddTracks],
  );

  return { added, addWithFeedback };
}
