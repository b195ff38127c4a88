// The page's records of the music library and the pure operations on them.
// The tree arrives whole from the folder scan and is never edited in place:
// every change builds new records along the way and shares what did not change.

import type { ScannedFolder, ScannedTrack } from '../bridge/records';
import type { Track } from '../domain/track';

export type { ScannedFolder, ScannedTrack };

/** One directory of the library tree. */
export interface Folder {
  name: string;
  path: string;
  subfolders: Folder[];
  tracks: Track[];
}

/**
 * Takes the scanned tree as the library tree. A length the scanner could not
 * express (null) counts as unknown (0), so such a track is never filtered out
 * as "too short". The freshly parsed tree belongs to nobody else yet, so it is
 * adjusted where it lies instead of being copied.
 */
export function folderFromScan(scanned: ScannedFolder): Folder {
  const stack: ScannedFolder[] = [scanned];
  while (stack.length > 0) {
    const folder = stack.pop()!;
    for (const track of folder.tracks) {
      if (typeof track.duration !== 'number' || !Number.isFinite(track.duration)) track.duration = 0;
    }
    for (const sub of folder.subfolders) stack.push(sub);
  }
  return scanned as unknown as Folder;
}

/**
 * All tracks under a folder: its own tracks in order, then each subfolder's
 * in turn, depth first.
 */
export function getAllTracksFromNode(folder: Folder): Track[] {
  const out: Track[] = [];
  const walk = (node: Folder): void => {
    for (const track of node.tracks) out.push(track);
    for (const sub of node.subfolders) walk(sub);
  };
  walk(folder);
  return out;
}

/** Number of tracks under a folder at any depth. */
export function countTracks(folder: Folder): number {
  let total = folder.tracks.length;
  for (const sub of folder.subfolders) total += countTracks(sub);
  return total;
}

/** Whether a track passes the minimum-duration filter. Unknown length always passes. */
export function passesDurationFilter(track: Track, enabled: boolean, threshold: number): boolean {
  return !enabled || track.duration === 0 || track.duration >= threshold;
}

/**
 * Hides tracks shorter than the threshold, and folders left with nothing.
 * The folder passed in always comes back (possibly empty); when the filter is
 * off it comes back unchanged.
 */
export function filterTreeByDuration(folder: Folder, enabled: boolean, threshold: number): Folder {
  return createDurationFilter()(folder, enabled, threshold);
}

/**
 * filterTreeByDuration for a tree that changes one track at a time (tags read
 * in the background): each result is remembered per source folder, and a
 * folder the change left alone (patchTrackInTree shares it) gives back the
 * result it gave before, so a change costs the way from the root to the
 * track, and the folders off that way stay the same records for the views.
 * Gives the same trees as filterTreeByDuration (which is a filter used once).
 */
export function createDurationFilter(): (folder: Folder, enabled: boolean, threshold: number) => Folder {
  let results = new WeakMap<Folder, Folder>();
  let resultsThreshold: number | null = null;
  return (folder, enabled, threshold) => {
    if (!enabled) return folder;
    if (threshold !== resultsThreshold) {
      results = new WeakMap();
      resultsThreshold = threshold;
    }
    const filter = (node: Folder): Folder => {
      const known = results.get(node);
      if (known) return known;
      const tracks = node.tracks.filter((track) => passesDurationFilter(track, true, threshold));
      const subfolders: Folder[] = [];
      for (const sub of node.subfolders) {
        const kept = filter(sub);
        if (kept.tracks.length > 0 || kept.subfolders.length > 0) subfolders.push(kept);
      }
      const result = { ...node, tracks, subfolders };
      results.set(node, result);
      return result;
    };
    return filter(folder);
  };
}

/**
 * The page's name rule for a file name: drop the last extension (a final "."
 * and one or more characters that are neither "/" nor "."), then turn every
 * "_" and "-" into a space. Spaces are kept as they are.
 */
export function nameFromFileName(fileName: string): string {
  return fileName.replace(/\.[^/.]+$/, '').replace(/[_-]/g, ' ');
}
