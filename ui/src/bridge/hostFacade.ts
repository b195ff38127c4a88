// The page's one way to the host facade. The main module installs the real
// facade at start-up (install.ts); a page without a host (the unit tests, a
// plain browser) has none, and each caller does without it. Tests set a fake
// of the same interface.
import type { ElectronAPI } from './electron-api';

let current: ElectronAPI | null = null;

/** The installed facade; null on a page without a host. */
export function hostFacade(): ElectronAPI | null {
  return current;
}

/** Installs the facade (the main module) or a test's fake; null removes it. */
export function setHostFacade(api: ElectronAPI | null): void {
  current = api;
}
