// The facade `window.electronAPI`: four commands wrapped into result records
// that never reject. (Media actions reach the page through the playback
// session's own "media-action" subscription, not through this facade.)
import { openExternalUrl, readLrcFile, showItemInFolder, writeMp3Tags } from './commands';
import type { Mp3Tags } from './records';

export interface FacadeResult {
  success: boolean;
  error?: string;
}

export interface LrcResult extends FacadeResult {
  content?: string;
}

export interface ElectronAPI {
  writeTags(filePath: string, tags: Mp3Tags): Promise<FacadeResult>;
  openExternal(url: string): Promise<FacadeResult>;
  readLrc(filePath: string): Promise<LrcResult>;
  showItemInFolder(filePath: string): Promise<FacadeResult>;
}

function failure(name: string, error: unknown): FacadeResult {
  const text = String(error);
  console.error(`electronAPI.${name} failed:`, text);
  return { success: false, error: text };
}

export function createElectronAPI(): ElectronAPI {
  return {
    async writeTags(filePath, tags) {
      try {
        return { success: await writeMp3Tags(filePath, tags) };
      } catch (error) {
        return failure('writeTags', error);
      }
    },
    async openExternal(url) {
      try {
        await openExternalUrl(url);
        return { success: true };
      } catch (error) {
        return failure('openExternal', error);
      }
    },
    async readLrc(filePath) {
      try {
        return { success: true, content: await readLrcFile(filePath) };
      } catch (error) {
        return failure('readLrc', error);
      }
    },
    async showItemInFolder(filePath) {
      try {
        await showItemInFolder(filePath);
        return { success: true };
      } catch (error) {
        return failure('showItemInFolder', error);
      }
    },
  };
}

declare global {
  interface Window {
    electronAPI?: ElectronAPI;
  }
}

/** Assigns `electronAPI` on `target` (the page's window). */
export function installElectronAPI(target: Window = window): ElectronAPI {
  const api = createElectronAPI();
  target.electronAPI = api;
  return api;
}
