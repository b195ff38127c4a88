// Loudness levelling: the gain each track plays at, from its ReplayGain or
// R128 tags, or from the loudness the host measured for a track without them
// (in the background: a track never waits for it). The engine asks for a
// source's gain when a player is given it and plays the track at that gain
// from its first sample; a gain learned while the track already plays glides
// to its value. Off by default: every track then plays at 0 dB, as without it.
import type { LoudnessRecord } from '../bridge/records';
import type { LoudnessMode } from '../settings';

export interface LoudnessChoice {
  readonly mode: LoudnessMode;
  /** dB for tracks whose tags state their loudness. */
  readonly preamp: number;
  /** dB for tracks without such tags (measured, or not yet). */
  readonly untaggedPreamp: number;
}

/**
 * The gain in dB a track plays at. "album" takes the album's gain and peak
 * where the tags have them, else the track's. The track's peak caps the gain
 * so its loudest sample stays at full scale at most; without a known peak the
 * gain may lower the track but never raise it.
 */
export function levelledGainDb(record: LoudnessRecord | undefined, choice: LoudnessChoice): number {
  if (choice.mode === 'off') return 0;
  const album = choice.mode === 'album' && record?.albumGain != null;
  const gain = (album ? record.albumGain : record?.trackGain) ?? 0;
  const peak = album ? (record.albumPeak ?? record.trackPeak) : record?.trackPeak;
  const wanted = gain + (record?.source === 'tags' ? choice.preamp : choice.untaggedPreamp);
  const ceiling = peak != null && peak > 0 ? -20 * Math.log10(peak) : 0;
  return Math.min(wanted, ceiling);
}

export interface LoudnessLevelsDeps {
  /** The host's quick answer: tags, or an earlier measurement. */
  read(path: string): Promise<LoudnessRecord>;
  /** The host's measurement of a track without tags (slow, in the background). */
  measure(path: string): Promise<LoudnessRecord>;
  /** The address the players open for a path (the engine asks by address). */
  mediaUrl(path: string): string;
  choice(): LoudnessChoice;
  /** A gain may have changed: the engine asks again for the sources it holds. */
  changed(): void;
  log?(message: string, detail?: unknown): void;
}

const NOTHING_KNOWN: LoudnessRecord = {
  source: 'none',
  trackGain: null,
  trackPeak: null,
  albumGain: null,
  albumPeak: null,
};

/** What the page knows of tracks' loudness, and the measurements it has asked for, one at a time. */
export class LoudnessLevels {
  private readonly known = new Map<string, LoudnessRecord>();
  private readonly pathOfUrl = new Map<string, string>();
  private readonly reading = new Set<string>();
  /** Tracks without tags waiting to be measured, the most wanted first. */
  private measureQueue: string[] = [];
  private measuring = false;

  constructor(private readonly deps: LoudnessLevelsDeps) {}

  /** The gain in dB for a source address; 0 dB (and the untagged pre-amplifier) while nothing is known. */
  gainForUrl = (url: string): number => {
    const path = this.pathOfUrl.get(url);
    return levelledGainDb(path === undefined ? undefined : this.known.get(path), this.deps.choice());
  };

  /**
   * Tracks about to play or playing, the most urgent first: their loudness is
   * read, and those without tags are measured ahead of any asked for earlier.
   * Nothing is asked while levelling is off.
   */
  want(paths: readonly string[]): void {
    if (this.deps.choice().mode === 'off') return;
    const toMeasure: string[] = [];
    for (const path of paths) {
      this.pathOfUrl.set(this.deps.mediaUrl(path), path);
      const record = this.known.get(path);
      if (record?.source === 'none' && this.measureQueue.includes(path)) toMeasure.push(path);
      if (record || this.reading.has(path)) continue;
      this.reading.add(path);
      this.deps
        .read(path)
        .then((read) => {
          this.known.set(path, read);
          if (read.source === 'none') this.queueMeasurement([path], false);
          else this.deps.changed();
        })
        .catch((error: unknown) => {
          this.known.set(path, NOTHING_KNOWN);
          this.deps.log?.('Could not read the loudness of a track:', error);
        })
        .finally(() => this.reading.delete(path));
    }
    if (toMeasure.length > 0) this.queueMeasurement(toMeasure, true);
  }

  /** Drops the measurements not yet started. */
  stop(): void {
    this.measureQueue = [];
  }

  private queueMeasurement(paths: readonly string[], first: boolean): void {
    const rest = this.measureQueue.filter((p) => !paths.includes(p));
    this.measureQueue = first ? [...paths, ...rest] : [...rest, ...paths];
    this.pump();
  }

  private pump(): void {
    if (this.measuring) return;
    const path = this.measureQueue.shift();
    if (path === undefined) return;
    this.measuring = true;
    this.deps
      .measure(path)
      .then((measured) => {
        this.known.set(path, measured);
        this.deps.changed();
      })
      .catch((error: unknown) => {
        // A file that cannot be measured keeps the untagged pre-amplifier alone; it is not asked again.
        this.known.set(path, NOTHING_KNOWN);
        this.deps.log?.('Could not measure the loudness of a track:', error);
      })
      .finally(() => {
        this.measuring = false;
        this.pump();
      });
  }
}
