import { describe, expect, it } from 'vitest';
import {
  buildTreeRows,
  DISC_AND_TRACK_ORDER,
  folderCounts,
  pruneExpansion,
  toggleExpansion,
  tracksInOrder,
  type TreeRow,
} from './treeRows';
import type { Folder } from './model';
import type { Track } from '../domain/track';

const track = (id: string): Track => ({ id, name: id, artist: 'A', album: 'B', duration: 60, size: 1, path: id });
const folder = (path: string, tracks: Track[], subfolders: Folder[] = []): Folder => ({
  name: path,
  path,
  tracks,
  subfolders,
});

const tree = folder(
  '/r',
  [track('r1')],
  [folder('/r/A', [track('a1'), track('a2')], [folder('/r/A/Deep', [track('d1')])]), folder('/r/B', [track('b1')])],
);
const counts = folderCounts(tree);
const show = (rows: TreeRow[]) =>
  rows.map((r) => (r.kind === 'folder' ? `${r.folder.path}(${r.count})${r.expanded ? '-' : '+'}` : r.track.id));

describe('tree rows', () => {
  it('starts with only the root open: its subfolders, then its tracks', () => {
    expect(show(buildTreeRows(tree, new Map(), counts))).toEqual(['/r(5)-', '/r/A(3)+', '/r/B(1)+', 'r1']);
  });

  it('opens a folder in place with its subfolders before its tracks', () => {
    const open = toggleExpansion(new Map(), tree.subfolders[0], 1);
    expect(show(buildTreeRows(tree, open, counts))).toEqual([
      '/r(5)-',
      '/r/A(3)-',
      '/r/A/Deep(1)+',
      'a1',
      'a2',
      '/r/B(1)+',
      'r1',
    ]);
  });

  it('collapsing a folder forgets what was opened inside it', () => {
    let exp = toggleExpansion(new Map(), tree.subfolders[0], 1);
    exp = toggleExpansion(exp, tree.subfolders[0].subfolders[0], 2);
    expect(exp.get('/r/A/Deep')).toBe(true);
    exp = toggleExpansion(exp, tree.subfolders[0], 1);
    expect(exp.has('/r/A/Deep')).toBe(false);
    exp = toggleExpansion(exp, tree.subfolders[0], 1);
    expect(show(buildTreeRows(tree, exp, counts))).toContain('/r/A/Deep(1)+');
  });

  it('the root can be collapsed', () => {
    expect(show(buildTreeRows(tree, toggleExpansion(new Map(), tree, 0), counts))).toEqual(['/r(5)+']);
  });

  it('forgets folders that left the tree and keeps the same map when none did', () => {
    const exp = new Map([
      ['/r/A', true],
      ['/r/B', true],
    ]);
    const without = folder('/r', [], [tree.subfolders[0]]);
    expect([...pruneExpansion(exp, without).keys()]).toEqual(['/r/A']);
    expect(pruneExpansion(exp, tree)).toBe(exp);
  });

  it('lays out a folder by disc and track number when asked, and plays it in that order', () => {
    const numbered = (id: string, trackNumber?: number, discNumber?: number): Track => ({
      ...track(id),
      trackNumber,
      discNumber,
    });
    const album = folder(
      '/r',
      [numbered('a', 2, 2), numbered('b', 1, 2), numbered('c', 9, 1), numbered('d')],
      [folder('/r/S', [numbered('s2', 2), numbered('s1', 1)])],
    );
    const c = folderCounts(album);
    const open = new Map([['/r/S', true]]);
    expect(show(buildTreeRows(album, open, c))).toEqual(['/r(6)-', '/r/S(2)-', 's2', 's1', 'a', 'b', 'c', 'd']);
    expect(show(buildTreeRows(album, open, c, DISC_AND_TRACK_ORDER))).toEqual([
      '/r(6)-',
      '/r/S(2)-',
      's1',
      's2',
      'c',
      'd',
      'b',
      'a',
    ]);
    expect(tracksInOrder(album, DISC_AND_TRACK_ORDER).map((t) => t.id)).toEqual(['c', 'd', 'b', 'a', 's1', 's2']);
  });
});
