// The library's calls to the host: the folder dialog, the folder scan and the
// reveal in the file manager. Components never reach the host themselves.
import { getHost } from '../host';
import { hostFacade, scanDirectoryNative } from '../bridge';
import { folderFromScan, type Folder } from './model';

export const FOLDER_DIALOG_TITLE = 'בחר תיקיית מוזיקה / Select Music Folder';

/**
 * Scans the folder at `dirPath`; rejects with the host's error text.
 * `answered` is told when the host's answer has arrived, before the tree is
 * built from it. `library` marks the library's own folder (see scanDirectoryNative).
 */
export async function scanDirectory(dirPath: string, answered?: () => void, library = false): Promise<Folder> {
  const scanned = await scanDirectoryNative(dirPath, { library });
  answered?.();
  return folderFromScan(scanned);
}

/**
 * Lets the user choose one folder and scans it. Gives null when the dialog is
 * cancelled or gives anything but one path. Errors of the dialog or the scan
 * are logged and passed on.
 */
export async function pickAndScanFolder(): Promise<Folder | null> {
  try {
    const picked: unknown = await getHost().openFolderDialog({ title: FOLDER_DIALOG_TITLE });
    if (typeof picked !== 'string' || picked === '') return null;
    return await scanDirectory(picked, undefined, true);
  } catch (error) {
    console.error('Failed to pick or scan folder:', error);
    throw error;
  }
}

/** Whether the reveal-in-folder button can be offered (the facade is present). */
export function canShowInFolder(): boolean {
  return hostFacade() !== null;
}

/** Asks the host to reveal a file; the facade logs failures itself. */
export function showInFolder(path: string): void {
  void hostFacade()?.showItemInFolder(path);
}
