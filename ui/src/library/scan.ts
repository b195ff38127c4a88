// The library's calls to the host: the folder dialog, the folder scan and the
// reveal in the file manager. Components never reach the host themselves.
import { getHost } from '../host';
import { folderFromScan, type Folder, type ScannedFolder } from './model';

export const FOLDER_DIALOG_TITLE = 'בחר תיקיית מוזיקה / Select Music Folder';

/** Scans the folder at `dirPath`; rejects with the host's error text. */
export async function scanDirectory(dirPath: string): Promise<Folder> {
  const scanned = await getHost().invoke<ScannedFolder>('scan_directory_native', { dirPath });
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
    return await scanDirectory(picked);
  } catch (error) {
    console.error('Failed to pick or scan folder:', error);
    throw error;
  }
}

/** The part of the host facade the library uses; present only inside the program. */
interface RevealFacade {
  showItemInFolder(filePath: string): Promise<unknown>;
}

function facade(): RevealFacade | undefined {
  const api = (globalThis as { electronAPI?: Partial<RevealFacade> }).electronAPI;
  return api && typeof api.showItemInFolder === 'function' ? (api as RevealFacade) : undefined;
}

/** Whether the reveal-in-folder button can be offered. */
export function canShowInFolder(): boolean {
  return facade() !== undefined;
}

/** Asks the host to reveal a file; the facade logs failures itself. */
export function showInFolder(path: string): void {
  void facade()?.showItemInFolder(path);
}
