// The theme setting: read from "theme" (dark by default), applied to the
// document and stored at start and after every change; `system` follows the
// operating system until the setting changes.
import { useEffect, useState } from 'react';
import { applyTheme, parseStoredTheme, type ThemeSetting } from './theme';
import { readPreference, STORAGE_KEYS } from './preferences';

export function useThemeSetting(): [ThemeSetting, (theme: ThemeSetting) => void] {
  const [theme, setTheme] = useState<ThemeSetting>(() => parseStoredTheme(readPreference(STORAGE_KEYS.theme)));
  useEffect(
    () =>
      applyTheme(theme, {
        root: document.documentElement,
        matchMedia: typeof window.matchMedia === 'function' ? (query) => window.matchMedia(query) : undefined,
      }),
    [theme],
  );
  return [theme, setTheme];
}
