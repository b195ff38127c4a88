// Drag-and-drop import: what was dropped on the window becomes tracks. The
// engine gives the page file and folder entries without paths; the walk
// keeps the files with an audio extension, descends into folders to any
// depth, measures each file's length and returns the tracks sorted by name,
// each with its path relative to the drop.
//
// The desktop host also sees the drop, with full paths ("files-dropped").
// Where those name the dropped items, `withFullPaths` turns the relative
// paths into real ones; such tracks are then ordinary files on disk, played
// and read through the host like library tracks, so the tag editor, lyrics
// and show-in-folder work for them and they stay playable after a restart.
import { UNKNOWN_ARTIST, type Track } from '../domain/track';
import { isAudioExtension } from '../host/audioFiles';
import { fullDecimal } from '../kit/fullDecimal';
import { getAudioDuration } from './audioDuration';
import { nameFromFileName } from './model';

export const DROPPED_ALBUM = 'Dropped Files';

/** A dropped file's content as the walk reads it. */
export interface DroppedFile extends Blob {
  readonly name: string;
}

/**
 * The part of the platform's file and directory entries the walk uses
 * (FileSystemFileEntry and FileSystemDirectoryEntry).
 */
export interface DropEntry {
  readonly isFile: boolean;
  readonly isDirectory: boolean;
  readonly name: string;
  file?(success: (file: DroppedFile) => void, failure?: (error: unknown) => void): void;
  createReader?(): { readEntries(success: (entries: DropEntry[]) => void, failure?: (error: unknown) => void): void };
}

export interface DropImportDeps {
  getDuration?: (file: Blob) => Promise<number>;
  now?: () => number;
  random?: () => number;
  log?: (message: string, error: unknown) => void;
}

/** Whether a file name ends in one of the player's audio extensions, in any case. */
export function isAudioFileName(name: string): boolean {
  const dot = name.lastIndexOf('.');
  return dot >= 0 && isAudioExtension(name.slice(dot + 1));
}

function join(prefix: string, name: string): string {
  return prefix === '' ? name : `${prefix}/${name}`;
}

function readFile(entry: DropEntry): Promise<DroppedFile> {
  return new Promise((resolve, reject) => {
    if (!entry.file) {
      reject(new Error('not a file entry'));
      return;
    }
    entry.file(resolve, reject);
  });
}

/** Every entry of a folder: the platform hands them out in batches until one comes back empty. */
async function readAllEntries(entry: DropEntry): Promise<DropEntry[]> {
  if (!entry.createReader) return [];
  const reader = entry.createReader();
  const all: DropEntry[] = [];
  for (;;) {
    const batch = await new Promise<DropEntry[]>((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return all;
    all.push(...batch);
  }
}

/**
 * Turns the entries of one drop into tracks sorted by name. Never fails as a
 * whole: a file or folder that cannot be read is logged and left out. The
 * top-level items are walked at the same time; inside a folder one file at a
 * time, each length probe finishing before the next begins.
 */
export async function collectDroppedTracks(entries: readonly DropEntry[], deps: DropImportDeps = {}): Promise<Track[]> {
  const getDuration = deps.getDuration ?? ((file: Blob) => getAudioDuration(file));
  const now = deps.now ?? Date.now;
  const random = deps.random ?? Math.random;
  const log = deps.log ?? ((message: string, error: unknown) => console.error(message, error));
  const result: Track[] = [];

  const walk = async (entry: DropEntry, prefix: string): Promise<void> => {
    if (entry.isFile) {
      if (!isAudioFileName(entry.name)) return;
      let file: DroppedFile;
      try {
        file = await readFile(entry);
      } catch (error) {
        log('Error reading dropped file entry', error);
        return;
      }
      const duration = await getDuration(file);
      result.push({
        id: `drop-${now()}-${fullDecimal(random())}-${file.name}`,
        name: nameFromFileName(file.name),
        artist: UNKNOWN_ARTIST,
        album: DROPPED_ALBUM,
        duration,
        file,
        size: file.size,
        path: join(prefix, file.name),
      });
    } else if (entry.isDirectory) {
      let children: DropEntry[] = [];
      try {
        children = await readAllEntries(entry);
      } catch (error) {
        log('Error reading directory entries', error);
      }
      const inner = join(prefix, entry.name);
      for (const child of children) await walk(child, inner);
    }
  };

  await Promise.all(entries.map((entry) => walk(entry, '')));
  return result.sort((a, b) => a.name.localeCompare(b.name));
}

// ---- full paths from the host ----------------------------------------------------------

function baseName(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, '');
  return trimmed.slice(Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\')) + 1);
}

/**
 * The host's full path of each dropped item, by the item's name, when the
 * host's paths name every one of `names` exactly once; null otherwise (the
 * paths belong to another drop, or two items share a name and cannot be
 * told apart).
 */
export function matchDroppedPaths(names: readonly string[], hostPaths: readonly string[]): Map<string, string> | null {
  const byName = new Map<string, string | null>();
  for (const path of hostPaths) {
    const name = baseName(path);
    byName.set(name, byName.has(name) ? null : path);
  }
  const out = new Map<string, string>();
  for (const name of names) {
    const path = byName.get(name);
    if (path === undefined || path === null) return null;
    out.set(name, path);
  }
  return out;
}

/**
 * Tracks whose relative path starts with a dropped item that the host named
 * get the full path instead. Such a track is a file on disk like any other:
 * it drops the page's handle to the content, so playback and tag reading go
 * through the host (which also plays and reads Ogg, FLAC and MP4 files the
 * page's own reader cannot), before and after a restart alike.
 */
export function withFullPaths(tracks: readonly Track[], itemPaths: ReadonlyMap<string, string>): Track[] {
  return tracks.map((track) => {
    const slash = track.path.indexOf('/');
    const item = slash < 0 ? track.path : track.path.slice(0, slash);
    const full = itemPaths.get(item);
    if (full === undefined) return track;
    const windows = !full.includes('/') && full.includes('\\');
    const rest = slash < 0 ? '' : track.path.slice(slash + 1);
    const path =
      rest === ''
        ? full
        : `${full.replace(/[\\/]+$/, '')}${windows ? '\\' : '/'}${windows ? rest.replace(/\//g, '\\') : rest}`;
    const onDisk: Track = { ...track, path };
    delete onDisk.file;
    return onDisk;
  });
}
