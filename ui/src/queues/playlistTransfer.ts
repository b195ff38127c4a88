// Export and import of the active queue as a playlist file: the save and open
// dialogs, the host's text-file commands and the messages around the two
// formats (JSON in playlistFile.ts, M3U/M3U8 in m3u.ts). The chosen file's
// extension decides the format, so both are offered in the same dialogs.
//
// An import reads and checks the whole file before anything changes: a file
// that cannot be read, or names no file that exists, leaves the queue as it
// was. The files a playlist names are checked in one host call. An M3U
// playlist's missing files are left out; a JSON playlist's entries without a
// file are kept, marked unavailable (the queue offers to remove them), since
// the file still names what they were.
import { audioFilesExist, userFiles, type UserFilesOverrides } from '../bridge';
import type { Track } from '../domain/track';
import type { DialogFilter, MessageOptions } from '../host';
import {
  createLookup,
  ct,
  hostErrorText,
  isKnownHostError,
  pit,
  type CountKey,
  type Lang,
  type StringTable,
} from '../kit/strings';
import {
  M3U_FILTER,
  exportM3u8,
  filePathsOf,
  parseM3u,
  resolveAgainstPlaylist,
  tracksFromM3u,
  type M3uLeftOut,
} from './m3u';
import {
  EXPORT_LOG_PREFIX,
  IMPORT_LOG_PREFIX,
  PLAYLIST_FILTER,
  faultLines,
  filePathsToCheck,
  locateEntries,
  markUnavailable,
  parsePlaylist,
  playlistMessage,
  serializePlaylist,
  suggestedPlaylistFileName,
} from './playlistFile';
import { defaultQueueName, type Queue } from './queueOps';

/** JSON first (the dialogs open on it), then M3U. */
export const PLAYLIST_DIALOG_FILTERS: DialogFilter[] = [
  { name: PLAYLIST_FILTER.name, extensions: [...PLAYLIST_FILTER.extensions] },
  { name: M3U_FILTER.name, extensions: [...M3U_FILTER.extensions] },
];

type TransferKey = 'noneFound';

/** What an M3U import says when none of its entries could be opened. */
const transferStrings: StringTable<TransferKey> = {
  he: { noneFound: 'אף אחד מהקבצים ברשימת ההשמעה לא נמצא. התור לא שונה.' },
  en: { noneFound: "None of the playlist's files were found. The queue was not changed." },
};

const transferText = createLookup(transferStrings, 'own-column');

/** Whether the chosen file is an M3U playlist (by its extension); anything else is read as JSON. */
export function isM3uPath(path: string): boolean {
  return /\.m3u8?$/i.test(path);
}

/** A line for each kind of entry left out (kinds with a count of 0 say nothing). */
function countNotes(lang: Lang, notes: readonly (readonly [CountKey, number])[]): string[] {
  return notes.filter(([, count]) => count > 0).map(([key, count]) => ct(lang, key, count));
}

/** A message with a line for each kind of entry left out. */
function withNotes(lang: Lang, message: string, notes: readonly (readonly [CountKey, number])[]): string {
  return [message, ...countNotes(lang, notes)].join('\n');
}

/** A failure's message, with the host's reason on a line of its own where the host named its kind. */
function withReason(lang: Lang, message: string, error: unknown): string {
  return isKnownHostError(error) ? `${message}\n${hostErrorText(lang, error)}` : message;
}

/**
 * How far a long import is: the file being read, its files being checked,
 * then the tags of its entries being read (after the queue holds them).
 */
export type ImportProgress = { step: 'reading' } | { step: 'checking' | 'tags'; done: number; total: number };

/** What the transfer needs from the page around it; the host's by default. */
export type TransferDeps = UserFilesOverrides & {
  lang: Lang;
  /** The subset of `paths` that exist as playable files; `onChecked` hears how many are checked. */
  existingFiles?: (paths: readonly string[], onChecked?: (done: number, total: number) => void) => Promise<Set<string>>;
  /** Told how far an import is, and null once it is over (however it ended). */
  onProgress?: (progress: ImportProgress | null) => void;
  now?: () => number;
  random?: () => number;
};

