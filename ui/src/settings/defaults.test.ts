import { describe, expect, it } from 'vitest';
import { parseStoredLang, parseStoredTheme, SETTING_KEYS, SETTINGS_DEFAULTS, settingsFromStored } from './defaults';

describe('stored settings', () => {
  it.each([
    [null, 'he'],
    ['', 'he'],
    ['en', 'en'],
    ['he', 'he'],
  ])('stored language %j reads as %j', (stored, expected) => {
    expect(parseStoredLang(stored)).toBe(expected);
  });

  it.each([
    [null, 'dark'],
    ['light', 'light'],
    ['system', 'system'],
    ['Dark', 'dark'],
    ['', 'dark'],
  ])('stored theme %j reads as %j', (stored, expected) => {
    expect(parseStoredTheme(stored)).toBe(expected);
  });

  it('reads the four stored keys in their formats, and every other setting from the defaults', () => {
    const stored: Record<string, string> = {
      'tunova-lang': 'en',
      theme: 'system',
      'tunova-library-path': '/music',
      'tunova-sound-check': 'true',
      // Not stored settings: values under such names are never read.
      volume: '0.1',
      crossfadeDuration: '9',
    };
    const settings = settingsFromStored((key) => stored[key] ?? null);
    expect(settings).toEqual({
      ...SETTINGS_DEFAULTS,
      lang: 'en',
      theme: 'system',
      libraryPath: '/music',
      soundCheck: true,
    });
    expect(Object.keys(settings)).toEqual(SETTING_KEYS);
  });

  it('gives each reading its own equalizer record', () => {
    const a = settingsFromStored(() => null);
    const b = settingsFromStored(() => null);
    expect(a.eqSettings).toEqual(SETTINGS_DEFAULTS.eqSettings);
    expect(a.eqSettings).not.toBe(b.eqSettings);
    expect(a.eqSettings.bands).not.toBe(SETTINGS_DEFAULTS.eqSettings.bands);
  });

  it.each([
    ['true', true],
    ['TRUE', false],
    ['1', false],
    [null, false],
  ])('reads the stored sound check %j as %s', (stored, expected) => {
    expect(settingsFromStored((key) => (key === 'tunova-sound-check' ? stored : null)).soundCheck).toBe(expected);
  });

  it('reads an empty stored library path as none', () => {
    expect(settingsFromStored((key) => (key === 'tunova-library-path' ? '' : null)).libraryPath).toBeNull();
  });
});
