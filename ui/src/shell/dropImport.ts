// The root's drop handling: a drop of files and folders on the window is
// walked into tracks (library/dropImport.ts), given the full paths the host
// saw for the same drop, filtered by the short-track filter and handed to
// the active queue.
//
// The page's drop event and the host's "files-dropped" message travel
// separately and may come in either order. The host's paths of the last few
// drops are kept for a short while; when the walk has finished, the newest
// that name every dropped item are used (once), else the drop waits a moment
// for them and otherwise keeps its relative paths.
import type { Track } from '../domain/track';
import type { HostEvents } from '../host';
import { collectDroppedTracks, matchDroppedPaths, withFullPaths, type DropEntry } from '../library/dropImport';

/** How long the host's paths of a drop stay usable, and how long a drop waits for them. */
export const HOST_PATHS_KEEP_MS = 30_000;
export const HOST_PATHS_WAIT_MS = 1_000;
const RECENT_HOST_DROPS = 4;

export interface DropImportOptions {
  listenHostDrops: (handler: (paths: HostEvents['files-dropped']) => void) => () => void;
  /** Adds the tracks that pass the short-track filter to the active queue. */
  onTracks: (tracks: Track[]) => void;
  collect?: (entries: readonly DropEntry[]) => Promise<Track[]>;
  now?: () => number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

export interface DropImport {
  /** Takes a drop event's items; must be called while the event is being dispatched. */
  drop(items: ArrayLike<Pick<DataTransferItem, 'kind' | 'webkitGetAsEntry'>> | null | undefined): Promise<void>;
  dispose(): void;
}

/** The file and folder entries of a drop; other dragged data (text, links) is ignored. */
export function entriesOf(
  items: ArrayLike<Pick<DataTransferItem, 'kind' | 'webkitGetAsEntry'>> | null | undefined,
): DropEntry[] {
  const entries: DropEntry[] = [];
  for (let i = 0; i < (items?.length ?? 0); i += 1) {
    const item = items![i];
    if (item.kind !== 'file') continue;
    const entry = item.webkitGetAsEntry() as unknown as DropEntry | null;
    if (entry && (entry.isFile || entry.isDirectory)) entries.push(entry);
  }
  return entries;
}

export function createDropImport(options: DropImportOptions): DropImport {
  const now = options.now ?? Date.now;
  const setTimer = options.setTimer ?? ((run: () => void, ms: number) => setTimeout(run, ms));
  const clearTimer = options.clearTimer ?? ((timer: unknown) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  const collect = options.collect ?? ((entries: readonly DropEntry[]) => collectDroppedTracks(entries));
  // Newest first; a few, since a second drop may land while the first is still walked.
  let recent: { paths: string[]; at: number }[] = [];
  /** Drops waiting for the host's paths: each can be woken by new paths or given up. */
  const waiting = new Set<{ wake: () => void; giveUp: () => void }>();
  let disposed = false;

  const unlisten = options.listenHostDrops((paths) => {
    const list = Array.isArray(paths) ? paths.filter((p) => typeof p === 'string') : [];
    recent = [{ paths: list, at: now() }, ...recent].slice(0, RECENT_HOST_DROPS);
    for (const waiter of [...waiting]) waiter.wake();
  });

  /** The host's paths of the dropped items, taken so that no later drop reuses them. */
  const take = (names: string[]): Map<string, string> | null => {
    recent = recent.filter((drop) => now() - drop.at <= HOST_PATHS_KEEP_MS);
    for (const drop of recent) {
      const match = matchDroppedPaths(names, drop.paths);
      if (match) {
        recent = recent.filter((other) => other !== drop);
        return match;
      }
    }
    return null;
  };

  const pathsFor = (names: string[]): Promise<Map<string, string> | null> => {
    const ready = take(names);
    if (ready) return Promise.resolve(ready);
    return new Promise((resolve) => {
      const waiter = {
        wake: () => {
          const match = take(names);
          if (match) finish(match);
        },
        giveUp: () => finish(null),
      };
      const finish = (match: Map<string, string> | null) => {
        waiting.delete(waiter);
        clearTimer(timer);
        resolve(match);
      };
      const timer = setTimer(waiter.giveUp, HOST_PATHS_WAIT_MS);
      waiting.add(waiter);
    });
  };

  return {
    async drop(items) {
      // Entries can only be taken while the event is dispatched; the walk comes after.
      const entries = entriesOf(items);
      if (entries.length === 0) return;
      const tracks = await collect(entries);
      if (tracks.length === 0 || disposed) return;
      const paths = await pathsFor(entries.map((entry) => entry.name));
      if (disposed) return;
      options.onTracks(paths ? withFullPaths(tracks, paths) : tracks);
    },
    dispose() {
      disposed = true;
      unlisten();
      for (const waiter of [...waiting]) waiter.giveUp();
    },
  };
}
