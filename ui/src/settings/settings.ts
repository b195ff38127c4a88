// The page's settings, one descriptor each: its default, its range, whether it
// is kept across restarts (its local-storage key and text format), whether a
// backup holds it, and how it reaches the audio engine (descriptor.ts says
// what each part means). The settings store, the sound binding, the settings
// cards' sliders, the backup file and the media controls all read these, so a
// new setting is its descriptor here, its card and its strings.
//
// The order is the backup file's: its general part holds the settings that
// have a backup field in this order, so a new one goes after the last of them.
// The engine also hears changes in this order.
import { defaultEqSettings, type EqSettings } from '../audio/eq';
import { DEFAULT_LANG, type Lang } from '../kit/strings';
import {
  flagField,
  InvalidSettingValue,
  numberField,
  type NumberRange,
  type SettingDescriptor,
  type StoredForm,
} from './descriptor';

export type ThemeSetting = 'dark' | 'light' | 'system';

export const DEFAULT_THEME: ThemeSetting = 'dark';

/** Reads a stored language code; nothing stored (or empty) means Hebrew. */
export function parseStoredLang(value: string | null): Lang {
  return value === null || value === '' ? DEFAULT_LANG : value;
}

/** Reads a stored theme; anything but the three exact names is the default. */
export function parseStoredTheme(value: string | null): ThemeSetting {
  return value === 'dark' || value === 'light' || value === 'system' ? value : DEFAULT_THEME;
}

const VOLUME: NumberRange = { min: 0, max: 1, step: 0.02, whole: false };
const SPEED: NumberRange = { min: 0.5, max: 2.5, step: 0.05, whole: false };
const PITCH: NumberRange = { min: -6, max: 6, step: 1, whole: true };
const THRESHOLD: NumberRange = { min: 5, max: 120, step: 5, whole: true };
const CROSSFADE: NumberRange = { min: 0, max: 10, step: 1, whole: true };
// The equalizer's parts, in dB and (the shelf boosts) percent. A backup keeps
// fractional values of each.
const EQ_BAND: NumberRange = { min: -12, max: 12, step: 1, whole: false };
const EQ_PREAMP: NumberRange = { min: -12, max: 12, step: 0.5, whole: false };
const EQ_BOOST: NumberRange = { min: 0, max: 100, step: 1, whole: false };

/** The settings' values; each field has its descriptor in SETTINGS below. */
export interface Settings {
  /** 0..1. */
  readonly volume: number;
  readonly isMuted: boolean;
  /** Playback rate of the track players. */
  readonly speed: number;
  /** Semitones. */
  readonly pitch: number;
  /** The short-track filter of the library. */
  readonly exclusionEnabled: boolean;
  /** Seconds. */
  readonly exclusionThreshold: number;
  /** Seconds; 0 turns the crossfade off. */
  readonly crossfadeDuration: number;
  readonly theme: ThemeSetting;
  /** Interface language; any stored code is kept (unknown ones read as English in tables). */
  readonly lang: Lang;
  readonly soundCheck: boolean;
  /** The library folder rescanned at start, null before one was chosen. */
  readonly libraryPath: string | null;
  readonly eqSettings: EqSettings;
  /** Whether the sound settings, shuffle, repeat and the current entry's place are kept across restarts. */
  readonly resumeSession: boolean;
}

export type SettingKey = keyof Settings;

