// The interface language: read once from "tunova-lang" (Hebrew when nothing is
// stored), written back at start and after every change.
import { useEffect, useState } from 'react';
import { parseStoredLang, type Lang } from './i18n/lookup';
import { readPreference, STORAGE_KEYS, writePreference } from './preferences';

export function useLanguage(): [Lang, (lang: Lang) => void] {
  const [lang, setLang] = useState<Lang>(() => parseStoredLang(readPreference(STORAGE_KEYS.lang)));
  useEffect(() => {
    writePreference(STORAGE_KEYS.lang, lang);
  }, [lang]);
  return [lang, setLang];
}
