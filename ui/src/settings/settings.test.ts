import { describe, expect, it } from 'vitest';
import { clampTo, onGrid, type NumberRange } from './descriptor';
import {
  BACKUP_SETTING_KEYS,
  descriptorOf,
  parseStoredLang,
  parseStoredTheme,
  SETTING_KEYS,
  SETTINGS,
  SETTINGS_DEFAULTS,
  settingsFromStored,
  STORED_SETTING_KEYS,
} from './settings';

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

describe('the descriptors', () => {
  // What a new setting must keep to: these catch a descriptor whose parts disagree.
  it.each(SETTING_KEYS)(
    '%s: its default is in its range and on its grid, and survives its stored form and backup field',
    (key) => {
      const d = descriptorOf(key);
      const value = SETTINGS_DEFAULTS[key];
      if (d.range) {
        expect(d.range.min).toBeLessThan(d.range.max);
        expect(clampTo(d.range, value as number)).toBe(value);
        expect(onGrid(d.range, value as number)).toBe(value);
      }
      if (d.stored) expect(d.stored.read(d.stored.write(value as never))).toEqual(value);
      if (d.backup) expect(d.backup(JSON.parse(JSON.stringify(value)), key)).toEqual(value);
    },
  );

  it('keeps the stored keys and formats the page has always used', () => {
    expect(STORED_SETTING_KEYS.map((key) => descriptorOf(key).stored!.key)).toEqual([
      'theme',
      'tunova-lang',
      'tunova-sound-check',
      'tunova-library-path',
      'tunova-resume',
    ]);
  });

  it('names the backup file’s general fields in the file’s order', () => {
    expect(BACKUP_SETTING_KEYS).toEqual([
      'volume',
      'isMuted',
      'speed',
      'pitch',
      'exclusionEnabled',
      'exclusionThreshold',
      'crossfadeDuration',
      'theme',
      'lang',
      'soundCheck',
      'resumeSession',
    ]);
  });

  it.each([
    [SETTINGS.speed.range, 1.1500000000000001, 1.15],
    [SETTINGS.speed.range, 0.52, 0.5],
    [SETTINGS.speed.range, 0.53, 0.55],
    [SETTINGS.pitch.range, 2.5, 3],
    [SETTINGS.exclusionThreshold.range, 44.6, 45],
  ] as [NumberRange, number, number][])(
    'puts a slider value of %o, %s, on the grid as %s',
    (range, value, expected) => {
      expect(onGrid(range, value)).toBe(expected);
    },
  );
});
