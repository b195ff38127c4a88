// Applying the theme setting to the document: the `light` or `dark` mark on the
// root element, and for `system` a live watch of the operating system's
// colour-scheme preference. The setting itself is held and stored by the
// settings store.
import type { ThemeSetting } from '../settings';

export type { ThemeSetting };
export type Look = 'dark' | 'light';

const DARK_QUERY = '(prefers-color-scheme: dark)';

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
 * Applies a setting. For `system` it keeps following the operating system
 * until the returned function is called (the setting changed or the page went
 * away).
 */
export function applyTheme(setting: ThemeSetting, env: ThemeEnvironment): () => void {
  const query = setting === 'system' && env.matchMedia ? env.matchMedia(DARK_QUERY) : undefined;
  setMark(env.root, effectiveLook(setting, query ? query.matches : false));
  if (!query) return () => {};
  const onChange = (event: MediaQueryListEvent) => setMark(env.root, event.matches ? 'dark' : 'light');
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}
