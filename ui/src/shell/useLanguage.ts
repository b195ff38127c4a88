// The interface language, held by the settings store ("tunova-lang", Hebrew
// when nothing is stored): written back once at start, and on every change.
import { useCallback, useEffect } from 'react';
import type { Lang } from '../kit/strings';
import { useSetting, type SettingsStore } from '../settings';

export function useLanguage(settings: SettingsStore): [Lang, (lang: Lang) => void] {
  const lang = useSetting(settings, 'lang');
  useEffect(() => settings.persist('lang'), [settings]);
  const setLang = useCallback((next: Lang) => settings.set('lang', next), [settings]);
  return [lang, setLang];
}
