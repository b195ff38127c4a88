// Imported once by the page's main module: connects to the host, installs the
// facade (also as `window.electronAPI`) while the main module is evaluated,
// and sends links that leave the app to the system's browser.
import { getHost } from '../host';
import { installLinkGuard } from '../host/link-guard';
import { openExternalUrl } from './commands';
import { installElectronAPI } from './electron-api';
import { setHostFacade } from './hostFacade';

getHost();
setHostFacade(installElectronAPI());
installLinkGuard(document, openExternalUrl);
