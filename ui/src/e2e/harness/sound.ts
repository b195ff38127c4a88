// Recording the null sink's monitor and analysing what was heard.
import { spawn, type ChildProcessByStdio } from 'node:child_process';
import type { Readable } from 'node:stream';
import { sinkName } from './env';

export const RECORD_RATE = 48000;

/** Mono samples in [-1, 1) and their rate. */
export interface Recording {
  samples: Float32Array;
  rate: number;
}

/**
 * Records the sink's monitor with parec (mono, 16-bit, 48 kHz) until stopped.
 * The recording also holds whatever any other client played meanwhile, so
 * tests record around one sound at a time.
 */
export class MonitorRecorder {
  private readonly proc: ChildProcessByStdio<null, Readable, Readable>;
  private readonly chunks: Buffer[] = [];
  private readonly errors: string[] = [];
  private readonly exited: Promise<number | null>;

  private constructor(sink: string) {
    this.proc = spawn(
      'parec',
      [
        `--device=${sink}.monitor`,
        '--format=s16le',
        `--rate=${RECORD_RATE}`,
        '--channels=1',
        '--raw',
        '--latency-msec=100',
      ],
      { stdio: ['ignore', 'pipe', 'pipe'] },
    );
    this.proc.stdout.on('data', (chunk: Buffer) => this.chunks.push(chunk));
    this.proc.stderr.on('data', (chunk: Buffer) => this.errors.push(chunk.toString()));
    this.exited = new Promise((resolve) => this.proc.on('exit', (code) => resolve(code)));
  }

