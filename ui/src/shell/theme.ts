// Applying the theme setting to the document: the `light` or `dark` mark on the
// root element, the stored setting, and for `system` a live watch of the
// operating system's colour-scheme preference.
import { STORAGE_KEYS, writePreference } from './preferences';

export type ThemeSetting = 'dark' | 'light' | 'system';
export type Look = 'dark' | 'light';

export const DEFAULT_THEME: ThemeSetting = 'dark';

const DARK_QUERY = '(prefers-color-scheme: dark)';

export function parseStoredTheme(value: string | null): ThemeSetting {
  return value === 'dark' || value === 'light' || value === 'system' ? value : DEFAULT_THEME;
}

export function effectiveLook(setting: ThemeSetting, prefersDark: boolean): Look {
  if (setting === 'system') return prefersDark ? 'dark' : 'light';
  return setting;
}

export interface ThemeEnvironment {
  root: HTMLElement;
  matchMedia?: (query: string) => MediaQueryList;
}

function setMark(root: HTMLElement, look: Look): void {
  root.classList.remove('light', 'dark');
  root.classList.add(look);
}

/** Puts the mark of the setting's effective look on the root, and nothing else. */
export function markLook(setting: ThemeSetting, env: ThemeEnvironment): void {
  const prefersDark = setting === 'system' && env.matchMedia ? env.matchMedia(DARK_QUERY).matches : false;
  setMark(env.root, effectiveLook(setting, prefersDark));
}

/**
 * Applies a setting and stores it. For `system` it keeps following the
 * operating system until the returned function is called (the setting
 * changed or the page went away).
 */
export function applyTheme(setting: ThemeSetting, env: ThemeEnvironment): () => void {
  const query = setting === 'system' && env.matchMedia ? env.matchMedia(DARK_QUERY) : undefined;
  setMark(env.root, effectiveLook(setting, query ? query.matches : false));
  writePreference(STORAGE_KEYS.theme, setting);
  if (!query) return () => {};
  const onChange = (event: MediaQueryListEvent) => setMark(env.root, event.matches ? 'dark' : 'light');
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}
