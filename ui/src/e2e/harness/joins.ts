// Joins between tracks as the sink hears them: a low sine written in two
// files, split at an odd sample, and played as a queue without a crossfade.
// A perfect join continues the sine unbroken; a gap of e seconds (or an
// overlap, e < 0) shifts the sine's phase after the join by 2π·f·e, which a
// least-squares fit on either side measures to a small fraction of a
// millisecond. The sine's period (20 ms) bounds what can be told apart: ±10 ms.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import type { DesktopApp, PageWindow } from './app';
import type { ToneFormat } from './fixtures';
import type { Recording } from './sound';

export const JOIN_HZ = 50;
const FILE_RATE = 44100;
/** The whole sine: 250 periods (5 s), so the end joins its own start without a break too. */
export const JOIN_TOTAL_SAMPLES = 250 * (FILE_RATE / JOIN_HZ);
/** Where the sine is split: no frame size or period divides it. */
export const JOIN_SPLIT_SAMPLE = 145_337;

export const JOIN_FORMATS: ToneFormat[] = [
  { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] },
  { name: 'FLAC', ext: 'flac', codec: ['-c:a', 'flac'] },
  { name: 'Ogg Vorbis', ext: 'ogg', codec: ['-c:a', 'libvorbis', '-q:a', '5'] },
  { name: 'MP3', ext: 'mp3', codec: ['-c:a', 'libmp3lame', '-b:a', '192k'] },
  { name: 'M4A (AAC)', ext: 'm4a', codec: ['-c:a', 'aac', '-b:a', '192k'] },
];

export interface SplitSine {
  /** The first part, the second part, and the whole sine in one file. */
  readonly first: string;
  readonly second: string;
  readonly whole: string;
}

/** Writes the sine's two parts and the whole in one format (stereo, 44.1 kHz, half of full scale). */
export function makeSplitSine(dir: string, format: ToneFormat): SplitSine {
  const folder = path.join(dir, format.ext);
  mkdirSync(folder, { recursive: true });
  const source = `aevalsrc=0.5*sin(2*PI*${JOIN_HZ}*n/${FILE_RATE}):sample_rate=${FILE_RATE}:nb_samples=1024`;
  const write = (name: string, from: number, to: number) => {
    const file = path.join(folder, `${name}.${format.ext}`);
    const trim = `atrim=start_sample=${from}:end_sample=${to},asetpts=N/SR/TB`;
    execFileSync(
      'ffmpeg',
      [
        '-hide_banner',
        '-loglevel',
        'error',
        '-nostdin',
        '-y',
        '-f',
        'lavfi',
        '-i',
        source,
        '-af',
        trim,
        '-ac',
        '2',
        ...format.codec,
        file,
      ],
      { stdio: ['ignore', 'ignore', 'pipe'] },
    );
    return file;
  };
  return {
    first: write('first', 0, JOIN_SPLIT_SAMPLE),
    second: write('second', JOIN_SPLIT_SAMPLE, JOIN_TOTAL_SAMPLES),
    whole: write('whole', 0, JOIN_TOTAL_SAMPLES),
  };
}

/**
 * Plays files as the active queue from the first, without a crossfade, with
 * the repeat mode given, through the page's own session.
 */
export function playQueue(app: DesktopApp, files: string[], repeat: 'off' | 'one' | 'all' = 'off'): Promise<boolean> {
  return app.run(
    (paths: string[], mode: string) => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as {
        sound: { setCrossfadeDuration(seconds: number): void };
        controller: { setRepeatMode(mode: string): void; pause(): void };
        queues: { onPlayTracks(tracks: unknown[]): void };
      };
      s.controller.pause();
      s.sound.setCrossfadeDuration(0);
      s.controller.setRepeatMode(mode);
      const tracks = paths.map((p) => ({
        id: p,
        name: p.slice(p.lastIndexOf('/') + 1),
        artist: '',
        album: '',
        duration: 0,
        size: 0,
        path: p,
        metadataLoaded: false,
      }));
      s.queues.onPlayTracks(tracks);
      return true;
    },
    files,
    repeat,
  );
}

export function pausePlayer(app: DesktopApp): Promise<boolean> {
  return app.run(() => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as { controller: { pause(): void } };
    s.controller.pause();
    return true;
  });
}

/** Phase (radians) and amplitude of the JOIN_HZ sine over [from, to) seconds, phase referred to time 0. */
function fitSine(rec: Recording, from: number, to: number): { phase: number; amplitude: number } {
  const w = 2 * Math.PI * JOIN_HZ;
  let ss = 0;
  let cc = 0;
  let sc = 0;
  let xs = 0;
  let xc = 0;
  const end = Math.min(rec.samples.length, Math.round(to * rec.rate));
  for (let i = Math.max(0, Math.round(from * rec.rate)); i < end; i++) {
    const t = i / rec.rate;
    const s = Math.sin(w * t);
    const c = Math.cos(w * t);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    xs += rec.samples[i] * s;
    xc += rec.samples[i] * c;
  }
  // x ≈ a·sin + b·cos = A·sin(wt + φ).
  const det = ss * cc - sc * sc;
  const a = (xs * cc - xc * sc) / det;
  const b = (xc * ss - xs * sc) / det;
  return { phase: Math.atan2(b, a), amplitude: Math.hypot(a, b) };
}

/** Where the sine starts in a recording (its first sample above a small level), in seconds. */
export function soundOnset(rec: Recording, level = 0.02): number {
  const i = rec.samples.findIndex((x) => Math.abs(x) > level);
  if (i < 0) throw new Error('nothing was heard');
  return i / rec.rate;
}

export interface JoinError {
  /** Gap (positive) or overlap (negative) at the join, in milliseconds. */
  readonly errorMs: number;
  /** Longest run of near-silence within 50 ms of the join, in milliseconds. */
  readonly silenceMs: number;
  /** The sine's level after the join over its level before it. */
  readonly levelRatio: number;
}

/** Measures the join expected near `at` seconds of the recording. */
export function measureJoin(rec: Recording, at: number): JoinError {
  const before = fitSine(rec, at - 0.5, at - 0.05);
  const after = fitSine(rec, at + 0.05, at + 0.5);
  const period = 1 / JOIN_HZ;
  let shift = (before.phase - after.phase) / (2 * Math.PI * JOIN_HZ);
  shift -= Math.round(shift / period) * period;
  let run = 0;
  let longest = 0;
  const end = Math.min(rec.samples.length, Math.round((at + 0.05) * rec.rate));
  for (let i = Math.max(0, Math.round((at - 0.05) * rec.rate)); i < end; i++) {
    run = Math.abs(rec.samples[i]) < 0.005 ? run + 1 : 0;
    longest = Math.max(longest, run);
  }
  return {
    errorMs: shift * 1000,
    silenceMs: (longest / rec.rate) * 1000,
    levelRatio: after.amplitude / before.amplitude,
  };
}

/** The times (s) of the joins in a recording of the first file, the second and on round the queue, counted from the sound's onset. */
export function joinTimes(onset: number, count: number): number[] {
  const first = JOIN_SPLIT_SAMPLE / FILE_RATE;
  const whole = JOIN_TOTAL_SAMPLES / FILE_RATE;
  const times: number[] = [];
  for (let k = 0; times.length < count; k++) {
    times.push(onset + k * whole + first);
    if (times.length < count) times.push(onset + (k + 1) * whole);
  }
  return times;
}
