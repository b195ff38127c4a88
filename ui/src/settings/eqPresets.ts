// The user's own equalizer presets: ten band gains under a name the user
// chose. They are kept across restarts in local storage and go into the backup
// file's general part; both are read here. The operations on the list (save,
// rename, delete) are the equalizer panel's (playback/userPresets.ts).
import { isRecord, member } from '../kit/isRecord';
import { InvalidSettingValue, numberField, type BackupField, type NumberRange, type StoredForm } from './descriptor';

export interface EqUserPreset {
  /** As the user typed it, trimmed; unique among the presets, whatever its letter case. */
  readonly name: string;
  /** Gains in dB for the bands 31 Hz to 16 kHz. */
  readonly bands: readonly number[];
}

/** The most presets kept, and the longest name, in characters. */
export const MAX_EQ_PRESETS = 50;
export const MAX_PRESET_NAME_LENGTH = 40;

const BAND_COUNT = 10;

/** A name as it is kept: trimmed, and at most MAX_PRESET_NAME_LENGTH characters. */
export function cleanPresetName(name: string): string {
  return [...name.trim()].slice(0, MAX_PRESET_NAME_LENGTH).join('').trim();
}

/** What two names are compared by: "Rock" and " rock " are the same name. */
export function presetNameKey(name: string): string {
  return cleanPresetName(name).normalize('NFC').toLocaleLowerCase();
}

/**
 * Reads a list of presets. A value of the wrong kind throws
 * InvalidSettingValue naming it by `where`; a gain past the band's range is
 * brought to the nearest end; entries without a name, or whose name an earlier
 * one has, are left out, as is what lies past MAX_EQ_PRESETS.
 */
export function eqPresetsField(band: NumberRange): BackupField<EqUserPreset[]> {
  const gain = numberField(band);
  return (value, where) => {
    if (!Array.isArray(value)) throw new InvalidSettingValue(`${where} is not a list`);
    const out: EqUserPreset[] = [];
    const seen = new Set<string>();
    value.forEach((entry: unknown, i) => {
      const at = `${where}[${i}]`;
      if (!isRecord(entry)) throw new InvalidSettingValue(`${at} is not an object`);
      const name = member(entry, 'name');
      if (typeof name !== 'string') throw new InvalidSettingValue(`${at}.name is not text`);
      const bands = member(entry, 'bands');
      if (!Array.isArray(bands) || bands.length !== BAND_COUNT) {
        throw new InvalidSettingValue(`${at}.bands is not a list of ${BAND_COUNT} numbers`);
      }
      const gains = bands.map((g, k) => gain(g, `${at}.bands[${k}]`));
      const clean = cleanPresetName(name);
      const key = presetNameKey(clean);
      if (clean === '' || seen.has(key) || out.length >= MAX_EQ_PRESETS) return;
      seen.add(key);
      out.push({ name: clean, bands: gains });
    });
    return out;
  };
}

/** The presets in local storage, as JSON; anything unreadable there reads as none. */
export function storedEqPresets(key: string, band: NumberRange): StoredForm<readonly EqUserPreset[]> {
  const read = eqPresetsField(band);
  return {
    key,
    read: (raw) => {
      if (!raw) return [];
      try {
        return read(JSON.parse(raw), key);
      } catch {
        return [];
      }
    },
    write: (list) => JSON.stringify(list.map(({ name, bands }) => ({ name, bands }))),
  };
}
