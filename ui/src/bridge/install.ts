// Imported once by the page's main module: connects to the host and assigns
// `window.electronAPI` while the main module is evaluated.
import { getHost } from '../host';
import { installElectronAPI } from './electron-api';

getHost();
installElectronAPI();
