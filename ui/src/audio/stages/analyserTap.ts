// The analyser tap: passes the sound on unchanged and lets the visualizer
// read its spectrum.
import { disconnectAll, type Stage } from './stage';

export class AnalyserTap implements Stage {
  private readonly node: AnalyserNode;

  constructor(ctx: BaseAudioContext) {
    this.node = ctx.createAnalyser();
    this.node.fftSize = 256;
  }

  get input(): AudioNode {
    return this.node;
  }

  get output(): AudioNode {
    return this.node;
  }

  /** The spectrum now: 128 bytes, a new array on every call. */
  read(): Uint8Array {
    const data = new Uint8Array(this.node.frequencyBinCount);
    this.node.getByteFrequencyData(data);
    return data;
  }

  dispose(): void {
    disconnectAll(this.node);
  }
}
