// Page-side handle of the pitch stage. The processing itself runs in the
// AudioWorklet processor; this object creates its node and passes the pitch.
//
// `?worker&url` makes Vite bundle the processor (with the DSP core it
// imports) into a separate script under the app's own origin and hand back
// its address, which is what `audioWorklet.addModule` needs under the page's
// script policy.
import processorUrl from './pitchProcessor.worklet.ts?worker&url';
import { PITCH_PROCESSOR_NAME, clampPitch } from './pitchCore';

export class PitchShifter {
  pitch = 0;

  constructor(
    readonly node: AudioWorkletNode,
    private readonly ctx: BaseAudioContext,
  ) {}

  /** Sets the transposition in semitones, limited to −6..6; heard from the next block. */
  setPitch(semitones: number): void {
    this.pitch = clampPitch(semitones);
    const param = this.node.parameters.get('pitch');
    if (param) param.setValueAtTime(this.pitch, this.ctx.currentTime);
  }
}

/** Loads the processor module into the context and makes the shifter's node. */
export async function createPitchShifter(ctx: BaseAudioContext): Promise<PitchShifter> {
  await ctx.audioWorklet.addModule(processorUrl);
  const node = new AudioWorkletNode(ctx, PITCH_PROCESSOR_NAME, {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    // Mono sources are up-mixed to two identical channels before processing.
    channelCount: 2,
    channelCountMode: 'explicit',
    channelInterpretation: 'speakers',
  });
  return new PitchShifter(node, ctx);
}
