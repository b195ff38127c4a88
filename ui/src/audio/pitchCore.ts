// Two-tap delay-line transposer. This is the whole signal processing of the
// pitch stage, kept free of any audio API so it runs the same inside the
// AudioWorklet processor and in Node tests.
//
// Each channel is written into a circular delay line; two taps half a window
// apart read it back with delays that sweep across a 40 ms window at a rate
// that makes them read 2^(pitch/12) times as fast as the line is written.
// Their weights are power-complementary, so the sum keeps a steady level while
// each tap fades out around the point where its delay wraps.

/** Name under which the AudioWorklet processor registers. */
export const PITCH_PROCESSOR_NAME = 'tunova-pitch-shifter';

export const MIN_PITCH = -6;
export const MAX_PITCH = 6;
/** Length of the sweep window in seconds. */
export const DELAY_TIME = 0.04;

export interface PitchState {
  readonly sampleRate: number;
  /** Delay-line length: two seconds of audio. */
  readonly bufferLength: number;
  /** Sweep window in samples. */
  readonly windowLength: number;
  readonly delayL: Float32Array;
  readonly delayR: Float32Array;
  writePointer: number;
  /** Sweep phase of the first tap, in [0, 1). */
  phase1: number;
}

/** Makes the state of one shifter; the delay lines are allocated here, once. */
export function createPitchState(sampleRate: number): PitchState {
  const bufferLength = Math.floor(sampleRate * 2);
  return {
    sampleRate,
    bufferLength,
    windowLength: Math.floor(DELAY_TIME * sampleRate),
    delayL: new Float32Array(bufferLength),
    delayR: new Float32Array(bufferLength),
    writePointer: 0,
    phase1: 0,
  };
}

/** Limits a semitone value to the shifter's range; anything not a number is 0. */
export function clampPitch(semitones: number): number {
  if (Number.isNaN(semitones)) return 0;
  return Math.min(MAX_PITCH, Math.max(MIN_PITCH, semitones));
}

/**
 * The two read positions for the current write position and phase. A delay
 * below one sample reads the sample just written.
 */
export function readPositions(
  writePointer: number,
  phase1: number,
  windowLength: number,
  bufferLength: number,
): [number, number] {
  const d1 = phase1 * windowLength;
  const d2 = ((phase1 + 0.5) % 1) * windowLength;
  let r1 = writePointer - Math.floor(d1);
  let r2 = writePointer - Math.floor(d2);
  if (r1 < 0) r1 += bufferLength;
  if (r2 < 0) r2 += bufferLength;
  return [r1, r2];
}

/**
 * Processes one block. `pitch` is read once for the whole block. At pitch 0
 * the input is copied and the state does not move. Output arrays must be at
 * least as long as `frames`; a missing input channel reads as silence. Nothing
 * is allocated here: this runs on the audio thread for every block.
 */
export function processBlock(
  state: PitchState,
  pitch: number,
  inL: Float32Array | undefined,
  inR: Float32Array | undefined,
  outL: Float32Array,
  outR: Float32Array,
  frames: number,
): void {
  if (pitch === 0) {
    for (let i = 0; i < frames; i++) {
      outL[i] = inL ? inL[i] : 0;
      outR[i] = inR ? inR[i] : 0;
    }
    return;
  }
  const a = 1 - Math.pow(2, pitch / 12);
  const W = state.windowLength;
  const len = state.bufferLength;
  const dl = state.delayL;
  const dr = state.delayR;
  let wp = state.writePointer;
  let phase = state.phase1;
  const step = a / W;
  const twoPi = 2 * Math.PI;
  for (let i = 0; i < frames; i++) {
    dl[wp] = inL ? inL[i] : 0;
    dr[wp] = inR ? inR[i] : 0;
    // Same arithmetic as readPositions(), inlined so the loop allocates nothing.
    const d1 = phase * W;
    const d2 = ((phase + 0.5) % 1) * W;
    let r1 = wp - Math.floor(d1);
    let r2 = wp - Math.floor(d2);
    if (r1 < 0) r1 += len;
    if (r2 < 0) r2 += len;
    const g1 = 0.5 * (1 + Math.cos(twoPi * phase));
    const s1 = Math.sqrt(g1);
    const s2 = Math.sqrt(1 - g1);
    outL[i] = dl[r1] * s1 + dl[r2] * s2;
    outR[i] = dr[r1] * s1 + dr[r2] * s2;
    wp = (wp + 1) % len;
    phase += step;
    if (phase < 0) phase += 1;
    else if (phase >= 1) phase -= 1;
  }
  state.writePointer = wp;
  state.phase1 = phase;
}
