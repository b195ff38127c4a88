// One change to a track reaches every copy of it: the library tree, the
// entries of all twenty queues and the current track. Each copy has its own
// owner (the library, the queue store, the playback controller), so the
// change goes out through a small interface that the page's root wires up.
//
// Tags are read for a whole library one track at a time, so a change must
// cost little with ten thousand tracks: the tree is copied only along the way
// from the root to the folders that hold the track, and a change that alters
// nothing gives back the very same tree, so its owner can skip the update.
import {
  UNKNOWN_ALBUM,
  UNKNOWN_ARTIST,
  withPatches,
  type PatchOf,
  type Track,
  type TrackPatches,
} from '../domain/track';
import { trackTagsPatch, type TrackTags } from '../domain/trackTags';
import type { Folder } from './model';

export type { TrackPatches } from '../domain/track';

/** What a tag reader found: the host's metadata command or the page's own reader. */
export interface TagResult {
  title?: string | null;
  artist?: string | null;
  album?: string | null;
  coverUrl?: string | null;
  lyrics?: string | null;
  /** Seconds, when the reader measured the file (0 when it could not). */
  duration?: number | null;
  /** The sorting tags, from a reader that reads them (the host's); absent from one that does not. */
  tags?: TrackTags;
}

const filled = (value: string | null | undefined): value is string => typeof value === 'string' && value !== '';

/**
 * The change that tags bring to a track. An empty title, cover or lyrics
 * leaves the track's own value (the field is not in the patch); an empty
 * artist or album becomes the placeholder, so a previously known artist is
 * not kept. The sorting tags, when the reader gives them, replace the
 * track's. The track is marked as loaded in every case.
 */
export function enrichmentPatch(result: TagResult): Partial<Track> {
  const patch: Partial<Track> = {};
  if (filled(result.title)) patch.name = result.title;
  patch.artist = filled(result.artist) ? result.artist : UNKNOWN_ARTIST;
  patch.album = filled(result.album) ? result.album : UNKNOWN_ALBUM;
  if (filled(result.coverUrl)) patch.coverUrl = result.coverUrl;
  if (filled(result.lyrics)) patch.lyrics = result.lyrics;
  // A reader of these tags answers for all of them: one the file lacks leaves the track.
  if (result.tags) Object.assign(patch, trackTagsPatch(result.tags));
  patch.metadataLoaded = true;
  return patch;
}

/**
 * A tree in which every track with `id` has the patch laid over it (every
 * field the patch names replaces the track's, also when it names it without a
 * value). New records are made only for the changed tracks and the folders on
 * the way to them; everything else is shared. When nothing changes, the same
 * tree comes back.
 */
export function patchTrackInTree(folder: Folder, id: string, patch: Partial<Track>): Folder {
  return patchTree(folder, (trackId) => (trackId === id ? patch : undefined));
}

/**
 * A tree with each patch laid over every track of its id, as
 * patchTrackInTree does for one, in a single walk: a tag pass that brings a
 * few hundred tracks at a time copies the tree once for all of them, not once
 * each. When nothing changes, the same tree comes back.
 */
export function patchTracksInTree(folder: Folder, patches: TrackPatches): Folder {
  if (patches.size === 0) return folder;
  return patchTree(folder, (id) => patches.get(id));
}

/** The walk of both: only the folders on the way to a changed track are copied. */
function patchTree(folder: Folder, patchOf: PatchOf): Folder {
  const tracks = withPatches(folder.tracks, patchOf);
  let subfolders = folder.subfolders;
  for (let i = 0; i < subfolders.length; i += 1) {
    const sub = subfolders[i];
    const patched = patchTree(sub, patchOf);
    if (patched === sub) continue;
    if (subfolders === folder.subfolders) subfolders = subfolders.slice();
    subfolders[i] = patched;
  }
  return tracks === folder.tracks && subfolders === folder.subfolders ? folder : { ...folder, tracks, subfolders };
}

/** The owners of a track's copies, each laying a patch over its copies of the track with that id. */
export interface TrackCopies {
  /** The library tree (through patchTrackInTree). */
  patchTree(id: string, patch: Partial<Track>): void;
  /** Every entry of all twenty queues; an owner that holds no such entry must leave its stored queues alone. */
  patchQueues(id: string, patch: Partial<Track>): void;
  /** The current track, when it is this track. */
  patchCurrentTrack(id: string, patch: Partial<Track>): void;
  /** Many tracks of the tree in one update; one patchTree call per track when absent. */
  patchTreeMany?(patches: TrackPatches): void;
  /** Many tracks of the queues in one update; one patchQueues call per track when absent. */
  patchQueuesMany?(patches: TrackPatches): void;
}

/** Which copies a patch reaches. */
export interface PatchReach {
  readonly tree: boolean;
  readonly queues: boolean;
  readonly current: boolean;
}

/** Tags read in the background and the tag editor's save. */
export const EVERY_COPY: PatchReach = { tree: true, queues: true, current: true };
/** Tags read just before a track plays: the track then becomes current as enriched. */
export const TREE_AND_QUEUES: PatchReach = { tree: true, queues: true, current: false };
/** A background read that failed: the tree is not asked again; queue copies are, when played. */
export const TREE_ONLY: PatchReach = { tree: true, queues: false, current: false };

/** Brings a change of one track to its copies: the tree, then the queues, then the current track. */
export function applyTrackPatch(
  copies: TrackCopies,
  id: string,
  patch: Partial<Track>,
  reach: PatchReach = EVERY_COPY,
): void {
  if (reach.tree) copies.patchTree(id, patch);
  if (reach.queues) copies.patchQueues(id, patch);
  if (reach.current) copies.patchCurrentTrack(id, patch);
}

/** Brings the changes of many tracks to their copies, each owner updated once where it can be. */
export function applyTrackPatches(copies: TrackCopies, patches: TrackPatches, reach: PatchReach = EVERY_COPY): void {
  if (patches.size === 0) return;
  if (reach.tree) {
    if (copies.patchTreeMany) copies.patchTreeMany(patches);
    else for (const [id, patch] of patches) copies.patchTree(id, patch);
  }
  if (reach.queues) {
    if (copies.patchQueuesMany) copies.patchQueuesMany(patches);
    else for (const [id, patch] of patches) copies.patchQueues(id, patch);
  }
  if (reach.current) for (const [id, patch] of patches) copies.patchCurrentTrack(id, patch);
}
