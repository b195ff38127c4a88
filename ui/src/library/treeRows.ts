// The folder tree laid out as a flat list of rows (folders and tracks in the
// order they appear on screen), so the view can window it. Pure functions.
import type { Folder } from './model';
import type { Track } from '../domain/track';
import { byDiscAndTrack } from '../domain/trackTags';

export type TreeRow =
  | { kind: 'folder'; key: string; folder: Folder; depth: number; count: number; expanded: boolean }
  | { kind: 'track'; key: string; track: Track; /** depth of the folder holding the track */ depth: number };

/** Per-folder expansion chosen by the user; folders not in it use the initial state. */
export type ExpansionMap = ReadonlyMap<string, boolean>;

/** A folder starts expanded only at the root. */
export function isExpanded(expansion: ExpansionMap, folder: Folder, depth: number): boolean {
  return expansion.get(folder.path) ?? depth === 0;
}

/** Number of tracks under every folder of the tree, at any depth, in one pass. */
export function folderCounts(root: Folder): WeakMap<Folder, number> {
  const counts = new WeakMap<Folder, number>();
  const visit = (folder: Folder): number => {
    let total = folder.tracks.length;
    for (const sub of folder.subfolders) total += visit(sub);
    counts.set(folder, total);
    return total;
  };
  visit(root);
  return counts;
}

/** How a folder's own tracks are laid out: as scanned (name order), or by disc and track number. */
export type TrackOrder = (tracks: readonly Track[]) => readonly Track[];

export const NAME_ORDER: TrackOrder = (tracks) => tracks;
export const DISC_AND_TRACK_ORDER: TrackOrder = byDiscAndTrack;

/** Every track under the folder as the tree lays them out: its own tracks in order, then each subfolder's. */
export function tracksInOrder(folder: Folder, order: TrackOrder): Track[] {
  const out: Track[] = [];
  const visit = (node: Folder): void => {
    for (const track of order(node.tracks)) out.push(track);
    for (const sub of node.subfolders) visit(sub);
  };
  visit(folder);
  return out;
}

/**
 * The rows on screen: each folder row, and under an expanded folder first its
 * subfolders (recursively) and then its own tracks, in the given order.
 */
export function buildTreeRows(
  root: Folder,
  expansion: ExpansionMap,
  counts: WeakMap<Folder, number>,
  order: TrackOrder = NAME_ORDER,
): TreeRow[] {
  const rows: TreeRow[] = [];
  const visit = (folder: Folder, depth: number): void => {
    const expanded = isExpanded(expansion, folder, depth);
    rows.push({ kind: 'folder', key: `f:${folder.path}`, folder, depth, count: counts.get(folder) ?? 0, expanded });
    if (!expanded) return;
    for (const sub of folder.subfolders) visit(sub, depth + 1);
    for (const track of order(folder.tracks)) rows.push({ kind: 'track', key: `t:${track.id}`, track, depth });
  };
  visit(root, 0);
  return rows;
}

/** Paths of a folder's descendants (not the folder itself). */
export function descendantPaths(folder: Folder): string[] {
  const out: string[] = [];
  const visit = (node: Folder): void => {
    for (const sub of node.subfolders) {
      out.push(sub.path);
      visit(sub);
    }
  };
  visit(folder);
  return out;
}

/** Paths of every folder in the tree, the root included. */
export function allFolderPaths(root: Folder): Set<string> {
  const out = new Set<string>([root.path]);
  for (const path of descendantPaths(root)) out.add(path);
  return out;
}

/**
 * Toggles one folder. Collapsing also forgets the choices made inside it:
 * those folders leave the screen, and a folder that comes back starts from
 * its initial state.
 */
export function toggleExpansion(expansion: ExpansionMap, folder: Folder, depth: number): Map<string, boolean> {
  const next = new Map(expansion);
  const open = isExpanded(expansion, folder, depth);
  next.set(folder.path, !open);
  if (open) for (const path of descendantPaths(folder)) next.delete(path);
  return next;
}

/** Forgets the choices for folders no longer in the tree; gives the same map when nothing changes. */
export function pruneExpansion(expansion: ExpansionMap, root: Folder): ExpansionMap {
  if (expansion.size === 0) return expansion;
  const present = allFolderPaths(root);
  let changed = false;
  const next = new Map<string, boolean>();
  for (const [path, open] of expansion) {
    if (present.has(path)) next.set(path, open);
    else changed = true;
  }
  return changed ? next : expansion;
}
