// Text lookup for the two interface languages. The page knows Hebrew (right to
// left, the default) and English (left to right); any other code can only come
// from an edited store or an old backup and is handled by the rules below.

export type LangCode = 'he' | 'en';

/** A language as the page may meet it: one of ours, or whatever storage held. */
export type Lang = LangCode | (string & {});

export const DEFAULT_LANG: LangCode = 'he';

/** Named placeholder values; each `{name}` in a text is replaced once. */
export type PlaceholderValues = Readonly<Record<string, string | number>>;

/**
 * A string table: both columns must hold exactly the same keys, so a key
 * missing from either language is a compile error at the table's definition.
 */
export type StringTable<K extends string> = { readonly he: Readonly<Record<K, string>>; readonly en: Readonly<Record<K, string>> };

/** Replaces each `{name}` by its value's text. No text holds a placeholder twice. */
export function fillPlaceholders(text: string, values?: PlaceholderValues): string {
  if (!values) return text;
  let out = text;
  for (const name of Object.keys(values)) {
    const text = String(values[name]);
    // A function replacer keeps "$&" and friends in a value literal.
    out = out.replace(`{${name}}`, () => text);
  }
  return out;
}

function textOf(column: Readonly<Record<string, string>> | undefined, key: string): string | undefined {
  if (!column || !Object.prototype.hasOwnProperty.call(column, key)) return undefined;
  return column[key];
}

/**
 * Main-table lookup: the current language's text, else the Hebrew text when
 * that one is missing or empty, else the key itself.
 */
export function lookupMain(
  table: { readonly [lang: string]: Readonly<Record<string, string>> | undefined },
  lang: Lang,
  key: string,
  values?: PlaceholderValues,
): string {
  const own = textOf(table[lang], key);
  const hebrew = textOf(table.he, key);
  const text = own ? own : hebrew ? hebrew : key;
  return fillPlaceholders(text, values);
}

/**
 * Component-table lookup: the column of `lang` (Hebrew for an empty code,
 * English for a code we do not know), with no fallback to the other language;
 * a missing key gives the empty text.
 */
export function lookupComponent(
  table: { readonly he: Readonly<Record<string, string>>; readonly en: Readonly<Record<string, string>> },
  lang: Lang,
  key: string,
  values?: PlaceholderValues,
): string {
  const column = lang === '' || lang === 'he' ? table.he : table.en;
  return fillPlaceholders(textOf(column, key) ?? '', values);
}

/** Makes a typed lookup for one component's table. */
export function componentLookup<K extends string>(table: StringTable<K>) {
  return (lang: Lang, key: K, values?: PlaceholderValues): string => lookupComponent(table, lang, key, values);
}

/** A text written as a pair: Hebrew for `he`, English for every other code. */
export function pair(lang: Lang, hebrew: string, english: string): string {
  return lang === 'he' ? hebrew : english;
}

export type Direction = 'rtl' | 'ltr';

/** Writing direction of a language: right to left for Hebrew only. */
export function directionOf(lang: Lang): Direction {
  return lang === 'he' ? 'rtl' : 'ltr';
}

/**
 * Props that give a region its direction and text alignment. Every view,
 * panel, dialog and bar spreads these on its outermost element.
 */
export function dirProps(lang: Lang): { dir: Direction; className: string } {
  const dir = directionOf(lang);
  return { dir, className: dir === 'rtl' ? 'text-right' : 'text-left' };
}

/** Reads a stored language code; nothing stored means Hebrew. */
export function parseStoredLang(value: string | null): Lang {
  return value === null || value === '' ? DEFAULT_LANG : value;
}
