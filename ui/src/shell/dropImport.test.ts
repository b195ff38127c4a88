import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import type { DropEntry } from '../library/dropImport';
import { createDropImport, HOST_PATHS_KEEP_MS, HOST_PATHS_WAIT_MS } from './dropImport';

function entry(name: string, isDirectory = false): DropEntry {
  return { name, isFile: !isDirectory, isDirectory };
}

/** Drop items as the engine hands them: file items carry entries, others (text) do not count. */
function items(...entries: DropEntry[]) {
  return [
    ...entries.map((e) => ({ kind: 'file', webkitGetAsEntry: () => e })),
    { kind: 'string', webkitGetAsEntry: () => null },
  ] as unknown as DataTransferItemList;
}

function track(path: string): Track {
  return {
    id: `drop-${path}`,
    name: path,
    artist: 'Unknown Artist',
    album: 'Dropped Files',
    duration: 0,
    size: 1,
    path,
    file: new Blob(['x']),
  };
}

function setup() {
  let hostHandler: (paths: string[]) => void = () => {};
  const added: Track[][] = [];
  const unlisten = vi.fn();
  const importer = createDropImport({
    listenHostDrops: (handler) => {
      hostHandler = handler;
      return unlisten;
    },
    onTracks: (tracks) => added.push(tracks),
    // The walk gives one track per dropped item: a file as itself, a folder with one file inside.
    collect: async (entries) => entries.map((e) => track(e.isDirectory ? `${e.name}/in.mp3` : e.name)),
  });
  return { importer, added, unlisten, hostSays: (paths: string[]) => hostHandler(paths) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('drop handling', () => {
  it('uses the host paths that came before the walk ended', async () => {
    const { importer, added, hostSays } = setup();
    hostSays(['/music/Album', '/tmp/one.mp3']);
    await importer.drop(items(entry('Album', true), entry('one.mp3')));
    expect(added.map((list) => list.map((t) => [t.path, 'file' in t]))).toEqual([
      [
        ['/music/Album/in.mp3', false],
        ['/tmp/one.mp3', false],
      ],
    ]);
  });

  it('waits a moment for host paths that come after the page saw the drop', async () => {
    const { importer, added, hostSays } = setup();
    const done = importer.drop(items(entry('one.mp3')));
    await vi.advanceTimersByTimeAsync(HOST_PATHS_WAIT_MS / 2);
    expect(added).toEqual([]);
    hostSays(['/late/one.mp3']);
    await done;
    expect(added[0].map((t) => t.path)).toEqual(['/late/one.mp3']);
  });

  it('keeps the relative paths when the host names other items, said too long ago, or nothing', async () => {
    const { importer, added, hostSays } = setup();
    hostSays(['/x/other.mp3']);
    const first = importer.drop(items(entry('one.mp3')));
    await vi.advanceTimersByTimeAsync(HOST_PATHS_WAIT_MS);
    await first;
    hostSays(['/x/two.mp3']);
    await vi.advanceTimersByTimeAsync(HOST_PATHS_KEEP_MS + 1);
    const second = importer.drop(items(entry('two.mp3')));
    await vi.advanceTimersByTimeAsync(HOST_PATHS_WAIT_MS);
    await second;
    expect(added.map((list) => list.map((t) => [t.path, 'file' in t]))).toEqual([
      [['one.mp3', true]],
      [['two.mp3', true]],
    ]);
  });

  it('uses one message of host paths for one drop only', async () => {
    const { importer, added, hostSays } = setup();
    hostSays(['/a/one.mp3']);
    await importer.drop(items(entry('one.mp3')));
    const again = importer.drop(items(entry('one.mp3')));
    await vi.advanceTimersByTimeAsync(HOST_PATHS_WAIT_MS);
    await again;
    expect(added.map((list) => list[0].path)).toEqual(['/a/one.mp3', 'one.mp3']);
  });

  it('a second drop landing while the first is walked keeps the paths of each apart', async () => {
    const { importer, added, hostSays } = setup();
    hostSays(['/first/a.mp3']);
    hostSays(['/second/b.mp3']);
    await importer.drop(items(entry('a.mp3')));
    await importer.drop(items(entry('b.mp3')));
    expect(added.map((list) => list[0].path)).toEqual(['/first/a.mp3', '/second/b.mp3']);
  });

  it('a drop without files adds nothing; after dispose nothing is added and the host is no longer heard', async () => {
    const { importer, added, unlisten } = setup();
    await importer.drop(items());
    await importer.drop(null);
    const pending = importer.drop(items(entry('one.mp3')));
    await Promise.resolve();
    importer.dispose();
    await pending;
    expect(added).toEqual([]);
    expect(unlisten).toHaveBeenCalledOnce();
  });
});
