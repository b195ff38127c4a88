// The output level: the main gain, carrying the volume (0 while muted) and
// the sleep timer's fade-out.
import { disconnectAll, setNow, type Stage } from './stage';

export class OutputLevel implements Stage {
  private readonly node: GainNode;

  constructor(
    private readonly ctx: BaseAudioContext,
    level: number,
  ) {
    this.node = ctx.createGain();
    this.node.gain.setValueAtTime(level, ctx.currentTime);
  }

  get input(): AudioNode {
    return this.node;
  }

  get output(): AudioNode {
    return this.node;
  }

  set(level: number): void {
    setNow(this.node.gain, level, this.ctx.currentTime);
  }

  dispose(): void {
    disconnectAll(this.node);
  }
}
