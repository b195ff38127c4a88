// What a setting's descriptor says about it: its default, its range, whether
// and how it is kept across restarts, how a backup file reads it, and how it
// reaches the audio engine. The descriptors themselves are in settings.ts.
import type { EqSettings } from '../audio/eq';
import type { A11yKey } from '../kit/strings/a11y';

/** A numeric setting's range, as its sliders offer it and every outside request is held to. */
export interface NumberRange {
  readonly min: number;
  readonly max: number;
  readonly step: number;
  /** Whole numbers only: a slider's value or a backup's is rounded to one. */
  readonly whole: boolean;
}

/** A value held to the range's ends. */
export function clampTo(range: NumberRange, value: number): number {
  return Math.min(range.max, Math.max(range.min, value));
}

/**
 * A slider's value on the range's grid: whole numbers rounded, others to the
 * step without the float dust a step can leave (1.1500000000000001).
 */
export function onGrid(range: NumberRange, value: number): number {
  if (range.whole) return Math.round(value);
  const perUnit = Math.round(1 / range.step);
  return Math.round(value * perUnit) / perUnit;
}

/** How a setting lives in local storage. */
export interface StoredForm<T> {
  readonly key: string;
  /** The value for a stored text (null: nothing stored); never throws. */
  read(raw: string | null): T;
  /** The text stored for a value. */
  write(value: T): string;
}

/** A backup file's value of the wrong kind for its setting. */
export class InvalidSettingValue extends Error {}

/**
 * Reads a setting's field of a backup file's general part (the field is
 * named as the setting); throws InvalidSettingValue for a value of the wrong
 * kind, naming it by `where`.
 */
export type BackupField<T> = (value: unknown, where: string) => T;

/**
 * A number field: a value past the range is brought to the nearest end
 * rather than refusing the file, and a whole-number setting's value is rounded.
 */
export function numberField(range: NumberRange): BackupField<number> {
  return (value, where) => {
    if (typeof value !== 'number' || !Number.isFinite(value)) throw new InvalidSettingValue(`${where} is not a number`);
    return clampTo(range, range.whole ? Math.round(value) : value);
  };
}

export const flagField: BackupField<boolean> = (value, where) => {
  if (typeof value !== 'boolean') throw new InvalidSettingValue(`${where} is not true or false`);
  return value;
};

/** The part of the audio engine the sound settings drive. */
export interface SoundEngine {
  setVolume(value: number): void;
  setMute(muted: boolean): void;
  setSpeed(rate: number): void;
  setPitch(semitones: number): Promise<void>;
  setSoundCheck(enabled: boolean): void;
  setEqSettings(eq: EqSettings): void;
}

/** How a sound setting reaches the engine (the binding in sound.ts follows it). */
export interface EngineBinding<T> {
  apply(engine: SoundEngine, value: T): void;
  /**
   * Given when the page starts too. The others start from the engine's own
   * value, which is their default, since they are not kept across restarts.
   */
  readonly atStart: boolean;
}

export interface SettingDescriptor<T> {
  readonly default: T;
  /** For a record: a copy that shares nothing with the original, so a default or a restore is never shared. */
  readonly copy?: (value: T) => T;
  /** A number's range; its sliders, the backup and the media controls hold values to it. */
  readonly range?: NumberRange;
  /** A record's ranges of its numeric parts, by part (the equalizer's gains and boosts). */
  readonly partRanges?: Readonly<Record<string, NumberRange>>;
  /** The accessible name of its slider. */
  readonly sliderName?: A11yKey;
  /** Kept across restarts under this key and text format; otherwise it starts from its default. */
  readonly stored?: StoredForm<T>;
  /** Written to and read from the backup file's general part, under the setting's name. */
  readonly backup?: BackupField<T>;
  readonly engine?: EngineBinding<T>;
}
