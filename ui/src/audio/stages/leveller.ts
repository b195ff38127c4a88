// The leveller (sound check): a compressor that evens out loud and quiet
// tracks when on, and leaves the level alone (ratio 1) when off.
import { SOUND_CHECK_OFF, SOUND_CHECK_ON } from '../eq';
import { disconnectAll, type Stage } from './stage';

export class Leveller implements Stage {
  private readonly node: DynamicsCompressorNode;

  constructor(private readonly ctx: BaseAudioContext) {
    this.node = ctx.createDynamicsCompressor();
  }

  get input(): AudioNode {
    return this.node;
  }

  get output(): AudioNode {
    return this.node;
  }

  set(enabled: boolean): void {
    const c = this.node;
    const now = this.ctx.currentTime;
    const s = enabled ? SOUND_CHECK_ON : SOUND_CHECK_OFF;
    c.threshold.setValueAtTime(s.threshold, now);
    c.knee.setValueAtTime(s.knee, now);
    c.ratio.setValueAtTime(s.ratio, now);
    c.attack.setValueAtTime(s.attack, now);
    c.release.setValueAtTime(s.release, now);
  }

  dispose(): void {
    disconnectAll(this.node);
  }
}
