// The equalizer settings record: kept by the settings store (and in backups),
// edited in the equalizer panel, and heard through the engine's pre-amplifier
// and equalizer stages. The sound check's compressor settings live here too.

/** Band centre frequencies in Hz, lowest first. */
export const EQ_FREQUENCIES = [31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000] as const;

export interface EqSettings {
  enabled: boolean;
  /** Ten gains in dB, one per band of EQ_FREQUENCIES. */
  bands: number[];
  /** Percent, 0..100: 0 to +12 dB on the low shelf. */
  bassBoost: number;
  /** Percent, 0..100: 0 to +12 dB on the high shelf. */
  trebleBoost: number;
  /** Pre-amplifier in dB. */
  preamp: number;
}

export function defaultEqSettings(): EqSettings {
  return { enabled: true, bands: EQ_FREQUENCIES.map(() => 0), bassBoost: 0, trebleBoost: 0, preamp: 0 };
}

/** Shelf gain in dB for a boost percentage: 0..100 % maps to 0..12 dB, no cut. */
export function shelfGainDb(percent: number): number {
  return (percent / 100) * 12;
}

/** Linear gain of the pre-amplifier for a value in dB (applied only while the equalizer is on). */
export function preampLinear(db: number): number {
  return Math.pow(10, db / 20);
}

/** Compressor parameters of the sound check; while it is off the leveller routes the sound around the compressor. */
export const SOUND_CHECK_ON = { threshold: -24, knee: 30, ratio: 3, attack: 0.1, release: 0.25 } as const;
