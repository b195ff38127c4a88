import { describe, expect, it } from 'vitest';
import { countStrings, ct } from './counts';
import { pluralForm } from './plural';

describe('counted texts', () => {
  it.each([
    ['he', 'tracks', 0, '0 שירים'],
    ['he', 'tracks', 1, 'שיר אחד'],
    ['he', 'tracks', 2, '2 שירים'],
    ['he', 'tracks', 11, '11 שירים'],
    ['he', 'tracksFigure', 1, '1 שיר'],
    ['he', 'plays', 1, 'שמיעה אחת'],
    ['he', 'plays', 20, '20 שמיעות'],
    ['he', 'rateStars', 1, 'דרג כוכב אחד'],
    ['he', 'rateStars', 4, 'דרג 4 כוכבים'],
    ['he', 'seconds', 1, 'שנייה אחת'],
    ['he', 'foundTracks', 1, 'נמצא שיר אחד'],
    ['he', 'foundTracks', 3, 'נמצאו 3 שירים'],
    ['en', 'tracks', 0, '0 tracks'],
    ['en', 'tracks', 1, '1 track'],
    ['en', 'tracks', 2, '2 tracks'],
    ['en', 'plays', 1, '1 play'],
    ['en', 'rateStars', 1, 'Rate 1 star'],
    ['en', 'rateStars', 5, 'Rate 5 stars'],
    ['en', 'scannedFiles', 1, 'Scanned 1 file'],
    ['en', 'seconds', 10, '10 seconds'],
    // A code the page does not know reads the English column, as the component tables do.
    ['fr', 'tracks', 1, '1 track'],
  ] as const)('%s %s %d → %s', (lang, key, count, expected) => {
    expect(ct(lang, key, count)).toBe(expected);
  });

  it('takes Hebrew’s own form for two where a text writes one, and `other` where it does not', () => {
    const forms = { one: 'יום אחד', two: 'יומיים', other: '{count} ימים' };
    expect([1, 2, 3].map((n) => pluralForm(forms, 'he', n))).toEqual(['יום אחד', 'יומיים', '{count} ימים']);
    expect(pluralForm({ one: 'a', other: 'b' }, 'he', 2)).toBe('b');
    expect(pluralForm(forms, 'en', 2)).toBe('{count} ימים');
  });

  it('writes both forms in both languages, with the figure in every form that shows more than one', () => {
    expect(Object.keys(countStrings.en).sort()).toEqual(Object.keys(countStrings.he).sort());
    for (const lang of ['he', 'en'] as const) {
      for (const [key, forms] of Object.entries(countStrings[lang])) {
        expect(forms.one, `${lang}.${key}`).not.toBe('');
        expect(forms.other, `${lang}.${key}`).toContain('{count}');
      }
    }
  });
});
