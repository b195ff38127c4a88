// Text lookup for the two interface languages. The page knows Hebrew (right to
// left, the default) and English (left to right); any other code can only come
// from an edited store or an old backup and is handled by the rules below.
//
// Every table of the page is read through one API: `createLookup(table, rule)`
// makes the typed lookup of a table (`t`, `lt`, `pbt` are all made by it).
// The root's table falls back to Hebrew; a component's table keeps to its
// own column. `pair` is for the few texts written in place as a pair.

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
export type StringTable<K extends string> = {
  readonly he: Readonly<Record<K, string>>;
  readonly en: Readonly<Record<K, string>>;
};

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

/**
 * How a table answers for a language or key it lacks: `hebrew-fallback` (the
 * root's table) gives the Hebrew text, then the key; `own-column` (a
 * component's table) gives the English column for an unknown code and the
 * empty text for a missing key.
 */
export type LookupRule = 'hebrew-fallback' | 'own-column';

/** A typed lookup of one table: a key missing from the table is a compile error at the call. */
export type Lookup<K extends string> = (lang: Lang, key: K, values?: PlaceholderValues) => string;

/** Makes the typed lookup of a table under its rule. */
export function createLookup<K extends string>(table: StringTable<K>, rule: LookupRule): Lookup<K> {
  if (rule === 'hebrew-fallback') return (lang, key, values) => lookupMain(table, lang, key, values);
  return (lang, key, values) => lookupComponent(table, lang, key, values);
}

/** A text written as a pair: Hebrew for `he`, English for every other code. */
export function pair(lang: Lang, hebrew: string, english: string): string {
  return lang === 'he' ? hebrew : english;
}
