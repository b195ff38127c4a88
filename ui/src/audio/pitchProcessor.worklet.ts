// The pitch stage as an AudioWorklet processor: it runs on the audio rendering
// thread, so the page's own thread never carries the per-sample work. The
// page shares only the pitch with it, as a k-rate parameter read once per
// block. Built by Vite as its own file (see pitchShifter.ts).
import { PITCH_PROCESSOR_NAME, clampPitch, createPitchState, processBlock, type PitchState } from './pitchCore';

// The worklet scope is not part of TypeScript's DOM library.
declare const sampleRate: number;
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, ctor: new (options?: unknown) => AudioWorkletProcessor): void;

class PitchShifterProcessor extends AudioWorkletProcessor {
  static get parameterDescriptors() {
    return [{ name: 'pitch', defaultValue: 0, minValue: -6, maxValue: 6, automationRate: 'k-rate' }];
  }

  // Delay lines are made once, here, and never resized.
  private readonly state: PitchState = createPitchState(sampleRate);

  process(inputs: Float32Array[][], outputs: Float32Array[][], parameters: Record<string, Float32Array>): boolean {
    const output = outputs[0];
    if (!output || output.length === 0) return true;
    const input = inputs[0];
    const outL = output[0];
    const outR = output.length > 1 ? output[1] : output[0];
    // The node up-mixes to two channels; with nothing connected the input is
    // empty and is processed as silence so the shifter's clock keeps running.
    const inL = input && input.length > 0 ? input[0] : undefined;
    const inR = input && input.length > 1 ? input[1] : inL;
    const pitch = clampPitch(parameters.pitch[0]);
    processBlock(this.state, pitch, inL, inR, outL, outR, outL.length);
    return true;
  }
}

registerProcessor(PITCH_PROCESSOR_NAME, PitchShifterProcessor);
