import { describe, expect, it } from 'vitest';
import { buildTreeRows, folderCounts, pruneExpansion, toggleExpansion, type TreeRow } from './treeRows';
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
});
