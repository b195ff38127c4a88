// The equalizer panel's presets and the records its controls make. Pure
// functions over the equalizer settings record: every control hands the
// panel's owner a new record with only its own field changed.
import type { EqSettings } from '../audio/eq';
import { signed } from '../kit/signed';
import { pair, type Lang } from '../kit/strings';
import { SETTINGS } from '../settings';

export interface EqPreset {
  /** The preset's name, the Hebrew text shown in Hebrew. */
  readonly name: string;
  /** What the English interface shows. */
  readonly english: string;
  /** Gains in dB for the bands 31 Hz to 16 kHz. */
  readonly gains: readonly number[];
}

export const FLAT_PRESET = 'שטוח (Flat)';
export const BASS_PRESET = 'מגביר באס (Bass)';
/** The bass boost (percent) that the bass preset sets along with its bands. */
export const BASS_PRESET_BOOST = 70;

/** The preset buttons, in display order. */
export const EQ_PRESETS: readonly EqPreset[] = [
  { name: FLAT_PRESET, english: 'Flat', gains: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0] },
  { name: 'רוק (Rock)', english: 'Rock', gains: [4, 3, 2, -2, -3, -1, 2, 4, 5, 5] },
  { name: 'פופ (Pop)', english: 'Pop', gains: [-1, 2, 3, 4, 2, -1, -2, -2, -1, 0] },
  { name: "ג'אז (Jazz)", english: 'Jazz', gains: [3, 2, 1, 2, -1, -1, 0, 1, 2, 3] },
  { name: 'קלאסי (Classical)', english: 'Classical', gains: [3, 2, 2, 2, 0, 0, -1, -2, -2, -3] },
  { name: BASS_PRESET, english: 'Bass Boost', gains: [6, 5, 4, 2, 0, 0, 0, 0, 0, 0] },
  { name: 'מגביר קול (Vocal)', english: 'Vocal Boost', gains: [-3, -3, -2, 0, 2, 4, 4, 3, 1, -1] },
];

/** Labels under the band sliders, lowest band first. */
export const BAND_LABELS = ['31', '62', '125', '250', '500', '1k', '2k', '4k', '8k', '16k'] as const;

/** The ranges of the equalizer's sliders: a band's and the pre-amplifier's gain in dB, a shelf boost in percent. */
export const EQ_RANGES = SETTINGS.eqSettings.partRanges;

/** The preset's label in the interface language: its full name in Hebrew, the English label otherwise. */
export function presetLabel(preset: EqPreset, lang: Lang): string {
  return pair(lang, preset.name, preset.english);
}

/**
 * The record after choosing a preset: its ten gains (a copy), and for the
 * bass preset a bass boost of 70 %; everything else as it was.
 */
export function withPreset(eq: EqSettings, preset: EqPreset): EqSettings {
  return {
    ...eq,
    bands: preset.gains.slice(),
    bassBoost: preset.name === BASS_PRESET ? BASS_PRESET_BOOST : eq.bassBoost,
  };
}

/** The record with one band at a new gain; the other nine keep theirs. */
export function withBand(eq: EqSettings, index: number, gainDb: number): EqSettings {
  const bands = eq.bands.slice();
  bands[index] = gainDb;
  return { ...eq, bands };
}

/** The pre-amplifier read-out: +1.5 dB, 0 dB, -6 dB. */
export function preampReadout(db: number): string {
  return `${signed(db)} dB`;
}
