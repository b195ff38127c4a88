// The tag editor's way to the host: the facade's `writeTags` (which never
// rejects) and the page's own reading of a chosen picture.
import { createElectronAPI, type ElectronAPI } from '../../bridge';
import { readBlobAsBase64, type TagSaveDeps } from './tagEdit';

let fallback: ElectronAPI | null = null;

/** The page's facade, as the main module installed it; a facade of our own where none was. */
function facade(): ElectronAPI {
  if (typeof window !== 'undefined' && window.electronAPI) return window.electronAPI;
  fallback ??= createElectronAPI();
  return fallback;
}

export const hostTagSave: TagSaveDeps = {
  writeTags: (filePath, tags) => facade().writeTags(filePath, tags),
  readBase64: readBlobAsBase64,
};
