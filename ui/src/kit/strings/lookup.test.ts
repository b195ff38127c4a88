import { describe, expect, it } from 'vitest';
import { fillPlaceholders, lookupComponent, lookupMain, pair } from './lookup';
import { directionOf } from '../direction';
import { mainTable, t } from './main';

describe('main-table lookup', () => {
  const table = {
    he: { both: 'עברית', onlyHe: 'רק עברית', emptyEn: 'עברית ריקה', emptyBoth: '', count: 'נמצאו {count}' },
    en: { both: 'English', onlyHe: undefined as unknown as string, emptyEn: '', emptyBoth: '', count: 'Found {count}' },
  };
  it.each([
    { lang: 'he', key: 'both', expected: 'עברית' },
    { lang: 'en', key: 'both', expected: 'English' },
    { lang: 'en', key: 'emptyEn', expected: 'עברית ריקה' },
    { lang: 'en', key: 'onlyHe', expected: 'רק עברית' },
    { lang: 'en', key: 'emptyBoth', expected: 'emptyBoth' },
    { lang: 'en', key: 'missing', expected: 'missing' },
    { lang: 'fr', key: 'both', expected: 'עברית' },
    { lang: 'en', key: 'count', values: { count: 3 }, expected: 'Found 3' },
  ])('$lang/$key → $expected', ({ lang, key, values, expected }) => {
    expect(lookupMain(table, lang, key, values)).toBe(expected);
  });

  it('fills the real table’s placeholders', () => {
    expect(t('he', 'speedLabel', { value: (1.25).toFixed(2) })).toBe('מהירות השמעה: 1.25x');
    expect(t('en', 'pitchLabel', { value: '+3' })).toBe('Pitch Shift: +3 semitones');
    expect(t('en', 'library')).toBe('Folder Library');
  });

  it('holds a non-empty text for every key in both languages', () => {
    for (const lang of ['he', 'en'] as const) {
      for (const [key, text] of Object.entries(mainTable[lang])) {
        expect(text, `${lang}.${key}`).not.toBe('');
      }
    }
    expect(Object.keys(mainTable.en).sort()).toEqual(Object.keys(mainTable.he).sort());
  });
});

describe('component-table lookup', () => {
  const table = { he: { a: 'א {count}', onlyHe: 'רק' }, en: { a: 'A {count}' } };
  it.each([
    { lang: 'he', key: 'a', expected: 'א 2' },
    { lang: '', key: 'a', expected: 'א 2' },
    { lang: 'en', key: 'a', expected: 'A 2' },
    { lang: 'de', key: 'a', expected: 'A 2' },
    { lang: 'en', key: 'onlyHe', expected: '' },
    { lang: 'he', key: 'missing', expected: '' },
  ])('$lang/$key → $expected', ({ lang, key, expected }) => {
    expect(lookupComponent(table as never, lang, key, { count: 2 })).toBe(expected);
  });
});

describe('pairs, placeholders, direction and the stored code', () => {
  it('shows English in a pair for every code but he', () => {
    expect(pair('he', 'שלום', 'Hello')).toBe('שלום');
    expect(pair('en', 'שלום', 'Hello')).toBe('Hello');
    expect(pair('xx', 'שלום', 'Hello')).toBe('Hello');
  });

  it('replaces each named placeholder and leaves unknown braces alone', () => {
    expect(fillPlaceholders('"{query}" ({count})', { query: 'a', count: 0 })).toBe('"a" (0)');
    expect(fillPlaceholders('{other} x', { count: 1 })).toBe('{other} x');
    expect(fillPlaceholders('{count}', { count: '$&' })).toBe('$&');
  });

  it('reads Hebrew right to left and everything else left to right', () => {
    expect(directionOf('he')).toBe('rtl');
    expect(directionOf('en')).toBe('ltr');
    expect(directionOf('fr')).toBe('ltr');
  });
});
