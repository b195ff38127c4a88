// Applying the theme setting to the document: the `light` or `dark` mark on the
// root element, and for `system` a live watch of the desktop's colour-scheme
// preference: the one the host reads from the desktop where it states one,
// else the web engine's own media query. The setting itself is held and
// stored by the settings store.
import type { DesktopColorScheme } from '../bridge';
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
  /** The desktop's preference as the host reads it, and its changes. */
  watchDesktopScheme?: (listener: (scheme: DesktopColorScheme) => void) => () => void;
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
  if (setting !== 'system') {
    setMark(env.root, setting);
    return () => {};
  }
  const query = env.matchMedia?.(DARK_QUERY);
  let desktop: DesktopColorScheme = null;
  const show = () => setMark(env.root, desktop ?? effectiveLook('system', query?.matches ?? false));
  show();
  query?.addEventListener('change', show);
  const stopWatching = env.watchDesktopScheme?.((scheme) => {
    desktop = scheme;
    show();
  });
  return () => {
    query?.removeEventListener('change', show);
    stopWatching?.();
  };
}
