// The theme setting, held by the settings store ("theme", dark by default):
// applied to the document, written back at start and stored after every
// change; `system` follows the desktop's preference until the setting changes.
import { useCallback, useEffect, useLayoutEffect } from 'react';
import { applyTheme, markLook, type ThemeEnvironment, type ThemeSetting } from './theme';
import { watchDesktopColorScheme } from '../bridge';
import { useSetting, type SettingsStore } from '../settings';

export function useThemeSetting(settings: SettingsStore): [ThemeSetting, (theme: ThemeSetting) => void] {
  const theme = useSetting(settings, 'theme');
  // The look's mark is on before the first frame is painted, so a light look
  // does not open with a dark frame that then fades; storing the setting and
  // watching the system follow in the start-up order below.
  useLayoutEffect(() => markLook(theme, documentEnvironment()), []);
  useEffect(() => settings.persist('theme'), [settings]);
  useEffect(() => applyTheme(theme, documentEnvironment()), [theme]);
  const setTheme = useCallback((next: ThemeSetting) => settings.set('theme', next), [settings]);
  return [theme, setTheme];
}

function documentEnvironment(): ThemeEnvironment {
  return {
    root: document.documentElement,
    matchMedia: typeof window.matchMedia === 'function' ? (query) => window.matchMedia(query) : undefined,
    watchDesktopScheme: watchDesktopColorScheme,
  };
}
