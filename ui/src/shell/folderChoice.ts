// The one road from "choose a folder" to a loaded library, for the library
// view's button and the onboarding alike: the dialog, the scan with the
// overlay up, the tree handed to the root. One choice runs at a time.
import { getAllTracksFromNode, type Folder } from '../library/model';
import type { ScanControls } from './useScanState';

export interface FolderChoiceDeps {
  /** The dialog and the scan; null when nothing was chosen. */
  pick(): Promise<Folder | null>;
  scan: Pick<ScanControls, 'onScanStart' | 'onScanUpdate' | 'onScanEnd'>;
  /** Makes the scanned tree the library. */
  onLoaded(folder: Folder): void;
  log?(message: string, error: unknown): void;
}

/**
 * Makes the choice operation. It resolves with the loaded folder, or null
 * when the dialog was cancelled, the scan failed (logged) or a choice was
 * already running.
 */
export function createFolderChoice(deps: FolderChoiceDeps): () => Promise<Folder | null> {
  let running = false;
  return async () => {
    if (running) return null;
    running = true;
    deps.scan.onScanStart();
    try {
      const folder = await deps.pick();
      if (!folder) return null;
      deps.onLoaded(folder);
      // Every scanned track counts, without the short-track filter.
      const count = getAllTracksFromNode(folder).length;
      deps.scan.onScanUpdate(count, count);
      return folder;
    } catch (error) {
      (deps.log ?? ((message, detail) => console.warn(message, detail)))('Directory picking aborted or failed:', error);
      return null;
    } finally {
      running = false;
      deps.scan.onScanEnd();
    }
  };
}