  /** Starts recording and resolves once the first bytes (silence) arrive. */
  static async start(sink = sinkName()): Promise<MonitorRecorder> {
    const recorder = new MonitorRecorder(sink);
    const deadline = Date.now() + 5000;
    while (recorder.byteCount() === 0) {
      if (Date.now() > deadline || recorder.proc.exitCode !== null) {
        recorder.proc.kill('SIGKILL');
        throw new Error(`parec did not start recording: ${recorder.errors.join('')}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return recorder;
  }

  private byteCount(): number {
    return this.chunks.reduce((sum, c) => sum + c.length, 0);
  }

  /** Stops recording and returns everything recorded. */
  async stop(): Promise<Recording> {
    this.proc.kill('SIGTERM');
    const timer = setTimeout(() => this.proc.kill('SIGKILL'), 3000);
    await this.exited;
    clearTimeout(timer);
    const bytes = Buffer.concat(this.chunks);
    const count = Math.floor(bytes.length / 2);
    const samples = new Float32Array(count);
    for (let i = 0; i < count; i++) samples[i] = bytes.readInt16LE(i * 2) / 32768;
    return { samples, rate: RECORD_RATE };
  }
}

export function rms(samples: Float32Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const s of samples) sum += s * s;
  return Math.sqrt(sum / samples.length);
}

/**
 * The part of a recording that holds sound: from the first to the last 50 ms
 * block whose level is above `threshold`. Empty when nothing is that loud.
 */
export function audibleSpan(rec: Recording, threshold = 0.01): Recording {
  const block = Math.round(rec.rate * 0.05);
  let first = -1;
  let last = -1;
  for (let start = 0; start + block <= rec.samples.length; start += block) {
    if (rms(rec.samples.subarray(start, start + block)) > threshold) {
      if (first < 0) first = start;
      last = start + block;
    }
  }
  const samples = first < 0 ? new Float32Array(0) : rec.samples.slice(first, last);
  return { samples, rate: rec.rate };
}

/** In-place iterative radix-2 FFT of (re, im); the length must be a power of two. */
export function fft(re: Float64Array, im: Float64Array): void {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const angle = (-2 * Math.PI) / len;
    const wRe = Math.cos(angle);
    const wIm = Math.sin(angle);
    for (let i = 0; i < n; i += len) {
      let curRe = 1;
      let curIm = 0;
      for (let k = 0; k < len / 2; k++) {
        const aRe = re[i + k];
        const aIm = im[i + k];
        const bRe = re[i + k + len / 2] * curRe - im[i + k + len / 2] * curIm;
        const bIm = re[i + k + len / 2] * curIm + im[i + k + len / 2] * curRe;
        re[i + k] = aRe + bRe;
        im[i + k] = aIm + bIm;
        re[i + k + len / 2] = aRe - bRe;
        im[i + k + len / 2] = aIm - bIm;
        const nextRe = curRe * wRe - curIm * wIm;
        curIm = curRe * wIm + curIm * wRe;
        curRe = nextRe;
      }
    }
  }
}

export interface Spectrum {
  /** Frequency of the strongest component, refined between bins. */
  frequency: number;
  /** Share of the total power (0..1) within ±3 bins of that peak. */
  purity: number;
}

/**
 * The dominant frequency of a recording: a Hann-windowed FFT over the middle
 * of the samples (at most 2^16 of them, which gives bins of 0.73 Hz at
 * 48 kHz), refined by fitting a parabola through the log magnitudes of the
 * peak bin and its neighbours (accurate to a small fraction of a bin for a
 * steady tone).
 */
export function dominantFrequency(rec: Recording): Spectrum {
  let n = 1;
  while (n * 2 <= rec.samples.length && n < 1 << 16) n *= 2;
  if (n < 1024) throw new Error(`too few samples to analyse (${rec.samples.length})`);
  const offset = Math.floor((rec.samples.length - n) / 2);
  const re = new Float64Array(n);
  const im = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const hann = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1));
    re[i] = rec.samples[offset + i] * hann;
  }
  fft(re, im);
  const half = n / 2;
  const power = new Float64Array(half);
  let total = 0;
  let peak = 1;
  for (let k = 1; k < half; k++) {
    power[k] = re[k] * re[k] + im[k] * im[k];
    total += power[k];
    if (power[k] > power[peak]) peak = k;
  }
  let shift = 0;
  if (peak > 1 && peak < half - 1) {
    const a = Math.log(power[peak - 1] + 1e-30);
    const b = Math.log(power[peak] + 1e-30);
    const c = Math.log(power[peak + 1] + 1e-30);
    const denom = a - 2 * b + c;
    if (denom !== 0) shift = (0.5 * (a - c)) / denom;
  }
  let near = 0;
  for (let k = Math.max(1, peak - 3); k <= Math.min(half - 1, peak + 3); k++) near += power[k];
  return { frequency: ((peak + shift) * rec.rate) / n, purity: total > 0 ? near / total : 0 };
}

/**
 * The tone of a recording measured block by block (blocks of `blockSize`
 * samples, half overlapping; 16384 at 48 kHz is 0.34 s with bins of 2.9 Hz),
 * reporting the median frequency and purity. A seek's click or an output
 * drop-out on a loaded machine spoils a block or two, not the median; a
 * wrong or garbled sound spoils every block.
 */
export function medianTone(rec: Recording, blockSize = 16384): Spectrum & { blocks: number } {
  const frequencies: number[] = [];
  const purities: number[] = [];
  for (let start = 0; start + blockSize <= rec.samples.length; start += blockSize / 2) {
    const block = dominantFrequency({ samples: rec.samples.subarray(start, start + blockSize), rate: rec.rate });
    frequencies.push(block.frequency);
    purities.push(block.purity);
  }
  if (frequencies.length === 0) throw new Error(`too few samples to analyse (${rec.samples.length})`);
  const median = (values: number[]) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  };
  return { frequency: median(frequencies), purity: median(purities), blocks: frequencies.length };
}

/**
 * Records the sink for `ms` milliseconds after running `during` (which the
 * recording already hears). No recorder outlives a failed step.
 */
export async function recordFor(ms: number, during?: () => Promise<unknown>): Promise<Recording> {
  const recorder = await MonitorRecorder.start();
  try {
    if (during) await during();
    await new Promise((resolve) => setTimeout(resolve, ms));
  } catch (error) {
    await recorder.stop();
    throw error;
  }
  return recorder.stop();
}

/** A stretch of a recording, by seconds from its start. */
export const slice = (rec: Recording, fromSec: number, toSec: number): Recording => ({
  rate: rec.rate,
  samples: rec.samples.subarray(Math.round(fromSec * rec.rate), Math.round(toSec * rec.rate)),
});

/**
 * Amplitude of one frequency in a stretch of the recording: a single-bin DFT
 * under a Hann window, which keeps a neighbouring tone from leaking in.
 */
export function toneLevel(rec: Recording, hz: number, startSec: number, lengthSec = 0.1): number {
  const start = Math.max(0, Math.round(startSec * rec.rate));
  const end = Math.min(rec.samples.length, start + Math.round(lengthSec * rec.rate));
  const n = end - start;
  if (n <= 1) return 0;
  let re = 0;
  let im = 0;
  const w = (2 * Math.PI * hz) / rec.rate;
  for (let i = 0; i < n; i++) {
    const v = rec.samples[start + i] * (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1)));
    re += v * Math.cos(w * i);
    im -= v * Math.sin(w * i);
  }
  // The Hann window's mean is 1/2, so a sine of amplitude A gives |X| = A·n/4.
  return (4 * Math.sqrt(re * re + im * im)) / n;
}

/**
 * Level of a tone over a stretch, robust against the output's occasional
 * drop-outs on a loaded machine: the 90th percentile of window levels (a
 * drop-out only ever lowers a window's level). Windows of 50 ms by default;
 * a low tone wants longer ones to hold a few of its periods.
 */
export function levelOver(rec: Recording, hz: number, fromSec: number, toSec: number, windowSec = 0.05): number {
  const values: number[] = [];
  for (let t = Math.max(0, fromSec); t + windowSec <= toSec + 1e-9; t += windowSec)
    values.push(toneLevel(rec, hz, t, windowSec));
  if (values.length === 0) throw new Error(`empty stretch ${fromSec}..${toSec}`);
  values.sort((a, b) => a - b);
  return values[Math.min(values.length - 1, Math.floor(values.length * 0.9))];
}
