// The tag editor's way to the host: the facade's `writeTags` (which never
// rejects) and the page's own reading of a chosen picture. A file written is
// loaded under a new address from then on, while a player already reading it
// goes on with the content it started with.
import { createElectronAPI, hostFacade, type ElectronAPI } from '../../bridge';
import { markFileRewritten } from '../../host/fileRevisions';
import { readBlobAsBase64, type TagSaveDeps } from './tagEdit';

let fallback: ElectronAPI | null = null;

/** The page's facade, as the main module installed it; a facade of our own where none was. */
function facade(): ElectronAPI {
  return hostFacade() ?? (fallback ??= createElectronAPI());
}

export const hostTagSave: TagSaveDeps = {
  async writeTags(filePath, tags) {
    const result = await facade().writeTags(filePath, tags);
    if (result.success) markFileRewritten(filePath);
    return result;
  },
  readBase64: readBlobAsBase64,
};
