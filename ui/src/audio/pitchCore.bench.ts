// Cost of one block of the pitch shifter at a transposing pitch and at the
// bypass. Budget: a 2048-frame block must finish well inside its 46 ms at
// 44.1 kHz (the worklet calls it with 128-frame blocks, 2.9 ms each).
// Run: npx vitest bench --run src/audio/pitchCore.bench.ts
import { bench, describe } from 'vitest';
import { createPitchState, processBlock } from './pitchCore';

const FRAMES = 2048;
const inL = new Float32Array(FRAMES).map((_, i) => Math.sin(i / 10));
const inR = inL.slice();
const outL = new Float32Array(FRAMES);
const outR = new Float32Array(FRAMES);

describe('pitch shifter, one 2048-frame stereo block', () => {
  const shifting = createPitchState(44100);
  bench('pitch +6', () => {
    processBlock(shifting, 6, inL, inR, outL, outR, FRAMES);
  });
  const bypass = createPitchState(44100);
  bench('pitch 0 (copy)', () => {
    processBlock(bypass, 0, inL, inR, outL, outR, FRAMES);
  });
});
