// Opening files from outside the page: the command line, a later start of
// the program, the desktop's "Open with" (all through the host's
// "open-files") and the media controls' OpenUri. Each item becomes tracks: a
// stream's http(s) address one live-stream track, an audio file one track, a
// folder its audio files as the library scan finds them, a playlist (M3U,
// M3U8 or the player's JSON playlist) its entries. All of them go to the end
// of the active queue in the given order and the first plays. What cannot be
// opened is named in one message; the rest still plays.
//
// Requests are handled one after the other, so two quick starts of the
// program keep their order in the queue.
import { isStreamAddress, type Track } from '../domain/track';
import type { OpenRequestItem } from '../host/types';
import { createLookup, hostErrorText, type Lang, type StringTable } from '../kit/strings';
import { parseM3u, resolveAgainstPlaylist, trackFromEntry, tracksFromM3u } from '../queues/m3u';
import { faultLines, locateEntries, parsePlaylist, type PlaylistFault } from '../queues/playlistFile';

export interface OpenFilesDeps {
  /** The audio files under a folder, as the library scan finds them. */
  scanFolder(path: string): Promise<Track[]>;
  /** A text file's content; rejects with the host's error text. */
  readText(path: string): Promise<string>;
  /** Appends to the active queue and plays the first. */
  appendAndPlay(tracks: Track[]): void;
  /** The tracks have joined the queue: their tags are read (in the background). */
  tagsOfAdded?(tracks: readonly Track[]): void;
  /** Shows a message to the user (a non-blocking box). */
  message(text: string): void;
  lang(): Lang;
}

export type OpenProblem =
  | { kind: 'no-audio'; path: string }
  | { kind: 'unreadable'; path: string; error: string }
  | { kind: 'not-a-playlist'; path: string; faults?: readonly PlaylistFault[] }
  /** A playlist some of whose entries could not be read; the others were opened. */
  | { kind: 'entries-left-out'; path: string; faults: readonly PlaylistFault[] };

type OpenKey = 'title' | 'noAudio' | 'unreadable' | 'notAPlaylist' | 'entriesLeftOut';

const strings: StringTable<OpenKey> = {
  he: {
    title: 'חלק מהפריטים לא נפתחו:',
    noAudio: '{path}: אין בה קובצי שמע',
    unreadable: '{path}: {error}',
    notAPlaylist: '{path}: אינו קובץ רשימת השמעה',
    entriesLeftOut: '{path}: {count} פריטים לא נקראו ולא נוספו:',
  },
  en: {
    title: 'Some items could not be opened:',
    noAudio: '{path}: no audio files in it',
    unreadable: '{path}: {error}',
    notAPlaylist: '{path}: not a playlist file',
    entriesLeftOut: '{path}: {count} entries could not be read and were left out:',
  },
};
const ot = createLookup(strings, 'own-column');

/** The one message naming every problem of a request. */
export function problemsMessage(lang: Lang, problems: readonly OpenProblem[]): string {
  const lines = problems.flatMap((p) => {
    if (p.kind === 'no-audio') return [ot(lang, 'noAudio', { path: p.path })];
    if (p.kind === 'unreadable') {
      return [ot(lang, 'unreadable', { path: p.path, error: hostErrorText(lang, p.error) ?? p.error })];
    }
    // The reasons follow their file, indented under it.
    const reasons = faultLines(lang, p.faults ?? []).map((line) => `  ${line}`);
    if (p.kind === 'entries-left-out') {
      return [ot(lang, 'entriesLeftOut', { path: p.path, count: p.faults.length }), ...reasons];
    }
    return [ot(lang, 'notAPlaylist', { path: p.path }), ...reasons];
  });
  return [ot(lang, 'title'), ...lines].join('\n');
}

function extensionOf(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? '' : name.slice(dot + 1).toLowerCase();
}

/** The track of a single audio file; its tags are read when it plays. */
export function trackOfFile(path: string): Track {
  return trackFromEntry({ kind: 'file', location: path, duration: 0, artist: '', title: '' });
}

/** The tracks of one item, or the problem that kept it from giving any (and one it met on the way). */
async function tracksOfItem(
  item: OpenRequestItem,
  deps: OpenFilesDeps,
): Promise<Track[] | OpenProblem | { tracks: Track[]; problem: OpenProblem }> {
  const { path } = item;
  // A stream's address is played as it is: nothing is read or scanned for it.
  if (isStreamAddress(path))
    return [trackFromEntry({ kind: 'stream', location: path, duration: 0, artist: '', title: '' })];
  try {
    if (item.folder) {
      const tracks = await deps.scanFolder(path);
      return tracks.length > 0 ? tracks : { kind: 'no-audio', path };
    }
    const extension = extensionOf(path);
    if (extension === 'm3u' || extension === 'm3u8') {
      // Entries that name missing files fail when their turn comes to play and are skipped then.
      return tracksFromM3u(parseM3u(await deps.readText(path), path), () => true).tracks;
    }
    if (extension === 'json') {
      const playlist = parsePlaylist(await deps.readText(path));
      if (!playlist.ok) return { kind: 'not-a-playlist', path, faults: playlist.faults };
      // Paths relative to the playlist's folder are read as an M3U playlist's are.
      const tracks = locateEntries(playlist.tracks, (relative) => resolveAgainstPlaylist(path, relative));
      const skipped = playlist.faults.filter((fault) => fault.kind !== 'name');
      return skipped.length > 0 ? { tracks, problem: { kind: 'entries-left-out', path, faults: skipped } } : tracks;
    }
    return [trackOfFile(path)];
  } catch (error) {
    return { kind: 'unreadable', path, error: typeof error === 'string' ? error : String(error) };
  }
}

/** Every item's tracks in order, and the problems met on the way. */
export async function tracksOfItems(
  items: readonly OpenRequestItem[],
  deps: OpenFilesDeps,
): Promise<{ tracks: Track[]; problems: OpenProblem[] }> {
  const tracks: Track[] = [];
  const problems: OpenProblem[] = [];
  for (const item of items) {
    const result = await tracksOfItem(item, deps);
    if (Array.isArray(result)) tracks.push(...result);
    else if ('problem' in result) {
      tracks.push(...result.tracks);
      problems.push(result.problem);
    } else problems.push(result);
  }
  return { tracks, problems };
}

export class FileOpener {
  private queue: Promise<void> = Promise.resolve();
  private disposed = false;

  constructor(private readonly deps: OpenFilesDeps) {}

  /** Opens the items after any request still being read; resolves when done. */
  open = (items: readonly OpenRequestItem[]): Promise<void> => {
    this.queue = this.queue
      .then(async () => {
        if (this.disposed || items.length === 0) return;
        const { tracks, problems } = await tracksOfItems(items, this.deps);
        if (this.disposed) return;
        this.deps.appendAndPlay(tracks);
        this.deps.tagsOfAdded?.(tracks);
        if (problems.length > 0) this.deps.message(problemsMessage(this.deps.lang(), problems));
      })
      // One failed request must not stop the ones after it.
      .catch((error: unknown) => console.error('Failed to open files:', error));
    return this.queue;
  };

  /** Drops what is still being read (the page is going). */
  dispose(): void {
    this.disposed = true;
  }
}
