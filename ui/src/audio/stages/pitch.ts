// The pitch stage: the AudioWorklet pitch shifter, given its transposition.
// Where the processor could not be loaded, the stage is not in the chain.
import { disconnectAll, type Stage } from './stage';

/** The pitch shifter as the engine needs it (the worklet node, or a fake in tests). */
export interface PitchShifterLike {
  readonly node: AudioNode;
  pitch: number;
  setPitch(semitones: number): void;
}

export class PitchShift implements Stage {
  constructor(private readonly shifter: PitchShifterLike) {}

  get input(): AudioNode {
    return this.shifter.node;
  }

  get output(): AudioNode {
    return this.shifter.node;
  }

  /** The transposition the shifter actually took (it limits the range). */
  get pitch(): number {
    return this.shifter.pitch;
  }

  set(semitones: number): void {
    this.shifter.setPitch(semitones);
  }

  dispose(): void {
    disconnectAll(this.shifter.node);
  }
}
