// Typed calls of the host's eight commands, the batch tag command and the batch existence check. Each resolves with the command's
// result and rejects with the host's error text (a string).
import { getHost } from '../host';
import type { BatchTagRecord, MetadataResult, Mp3Tags, ScannedFolder } from './records';

/**
 * Scans a folder the user gave the player. With `library`, the folder is the
 * library's: the host keeps it, so it may be scanned again at the next start.
 */
export function scanDirectoryNative(dirPath: string, options: { library?: boolean } = {}): Promise<ScannedFolder> {
  const args = options.library ? { dirPath, library: true } : { dirPath };
  return getHost().invoke<ScannedFolder>('scan_directory_native', args);
}

/**
 * The library's tree as the host's cache last knew it, for a library folder
 * that cannot be reached (null when it knows nothing of it).
 */
export function libraryLastKnown(dirPath: string): Promise<ScannedFolder | null> {
  return getHost().invoke<ScannedFolder | null>('library_last_known', { dirPath });
}

export function parseMetadataNative(filePath: string): Promise<MetadataResult> {
  return getHost().invoke<MetadataResult>('parse_metadata_native', { filePath });
}

/**
 * Tags of many files at once, answered by the host from its cache where the
 * files are unchanged. The answer may hold fewer entries than paths (the host
 * stops reading files after a while); they are the first ones, in order.
 * With `withLengths` each file that could be read also has its play length
 * (every file is then opened, so the answer may stop sooner).
 */
export function parseMetadataBatch(
  filePaths: readonly string[],
  options: { withLengths?: boolean } = {},
): Promise<BatchTagRecord[]> {
  const args = options.withLengths ? { filePaths, withLengths: true } : { filePaths };
  return getHost().invoke<BatchTagRecord[]>('parse_metadata_batch', args);
}

/**
 * For each path, whether it names an audio file the player can open (a
 * regular file with an audio name); one call for a whole list, in order.
 */
export function audioFilesExist(filePaths: readonly string[]): Promise<boolean[]> {
  return getHost().invoke<boolean[]>('audio_files_exist', { filePaths });
}

export function writeMp3Tags(filePath: string, tags: Mp3Tags): Promise<true> {
  return getHost().invoke<true>('write_mp3_tags', { filePath, tags });
}

/** The whole text of the LRC file beside the audio file at `filePath`. */
export function readLrcFile(filePath: string): Promise<string> {
  return getHost().invoke<string>('read_lrc_file', { filePath });
}

/** A file the user gave the player (a dialog's choice, the command line, a drop) as text. */
export function readTextFile(filePath: string): Promise<string> {
  return getHost().invoke<string>('read_text_file', { filePath });
}

/** Writes a file the save dialog gave. */
export function writeTextFile(filePath: string, content: string): Promise<null> {
  return getHost().invoke<null>('write_text_file', { filePath, content });
}

export function showItemInFolder(filePath: string): Promise<null> {
  return getHost().invoke<null>('show_item_in_folder', { filePath });
}

/** Opens an http: or https: address outside the app. */
export function openExternalUrl(url: string): Promise<null> {
  return getHost().invoke<null>('open_external_url', { url });
}

/**
 * Asks the host to watch the library folder at `path` (instead of any
 * earlier one; empty for none) and to tell the page of its changes
 * ("library-changed", "library-online").
 */
export function watchLibrary(path: string): Promise<null> {
  return getHost().invoke<null>('watch_library', { path });
}
