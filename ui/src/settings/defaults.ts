// The page's settings: one record of defaults, and for the settings that are
// stored, their local-storage key and value format. Everything else (the
// sound levels, the equalizer, the short-track filter) starts from its default
// at every start. A backup writes and reads exactly these keys and formats.
//
// A new setting is one field of `Settings` and `SETTINGS_DEFAULTS` (and, when
// it is stored, one entry of `STORED_FORMS`); reading walks the defaults' keys,
// so a missing or unreadable stored value falls back to its default.
import { defaultEqSettings, type EqSettings } from '../audio/eq';
import { DEFAULT_LANG, type Lang } from '../kit/strings';

export type ThemeSetting = 'dark' | 'light' | 'system';

export interface Settings {
  /** Interface language; any stored code is kept (unknown ones read as English in tables). */
  readonly lang: Lang;
  readonly theme: ThemeSetting;
  /** The library folder rescanned at start, null before one was chosen. */
  readonly libraryPath: string | null;
  /** The short-track filter of the library. */
  readonly exclusionEnabled: boolean;
  /** Seconds. */
  readonly exclusionThreshold: number;
  /** 0..1. */
  readonly volume: number;
  readonly isMuted: boolean;
  /** Playback rate of the track players. */
  readonly speed: number;
  /** Semitones. */
  readonly pitch: number;
  /** Seconds; 0 turns the crossfade off. */
  readonly crossfadeDuration: number;
  readonly soundCheck: boolean;
  readonly eqSettings: EqSettings;
}

export const DEFAULT_THEME: ThemeSetting = 'dark';

export const SETTINGS_DEFAULTS: Settings = {
  lang: DEFAULT_LANG,
  theme: DEFAULT_THEME,
  libraryPath: null,
  exclusionEnabled: true,
  exclusionThreshold: 30,
  volume: 0.8,
  isMuted: false,
  speed: 1,
  pitch: 0,
  crossfadeDuration: 3,
  soundCheck: false,
  eqSettings: defaultEqSettings(),
};

/** Reads a stored language code; nothing stored (or empty) means Hebrew. */
export function parseStoredLang(value: string | null): Lang {
  return value === null || value === '' ? DEFAULT_LANG : value;
}

/** Reads a stored theme; anything but the three exact names is the default. */
export function parseStoredTheme(value: string | null): ThemeSetting {
  return value === 'dark' || value === 'light' || value === 'system' ? value : DEFAULT_THEME;
}

/** How one setting lives in local storage. */
export interface StoredForm<T> {
  readonly key: string;
  /** The value for a stored text (null: nothing stored); never throws. */
  read(raw: string | null): T;
  /** The text stored for a value. */
  write(value: T): string;
}

type StoredForms = { readonly [K in keyof Settings]?: StoredForm<Settings[K]> };

export const STORED_FORMS: StoredForms = {
  lang: { key: 'tunova-lang', read: parseStoredLang, write: (lang) => lang },
  theme: { key: 'theme', read: parseStoredTheme, write: (theme) => theme },
  libraryPath: { key: 'tunova-library-path', read: (raw) => (raw ? raw : null), write: (path) => path ?? '' },
  // On only for the exact text "true".
  soundCheck: { key: 'tunova-sound-check', read: (raw) => raw === 'true', write: (on) => (on ? 'true' : 'false') },
};

/** The settings' keys, in the order of the defaults record. */
export const SETTING_KEYS = Object.keys(SETTINGS_DEFAULTS) as (keyof Settings)[];

/** A fresh copy of a default value (the equalizer record is never shared). */
export function defaultOf<K extends keyof Settings>(key: K): Settings[K] {
  const value = SETTINGS_DEFAULTS[key];
  if (key === 'eqSettings') {
    const eq = value as EqSettings;
    return { ...eq, bands: eq.bands.slice() } as Settings[K];
  }
  return value;
}

/**
 * Builds the settings from stored texts by walking the defaults' keys: a
 * stored setting is read through its form, every other one is its default.
 */
export function settingsFromStored(readText: (key: string) => string | null): Settings {
  const out: Record<string, unknown> = {};
  for (const key of SETTING_KEYS) {
    const form = STORED_FORMS[key] as StoredForm<unknown> | undefined;
    out[key] = form ? form.read(readText(form.key)) : defaultOf(key);
  }
  return out as unknown as Settings;
}
