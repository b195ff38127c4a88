// Files and folders dropped on the window join the active queue: the tracks
// that pass the short-track filter (as it stands when the walk ends) are
// added, which starts the first of them when the queue was empty and idle.
import { useEffect, useRef } from 'react';
import type { Track } from '../domain/track';
import { getHost } from '../host';
import { passesDurationFilter } from '../library/model';
import { createDropImport } from './dropImport';

export function useDropImport(
  onAddTracks: (tracks: Track[]) => void,
  exclusionEnabled: boolean,
  exclusionThreshold: number,
): void {
  const current = useRef({ onAddTracks, exclusionEnabled, exclusionThreshold });
  current.current = { onAddTracks, exclusionEnabled, exclusionThreshold };
  useEffect(() => {
    const importer = createDropImport({
      listenHostDrops: (handler) => getHost().listen('files-dropped', handler),
      onTracks: (tracks) => {
        const { onAddTracks: add, exclusionEnabled: enabled, exclusionThreshold: threshold } = current.current;
        const kept = tracks.filter((track) => passesDurationFilter(track, enabled, threshold));
        if (kept.length > 0) add(kept);
      },
    });
    const onDrop = (event: DragEvent) => void importer.drop(event.dataTransfer?.items);
    window.addEventListener('drop', onDrop);
    return () => {
      window.removeEventListener('drop', onDrop);
      importer.dispose();
    };
  }, []);
}
