// The harness itself: the services scripts/e2e started, and the sound
// recording and analysis every playback test relies on.
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { afterAll, describe, expect, it } from 'vitest';
import { makeTone, TONE_FORMATS, tempDir } from './harness/fixtures';
import { audibleSpan, dominantFrequency, fft, medianTone, MonitorRecorder, rms, type Recording } from './harness/sound';
import { TrayBus } from './harness/tray';

const run = promisify(execFile);

function sine(hz: number, seconds: number, rate = 48000, amplitude = 0.5): Recording {
  const samples = new Float32Array(Math.round(seconds * rate));
  for (let i = 0; i < samples.length; i++) samples[i] = amplitude * Math.sin((2 * Math.PI * hz * i) / rate);
  return { samples, rate };
}

describe('analysis', () => {
  it('finds the bin of a pure cosine', () => {
    const n = 64;
    const re = new Float64Array(n);
    const im = new Float64Array(n);
    for (let i = 0; i < n; i++) re[i] = Math.cos((2 * Math.PI * 5 * i) / n);
    fft(re, im);
    const mags = Array.from(re, (r, k) => Math.hypot(r, im[k]));
    expect(mags[5]).toBeCloseTo(n / 2, 6);
    expect(mags[59]).toBeCloseTo(n / 2, 6);
    expect(mags[4]).toBeCloseTo(0, 6);
  });

  it.each([
    [440, 0.5],
    [441.5, 0.5],
    [438.2, 0.05],
    [1000, 0.3],
    [62.5, 0.3],
  ])('measures %s Hz to within 0.2 Hz', (hz, amplitude) => {
    const result = dominantFrequency(sine(hz, 2, 48000, amplitude));
    expect(Math.abs(result.frequency - hz)).toBeLessThan(0.2);
    expect(result.purity).toBeGreaterThan(0.9);
  });

  it('reports a mixture as impure and picks its stronger tone', () => {
    const a = sine(440, 2, 48000, 0.4);
    const b = sine(1234, 2, 48000, 0.3);
    const mix = { samples: a.samples.map((s, i) => s + b.samples[i]), rate: 48000 };
    const result = dominantFrequency(mix);
    expect(Math.abs(result.frequency - 440)).toBeLessThan(0.2);
    expect(result.purity).toBeLessThan(0.75);
  });

  it('measures a tone block by block, undisturbed by a click and a drop-out', () => {
    const tone = sine(440, 3);
    tone.samples.fill(0, 48000, 48000 + 2400); // 50 ms of silence
    tone.samples[96000] = 1; // a click
    const result = medianTone(tone);
    expect(result.blocks).toBeGreaterThan(10);
    expect(Math.abs(result.frequency - 440)).toBeLessThan(0.2);
    expect(result.purity).toBeGreaterThan(0.95);
    // Noise is impure in every block.
    let seed = 1;
    const noise = tone.samples.map(() => ((seed = (seed * 16807) % 2147483647) / 2147483647 - 0.5) * 0.5);
    expect(medianTone({ samples: noise, rate: 48000 }).purity).toBeLessThan(0.2);
  });

  it('measures levels and finds the audible part', () => {
    expect(rms(sine(440, 1, 48000, 0.5).samples)).toBeCloseTo(0.5 / Math.SQRT2, 3);
    const samples = new Float32Array(48000 * 3);
    samples.set(sine(440, 1).samples, 48000);
    const span = audibleSpan({ samples, rate: 48000 });
    expect(span.samples.length / 48000).toBeGreaterThan(0.95);
    expect(span.samples.length / 48000).toBeLessThan(1.1);
    expect(audibleSpan({ samples: new Float32Array(48000), rate: 48000 }).samples.length).toBe(0);
  });
});

describe('services', () => {
  const tray = TrayBus.connect();
  afterAll(() => tray.close());

  it('has an X server on DISPLAY', async () => {
    const { stdout } = await run('xdpyinfo');
    expect(stdout).toMatch(/dimensions:\s+1600x1000 pixels/);
  });

  it('has the tray watcher on the session bus, reporting a host', async () => {
    const state = await tray.watcherState();
    expect(state.hostRegistered).toBe(true);
    expect(Array.isArray(state.items)).toBe(true);
  });

  it('hears a tone played into the null sink at its frequency', async () => {
    const dir = tempDir('harness');
    const wav = TONE_FORMATS.find((f) => f.ext === 'wav');
    if (!wav) throw new Error('no WAV format');
    const cases = [
      { hz: 440, file: makeTone(dir, wav, 1.5, 440) },
      { hz: 987, file: makeTone(dir, wav, 1.5, 987) },
    ];
    for (const { hz, file } of cases) {
      const recorder = await MonitorRecorder.start();
      await run('paplay', [file]);
      const heard = audibleSpan(await recorder.stop());
      expect(heard.samples.length / heard.rate, path.basename(file)).toBeGreaterThan(1.3);
      expect(rms(heard.samples)).toBeGreaterThan(0.1);
      expect(Math.abs(dominantFrequency(heard).frequency - hz)).toBeLessThan(2);
    }
  });

  it('records silence when nothing plays', async () => {
    const recorder = await MonitorRecorder.start();
    await new Promise((resolve) => setTimeout(resolve, 500));
    const rec = await recorder.stop();
    expect(rec.samples.length).toBeGreaterThan(0);
    expect(rms(rec.samples)).toBeLessThan(0.001);
  });
});