/** How many paths one existence check asks the host about, so a long playlist shows its progress. */
export const CHECK_CHUNK = 5000;

/** The host's answers for many paths, a chunk a call, as the set of those that exist. */
export async function existingAudioFiles(
  paths: readonly string[],
  check: (paths: readonly string[]) => Promise<boolean[]> = audioFilesExist,
  onChecked?: (done: number, total: number) => void,
): Promise<Set<string>> {
  const unique = [...new Set(paths)];
  const existing = new Set<string>();
  for (let start = 0; start < unique.length; start += CHECK_CHUNK) {
    const chunk = unique.slice(start, start + CHECK_CHUNK);
    const answers = await check(chunk);
    chunk.forEach((path, i) => {
      if (answers[i] === true) existing.add(path);
    });
    onChecked?.(start + chunk.length, unique.length);
  }
  return existing;
}

function resolved(deps: TransferDeps) {
  const progress = deps.onProgress;
  const existingFiles =
    deps.existingFiles ??
    ((paths: readonly string[], onChecked?: (done: number, total: number) => void) =>
      existingAudioFiles(paths, audioFilesExist, onChecked));
  return {
    ...userFiles(deps),
    // The files' check reports each chunk as the import's progress.
    existingFiles: (paths: readonly string[]) =>
      existingFiles(paths, progress ? (done, total) => progress({ step: 'checking', done, total }) : undefined),
  };
}

/**
 * Writes the queue to a file the user picks: JSON, or extended M3U8 when the
 * chosen name ends in .m3u8 or .m3u. A cancelled dialog writes nothing and
 * says nothing.
 */
export async function exportPlaylist(queue: Queue, deps: TransferDeps): Promise<void> {
  const { lang } = deps;
  const io = resolved(deps);
  try {
    const path = await io.saveFileDialog(PLAYLIST_DIALOG_FILTERS, suggestedPlaylistFileName(queue));
    if (path === null) return;
    let text: string;
    let leftOut: M3uLeftOut = { notOnDisk: 0, inexpressible: 0 };
    if (isM3uPath(path)) {
      const name = queue.name !== '' ? queue.name : defaultQueueName(queue.id);
      ({ text, leftOut } = exportM3u8(queue.tracks, path, name));
    } else {
      text = serializePlaylist(queue);
    }
    await io.writeText(path, text);
    io.message(
      withNotes(lang, playlistMessage(lang, 'exported'), [
        ['exportNotOnDisk', leftOut.notOnDisk],
        ['exportInexpressible', leftOut.inexpressible],
      ]),
    );
  } catch (error) {
    io.log(EXPORT_LOG_PREFIX, error);
    io.message(withReason(lang, playlistMessage(lang, 'exportFailed'), error), { kind: 'error' });
  }
}

/** Where an import puts its result: the queue store's operations. */
export interface ImportTarget {
  activeQueueId: number;
  onRenameQueue(id: number, name: string): void;
  onReorderQueue(tracks: Track[]): void;
  /**
   * The entries have joined the queue: their tags are read (in the
   * background), `onProgress` told how many are read; resolves when all are.
   */
  onTracksAdded?(tracks: readonly Track[], onProgress?: (done: number, total: number) => void): Promise<void> | void;
}

type ReadOutcome =
  | { ok: true; name: string | null; tracks: Track[]; notes: string[] }
  | { ok: false; text: string; kind: MessageOptions['kind'] };

async function readM3u(text: string, path: string, deps: TransferDeps): Promise<ReadOutcome> {
  const io = resolved(deps);
  const parsed = parseM3u(text, path);
  const existing = await io.existingFiles(filePathsOf(parsed));
  const result = tracksFromM3u(parsed, (file) => existing.has(file));
  const leftOut = result.missing.length + result.unsupported.length;
  if (leftOut > 0) io.log('Playlist entries left out:', [...result.missing, ...result.unsupported]);
  // A playlist that names entries of which none can be opened would only
  // empty the queue: the files have moved, or this is not a playlist at all.
  if (result.tracks.length === 0 && leftOut > 0) {
    return { ok: false, text: transferText(deps.lang, 'noneFound'), kind: 'warning' };
  }
  const notes = countNotes(deps.lang, [
    ['importMissing', result.missing.length],
    ['importUnsupported', result.unsupported.length],
  ]);
  // Without a "#PLAYLIST:" name the queue takes the file's, as other players name such lists.
  return { ok: true, name: result.name ?? fileStem(path), tracks: result.tracks, notes };
}

