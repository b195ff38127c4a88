import { describe, expect, it } from 'vitest';
import { clampPitch, createPitchState, processBlock, readPositions } from './pitchCore';

const RATE = 44100;
const BLOCK = 2048;

function sine(freq: number, frames: number, rate = RATE): Float32Array {
  const out = new Float32Array(frames);
  for (let i = 0; i < frames; i++) out[i] = Math.sin((2 * Math.PI * freq * i) / rate);
  return out;
}

/** Runs whole blocks through a fresh shifter and returns both output channels. */
function run(pitch: number, left: Float32Array, right = left, rate = RATE) {
  const state = createPitchState(rate);
  const outL = new Float32Array(left.length);
  const outR = new Float32Array(left.length);
  for (let start = 0; start < left.length; start += BLOCK) {
    const frames = Math.min(BLOCK, left.length - start);
    processBlock(
      state,
      pitch,
      left.subarray(start, start + frames),
      right.subarray(start, start + frames),
      outL.subarray(start, start + frames),
      outR.subarray(start, start + frames),
      frames,
    );
  }
  return { state, outL, outR };
}

/** Frequency (1 Hz grid) with the most energy between lo and hi, by direct DFT. */
function dominantFrequency(signal: Float32Array, lo: number, hi: number, rate = RATE): number {
  let best = lo;
  let bestPower = -1;
  for (let f = lo; f <= hi; f++) {
    let re = 0;
    let im = 0;
    const w = (2 * Math.PI * f) / rate;
    for (let i = 0; i < signal.length; i++) {
      // Hann window keeps the leakage of the strong peak from masking the grid.
      const h = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (signal.length - 1));
      re += signal[i] * h * Math.cos(w * i);
      im -= signal[i] * h * Math.sin(w * i);
    }
    const power = re * re + im * im;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

describe('pitch core', () => {
  it('copies the input sample for sample at 0 and leaves its state alone', () => {
    const left = new Float32Array(5000).map(() => Math.random() * 2 - 1);
    const right = new Float32Array(5000).map(() => Math.random() * 2 - 1);
    const { state, outL, outR } = run(0, left, right);
    expect(Array.from(outL)).toEqual(Array.from(left));
    expect(Array.from(outR)).toEqual(Array.from(right));
    expect(state.writePointer).toBe(0);
    expect(state.phase1).toBe(0);
    expect(state.delayL.every((v) => v === 0)).toBe(true);
  });

  // Each case runs a second of audio and a fine spectrum: about a second, and
  // several times that on a loaded machine (the whole suite on two cores).
  it.each([
    [6, 622],
    [-6, 311],
    [1, 466],
    [-1, 415],
  ])(
    'moves a 440 Hz sine at %i semitones to about %i Hz',
    (pitch, expected) => {
      const input = sine(440, RATE); // one second
      const { outL, outR } = run(pitch, input);
      // Skip the first window, which still reads the silent start of the line.
      const tail = outL.subarray(RATE / 2);
      const found = dominantFrequency(tail, 200, 900);
      // The sweeping taps put sidebands one sweep rate (about 10 Hz at +6) apart
      // around the shifted tone; the strongest line lies within 2 % of it, far
      // from the 440 Hz input and less than a semitone (6 %) from the target.
      expect(Math.abs(found - expected) / expected).toBeLessThan(0.02);
      // Identical channels in, identical channels out.
      expect(Array.from(outR)).toEqual(Array.from(outL));
    },
    30_000,
  );

  it('keeps the output as long as the input and the level steady', () => {
    const input = sine(440, RATE);
    const { outL } = run(6, input);
    expect(outL.length).toBe(input.length);
    let sumSq = 0;
    const tail = outL.subarray(RATE / 2);
    for (const v of tail) sumSq += v * v;
    const rms = Math.sqrt(sumSq / tail.length);
    // A full-scale sine has an RMS of 0.707; the tap cross-fade keeps it near there.
    expect(rms).toBeGreaterThan(0.5);
    expect(rms).toBeLessThan(0.9);
  });

  // A tap's delay changes by 1 − 2^(pitch/12) samples per output sample, so
  // the sweep phase moves by that over the window's length.
  it.each([
    [6, -0.41421356],
    [3, -0.18920712],
    [1, -0.05946309],
    [-1, 0.05612568],
    [-3, 0.15910358],
    [-6, 0.29289321],
  ])('reads only from the last window written at pitch %i, its delay changing by %d a sample', (pitch, factor) => {
    const state = createPitchState(48000);
    const W = state.windowLength;
    const len = state.bufferLength;
    expect(W).toBe(1920);
    const step = factor / W;
    const one = new Float32Array(1);
    const out = new Float32Array(1);
    let minAge = Infinity;
    let maxAge = -Infinity;
    let badPhase = 0;
    let badStep = 0;
    // More than a full trip round the delay line, so the wrap is covered too.
    for (let n = 0; n < len + 5000; n++) {
      const wp = state.writePointer;
      const before = state.phase1;
      for (const r of readPositions(wp, before, W, len)) {
        if (r < 0 || r >= len) badPhase++;
        const age = (wp - r + len) % len;
        minAge = Math.min(minAge, age);
        maxAge = Math.max(maxAge, age);
      }
      one[0] = Math.sin(n);
      processBlock(state, pitch, one, one, out, out, 1);
      if (state.phase1 < 0 || state.phase1 >= 1) badPhase++;
      const moved = ((state.phase1 - before - step + 1.5) % 1) - 0.5;
      if (Math.abs(moved) > 1e-9) badStep++;
    }
    expect(minAge).toBe(0); // a delay below one sample reads the sample just written
    expect(maxAge).toBeLessThan(W);
    expect(maxAge).toBeGreaterThan(W - 3);
    expect(badPhase).toBe(0);
    expect(badStep).toBe(0);
  });

  it('has the documented sizes', () => {
    expect(createPitchState(44100).bufferLength).toBe(88200);
    expect(createPitchState(44100).windowLength).toBe(1764);
    expect(createPitchState(48000).bufferLength).toBe(96000);
  });

  it.each([
    [12, 6],
    [7, 6],
    [-7, -6],
    [-9, -6],
    [3, 3],
    [0, 0],
    [Number.NaN, 0],
  ])('clamps %d semitones to %d', (input, expected) => {
    expect(clampPitch(input)).toBe(expected);
  });

  it('treats a missing input as silence and keeps moving', () => {
    const state = createPitchState(RATE);
    const outL = new Float32Array(128).fill(9);
    const outR = new Float32Array(128).fill(9);
    processBlock(state, 6, undefined, undefined, outL, outR, 128);
    expect(outL.every((v) => v === 0)).toBe(true);
    expect(state.writePointer).toBe(128);
  });
});
