// The host's word that files of the library folder changed while the program
// ran ("library-changed"), and what it comes to for the page's records: the
// tree takes the change in place (only the folders on the way to a changed
// track are new records, so the views keep their expanded folders, search and
// scroll), queue entries of a removed file are marked unavailable, a renamed
// file's entries, statistics and bookmarks follow it to its new path, and the
// tags of new, renamed and rewritten files are read again.
import type { ScannedTrack } from '../bridge/records';
import type { Track } from '../domain/track';
import { folderFromScan, type Folder } from './model';

/** A folder on the way from the root to a track, as the host names it. */
export interface DeltaFolder {
  name: string;
  path: string;
}

export interface DeltaPlacement {
  track: ScannedTrack;
  /** The folders from below the root down to the track's own. */
  folders: DeltaFolder[];
}

export interface LibraryDelta {
  /** The library folder the change belongs to. */
  root: string;
  added: DeltaPlacement[];
  /** Paths of files that are gone. */
  removed: string[];
  /** Files rewritten in place (another program's new tags, a new length). */
  changed: ScannedTrack[];
  /** The same file at a new path. */
  renamed: (DeltaPlacement & { from: string })[];
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;
const isTrack = (value: unknown): value is ScannedTrack =>
  isObject(value) && typeof value.id === 'string' && typeof value.path === 'string' && typeof value.name === 'string';
const isPlacement = (value: unknown): value is DeltaPlacement =>
  isObject(value) &&
  isTrack(value.track) &&
  Array.isArray(value.folders) &&
  value.folders.every((f) => isObject(f) && typeof f.name === 'string' && typeof f.path === 'string');

/** The message as the host sent it, or null when it is not one. */
export function libraryDeltaFrom(value: unknown): LibraryDelta | null {
  if (!isObject(value) || typeof value.root !== 'string') return null;
  const { added, removed, changed, renamed } = value;
  if (!Array.isArray(added) || !added.every(isPlacement)) return null;
  if (!Array.isArray(removed) || !removed.every((p) => typeof p === 'string')) return null;
  if (!Array.isArray(changed) || !changed.every(isTrack)) return null;
  if (
    !Array.isArray(renamed) ||
    !renamed.every((r) => isPlacement(r) && typeof (r as { from?: unknown }).from === 'string')
  )
    return null;
  return { root: value.root, added, removed, changed, renamed: renamed as LibraryDelta['renamed'] };
}

/** A scanned track as the tree holds it (an unknown length is 0). */
function trackOf(scanned: ScannedTrack): Track {
  const folder = folderFromScan({ name: '', path: '', subfolders: [], tracks: [{ ...scanned }] });
  return folder.tracks[0];
}

/**
 * The host's order of names: lower-cased, then compared by code point (the
 * order of their UTF-8 bytes), so an added entry lands where a scan puts it.
 */
export function compareNames(a: string, b: string): number {
  const x = [...a.toLowerCase()];
  const y = [...b.toLowerCase()];
  const n = Math.min(x.length, y.length);
  for (let i = 0; i < n; i += 1) {
    if (x[i] !== y[i]) return x[i].codePointAt(0)! - y[i].codePointAt(0)!;
  }
  return x.length - y.length;
}

function insertSorted<T>(list: readonly T[], item: T, nameOf: (item: T) => string): T[] {
  const name = nameOf(item);
  let at = list.length;
  // After the last entry that does not sort after it: equal names keep the order they came in.
  while (at > 0 && compareNames(nameOf(list[at - 1]), name) > 0) at -= 1;
  return [...list.slice(0, at), item, ...list.slice(at)];
}

/** The tree without the tracks of these ids, folders left with nothing dropped (never the root). */
function withoutTracks(folder: Folder, ids: ReadonlySet<string>): Folder {
  const tracks = folder.tracks.some((t) => ids.has(t.id)) ? folder.tracks.filter((t) => !ids.has(t.id)) : folder.tracks;
  let subfolders = folder.subfolders;
  for (let i = 0; i < subfolders.length; i += 1) {
    const sub = withoutTracks(subfolders[i], ids);
    if (sub === subfolders[i]) continue;
    if (subfolders === folder.subfolders) subfolders = subfolders.slice();
    subfolders[i] = sub;
  }
  if (subfolders !== folder.subfolders)
    subfolders = subfolders.filter((s) => s.tracks.length > 0 || s.subfolders.length > 0);
  return tracks === folder.tracks && subfolders === folder.subfolders ? folder : { ...folder, tracks, subfolders };
}

/** The tree with the track placed in its folder (made when missing), replacing a track of the same id there. */
function withTrack(folder: Folder, track: Track, folders: readonly DeltaFolder[]): Folder {
  if (folders.length === 0) {
    const rest = folder.tracks.filter((t) => t.id !== track.id);
    return { ...folder, tracks: insertSorted(rest, track, (t) => t.name) };
  }
  const [next, ...deeper] = folders;
  const at = folder.subfolders.findIndex((s) => s.path === next.path);
  if (at < 0) {
    const made = withTrack({ name: next.name, path: next.path, subfolders: [], tracks: [] }, track, deeper);
    return { ...folder, subfolders: insertSorted(folder.subfolders, made, (f) => f.name) };
  }
  const subfolders = folder.subfolders.slice();
  subfolders[at] = withTrack(subfolders[at], track, deeper);
  return { ...folder, subfolders };
}

/** The tree's tracks by id (the first copy of each). */
function tracksById(folder: Folder, out = new Map<string, Track>()): Map<string, Track> {
  for (const track of folder.tracks) if (!out.has(track.id)) out.set(track.id, track);
  for (const sub of folder.subfolders) tracksById(sub, out);
  return out;
}

/**
 * A renamed file keeps what was read from it (the same bytes): its tags stay
 * until they are read again at the new path. Its cover address names the old
 * path, so it goes until then.
 */
function renamedTrack(moved: Track, before: Track | undefined): Track {
  if (!before?.metadataLoaded) return moved;
  return {
    ...moved,
    name: before.name,
    artist: before.artist,
    album: before.album,
    lyrics: before.lyrics ?? null,
    duration: moved.duration || before.duration,
  };
}

/**
 * The tree with the change laid in. Removed and renamed-away tracks leave
 * (with folders left empty), added and renamed tracks are placed in name
 * order, rewritten tracks take their new size and length and are marked for
 * a new tag read. Folders the change does not touch stay the same records.
 */
export function applyLibraryDelta(root: Folder, delta: LibraryDelta): Folder {
  const before = delta.renamed.length > 0 ? tracksById(root) : new Map<string, Track>();
  const leaving = new Set([...delta.removed, ...delta.renamed.map((r) => r.from)]);
  let tree = leaving.size > 0 ? withoutTracks(root, leaving) : root;
  for (const { track, folders } of delta.added) tree = withTrack(tree, trackOf(track), folders);
  for (const { track, folders, from } of delta.renamed) {
    tree = withTrack(tree, renamedTrack(trackOf(track), before.get(from)), folders);
  }
  if (delta.changed.length > 0) {
    const changed = new Map(delta.changed.map((t) => [t.id, trackOf(t)]));
    const rewrite = (folder: Folder): Folder => {
      let touched = false;
      const tracks = folder.tracks.map((t) => {
        const fresh = changed.get(t.id);
        if (!fresh) return t;
        touched = true;
        return { ...t, size: fresh.size, duration: fresh.duration || t.duration, metadataLoaded: false };
      });
      const subfolders = folder.subfolders.map(rewrite);
      const subTouched = subfolders.some((s, i) => s !== folder.subfolders[i]);
      return touched || subTouched
        ? {
            ...folder,
            tracks: touched ? tracks : folder.tracks,
            subfolders: subTouched ? subfolders : folder.subfolders,
          }
        : folder;
    };
    tree = rewrite(tree);
  }
  return tree;
}

/** What the change means for the copies of tracks outside the tree, and for the records kept by path. */
export interface DeltaEffects {
  /** Patches for queue entries and the current track, by their (old) id. */
  patches: Map<string, Partial<Track>>;
  /** Old path to new path of each renamed file, for the statistics and bookmarks. */
  renames: [string, string][];
  /** Paths whose tags are to be read again: new, renamed and rewritten files. */
  reread: string[];
}

export function deltaEffects(delta: LibraryDelta): DeltaEffects {
  const patches = new Map<string, Partial<Track>>();
  // A file that is back (a folder put back in place) is playable again.
  for (const { track } of delta.added) patches.set(track.id, { unavailable: false });
  for (const path of delta.removed) patches.set(path, { unavailable: true });
  for (const t of delta.changed) patches.set(t.id, { size: t.size });
  for (const { from, track } of delta.renamed) {
    patches.set(from, { id: track.id, path: track.path, unavailable: false });
  }
  return {
    patches,
    renames: delta.renamed.map((r) => [r.from, r.track.path]),
    reread: [
      ...delta.added.map((a) => a.track.path),
      ...delta.renamed.map((r) => r.track.path),
      ...delta.changed.map((t) => t.path),
    ],
  };
}