/** The file name without its folder and its last extension: "Evening Mix" of "/m/Evening Mix.m3u". */
function fileStem(path: string): string | null {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return stem.trim() !== '' ? stem : null;
}

async function readJson(text: string, path: string, deps: TransferDeps): Promise<ReadOutcome> {
  const { lang } = deps;
  const io = resolved(deps);
  const result = parsePlaylist(text, { now: deps.now?.(), random: deps.random });
  if (!result.ok) {
    if (result.error !== undefined) io.log(IMPORT_LOG_PREFIX, result.error);
    const reasons = faultLines(lang, result.faults);
    const why = pit(lang, 'refusedBecause', { reason: reasons.join('\n') });
    return { ok: false, text: `${playlistMessage(lang, result.message)}\n${why}`, kind: 'error' };
  }
  // Paths relative to the playlist's folder are read as an M3U playlist's are.
  const located = locateEntries(result.tracks, (relative) => resolveAgainstPlaylist(path, relative));
  const existing = await io.existingFiles(filePathsToCheck(located));
  const tracks = markUnavailable(located, (file) => existing.has(file));
  const notes: string[] = [];
  const unavailable = tracks.filter((track) => track.unavailable === true);
  if (unavailable.length > 0) {
    io.log(
      'Playlist entries without a file:',
      unavailable.map((track) => track.path),
    );
    notes.push(
      unavailable.length === 1
        ? pit(lang, 'unavailableOne')
        : pit(lang, 'unavailableMany', { count: unavailable.length }),
    );
  }
  const skipped = result.faults.filter((fault) => fault.kind !== 'name');
  const nameFault = result.faults.filter((fault) => fault.kind === 'name');
  if (skipped.length > 0) {
    notes.push(skipped.length === 1 ? pit(lang, 'skippedOne') : pit(lang, 'skippedMany', { count: skipped.length }));
    notes.push(...faultLines(lang, skipped));
  }
  notes.push(...faultLines(lang, nameFault));
  return { ok: true, name: result.name, tracks, notes };
}

/**
 * Reads a playlist file the user picks into the active queue: its entries
 * replace the queue's, and a name the file gives renames the queue. Playback
 * is not touched.
 */
export async function importPlaylist(target: ImportTarget, deps: TransferDeps): Promise<void> {
  const { lang } = deps;
  const io = resolved(deps);
  const progress = deps.onProgress;
  let outcome: ReadOutcome;
  try {
    const path = await io.openFileDialog(PLAYLIST_DIALOG_FILTERS);
    if (path === null) return;
    progress?.({ step: 'reading' });
    const text = await io.readText(path);
    outcome = isM3uPath(path) ? await readM3u(text, path, deps) : await readJson(text, path, deps);
  } catch (error) {
    progress?.(null);
    io.log(IMPORT_LOG_PREFIX, error);
    io.message(withReason(lang, playlistMessage(lang, 'importFailed'), error), { kind: 'error' });
    return;
  }
  if (!outcome.ok) {
    progress?.(null);
    io.message(outcome.text, { kind: outcome.kind });
    return;
  }
  if (outcome.name !== null) target.onRenameQueue(target.activeQueueId, outcome.name);
  target.onReorderQueue(outcome.tracks);
  const tags = progress
    ? target.onTracksAdded?.(outcome.tracks, (done, total) => progress({ step: 'tags', done, total }))
    : target.onTracksAdded?.(outcome.tracks);
  io.message([playlistMessage(lang, 'imported'), ...outcome.notes].join('\n'));
  // The queue holds the entries now; their tags follow, and the progress with them.
  if (progress) {
    const over = () => progress(null);
    void Promise.resolve(tags).then(over, over);
  }
}