export const SETTINGS = {
  volume: {
    default: 0.8,
    range: VOLUME,
    backup: numberField(VOLUME),
    engine: { apply: (engine, value) => engine.setVolume(value), atStart: true },
  },
  isMuted: {
    default: false,
    backup: flagField,
    engine: { apply: (engine, muted) => engine.setMute(muted), atStart: false },
  },
  speed: {
    default: 1,
    range: SPEED,
    sliderName: 'speedSlider',
    backup: numberField(SPEED),
    engine: { apply: (engine, rate) => engine.setSpeed(rate), atStart: true },
  },
  pitch: {
    default: 0,
    range: PITCH,
    sliderName: 'pitchSlider',
    backup: numberField(PITCH),
    // The first pitch builds the engine's graph, so it is given at start-up too.
    engine: { apply: (engine, semitones) => void engine.setPitch(semitones), atStart: true },
  },
  exclusionEnabled: {
    default: true,
    backup: flagField,
  },
  exclusionThreshold: {
    default: 30,
    range: THRESHOLD,
    sliderName: 'thresholdSlider',
    backup: numberField(THRESHOLD),
  },
  // The controller reads it at each Next.
  crossfadeDuration: {
    default: 3,
    range: CROSSFADE,
    sliderName: 'crossfadeSlider',
    backup: numberField(CROSSFADE),
  },
  theme: {
    default: DEFAULT_THEME,
    stored: { key: 'theme', read: parseStoredTheme, write: (theme) => theme },
    backup: (value, where) => {
      if (value === 'dark' || value === 'light' || value === 'system') return value;
      throw new InvalidSettingValue(`${where} is not dark, light or system`);
    },
  },
  lang: {
    default: DEFAULT_LANG,
    stored: { key: 'tunova-lang', read: parseStoredLang, write: (lang) => lang },
    // Hebrew and English as they are, the empty code as Hebrew (the default),
    // and any other code as English, which is how the string tables would read it anyway.
    backup: (value, where) => {
      if (typeof value !== 'string') throw new InvalidSettingValue(`${where} is not text`);
      return value === 'he' || value === '' ? 'he' : 'en';
    },
  },
  soundCheck: {
    default: false,
    // On only for the exact text "true".
    stored: { key: 'tunova-sound-check', read: (raw) => raw === 'true', write: (on) => (on ? 'true' : 'false') },
    backup: flagField,
    engine: { apply: (engine, on) => engine.setSoundCheck(on), atStart: true },
  },
  libraryPath: {
    default: null,
    stored: { key: 'tunova-library-path', read: (raw) => (raw ? raw : null), write: (path) => path ?? '' },
  },
  // The backup file holds the equalizer as a part of its own (backupFile.ts).
  eqSettings: {
    default: defaultEqSettings(),
    copy: (eq) => ({ ...eq, bands: eq.bands.slice() }),
    partRanges: { band: EQ_BAND, preamp: EQ_PREAMP, boost: EQ_BOOST },
    engine: { apply: (engine, eq) => engine.setEqSettings(eq), atStart: false },
  },
  // What it keeps is a record of its own (playback/resume.ts).
  resumeSession: {
    default: false,
    stored: { key: 'tunova-resume', read: (raw) => raw === 'true', write: (on) => (on ? 'true' : 'false') },
    backup: flagField,
  },
} satisfies { readonly [K in SettingKey]: SettingDescriptor<Settings[K]> };

type Descriptors = typeof SETTINGS;

/** A setting's descriptor, typed by its value. */
export function descriptorOf<K extends SettingKey>(key: K): SettingDescriptor<Settings[K]> {
  return SETTINGS[key] as unknown as SettingDescriptor<Settings[K]>;
}

/** The settings' keys, in the descriptors' order. */
export const SETTING_KEYS = Object.keys(SETTINGS) as SettingKey[];

/** The settings a backup file's general part holds, in its order. */
export type BackupSettingKey = {
  [K in SettingKey]: Descriptors[K] extends { backup: unknown } ? K : never;
}[SettingKey];

export const BACKUP_SETTING_KEYS = SETTING_KEYS.filter((key) => descriptorOf(key).backup) as BackupSettingKey[];

/** The settings kept across restarts. */
export const STORED_SETTING_KEYS = SETTING_KEYS.filter((key) => descriptorOf(key).stored);

/** The settings with a slider of their own on the settings view. */
export type SliderSettingKey = {
  [K in SettingKey]: Descriptors[K] extends { range: NumberRange; sliderName: string } ? K : never;
}[SettingKey];

/** A fresh copy of a default value (a record is never shared). */
export function defaultOf<K extends SettingKey>(key: K): Settings[K] {
  const descriptor = descriptorOf(key);
  return descriptor.copy ? descriptor.copy(descriptor.default) : descriptor.default;
}

/** Every default, in the descriptors' order. */
export const SETTINGS_DEFAULTS: Settings = Object.fromEntries(
  SETTING_KEYS.map((key) => [key, defaultOf(key)]),
) as unknown as Settings;

/** A stored setting's form; undefined for one that is not kept across restarts. */
export function storedFormOf<K extends SettingKey>(key: K): StoredForm<Settings[K]> | undefined {
  return descriptorOf(key).stored;
}

/**
 * Builds the settings from stored texts by walking the descriptors: a stored
 * setting is read through its form, every other one is its default.
 */
export function settingsFromStored(readText: (key: string) => string | null): Settings {
  const out: Record<string, unknown> = {};
  for (const key of SETTING_KEYS) {
    const form = storedFormOf(key);
    out[key] = form ? form.read(readText(form.key)) : defaultOf(key);
  }
  return out as unknown as Settings;
}
