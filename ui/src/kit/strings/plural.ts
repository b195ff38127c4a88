// Texts that hold a count: each is written once per plural form of its
// language, and the form is chosen by the language's plural rules (through
// Intl.PluralRules), so "1 tracks" and "1 שירים" never show. English has one
// and other; Hebrew has one, two and other (older rule data also gives
// "many" for some round numbers). A form a text does not write falls back to
// its `other`, so a text writes `two` only where Hebrew says two differently.
import { fillPlaceholders, type Lang, type PlaceholderValues } from './lookup';

export type PluralCategory = Intl.LDMLPluralRule;

/** One text's forms; `{count}` in a form is replaced by the count. */
export interface PluralForms {
  readonly one: string;
  readonly two?: string;
  readonly other: string;
}

/** A table of counted texts: both columns must hold the same keys. */
export type PluralTable<K extends string> = {
  readonly he: Readonly<Record<K, PluralForms>>;
  readonly en: Readonly<Record<K, PluralForms>>;
};

const rules = new Map<string, Intl.PluralRules>();

/** The plural category of `count` in the table column's language. */
export function pluralCategory(lang: 'he' | 'en', count: number): PluralCategory {
  let rule = rules.get(lang);
  if (!rule) {
    rule = new Intl.PluralRules(lang);
    rules.set(lang, rule);
  }
  return rule.select(count);
}

/** The form of `forms` for `count` in `lang`: its category's, else `other`. */
export function pluralForm(forms: PluralForms, lang: 'he' | 'en', count: number): string {
  const category = pluralCategory(lang, count);
  if (category === 'one') return forms.one;
  if (category === 'two' && forms.two !== undefined) return forms.two;
  return forms.other;
}

/** A typed lookup of a counted table: the text of `key` for `count`, with `{count}` and `values` filled in. */
export type CountLookup<K extends string> = (lang: Lang, key: K, count: number, values?: PlaceholderValues) => string;

/**
 * Makes the lookup of a counted table. Like a component's table, it keeps to
 * its own column: Hebrew for `he` (and the empty code), English for any other.
 */
export function createCountLookup<K extends string>(table: PluralTable<K>): CountLookup<K> {
  return (lang, key, count, values) => {
    const column = lang === '' || lang === 'he' ? 'he' : 'en';
    return fillPlaceholders(pluralForm(table[column][key], column, count), { ...values, count });
  };
}
