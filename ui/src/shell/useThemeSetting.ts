// The theme setting: read from "theme" (dark by default), applied to the
// document and stored at start and after every change; `system` follows the
// operating system until the setting changes.
import { useEffect, useLayoutEffect, useState } from 'react';
import { applyTheme, markLook, parseStoredTheme, type ThemeEnvironment, type ThemeSetting } from './theme';
import { readPreference, STORAGE_KEYS } from './preferences';

export function useThemeSetting(): [ThemeSetting, (theme: ThemeSetting) => void] {
  const [theme, setTheme] = useState<ThemeSetting>(() => parseStoredTheme(readPreference(STORAGE_KEYS.theme)));
  // The look's mark is on before the first frame is painted, so a light look
  // does not open with a dark frame that then fades; storing the setting and
  // watching the system follow in the start-up order below.
  useLayoutEffect(() => markLook(theme, documentEnvironment()), []);
  useEffect(() => applyTheme(theme, documentEnvironment()), [theme]);
  return [theme, setTheme];
}

function documentEnvironment(): ThemeEnvironment {
  return {
    root: document.documentElement,
    matchMedia: typeof window.matchMedia === 'function' ? (query) => window.matchMedia(query) : undefined,
  };
}
