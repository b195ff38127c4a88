// The interface language, held by the settings store ("tunova-lang", Hebrew
// when nothing is stored): written back once at start, and on every change.
// The document's language and direction follow it, so assistive technology
// reads the texts in the right language and anything placed outside the
// regions (which carry their own direction) runs the right way.
import { useCallback, useEffect, useLayoutEffect } from 'react';
import { directionOf } from '../kit/direction';
import type { Lang } from '../kit/strings';
import { useSetting, type SettingsStore } from '../settings';

export function useLanguage(settings: SettingsStore): [Lang, (lang: Lang) => void] {
  const lang = useSetting(settings, 'lang');
  useEffect(() => settings.persist('lang'), [settings]);
  useLayoutEffect(() => {
    const root = document.documentElement;
    // An unknown code from an old backup reads as English in the tables.
    root.lang = lang === 'he' ? 'he' : 'en';
    root.dir = directionOf(lang);
  }, [lang]);
  const setLang = useCallback((next: Lang) => settings.set('lang', next), [settings]);
  return [lang, setLang];
}
