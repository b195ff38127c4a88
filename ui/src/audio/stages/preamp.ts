// The equalizer's pre-amplifier: a gain in front of the pitch stage, neutral
// while the equalizer is off.
import { preampLinear } from '../eq';
import { setNow, type SoundSettings, type Stage, type StageKind } from './stage';

export class Preamp implements Stage {
  private readonly node: GainNode;

  constructor(private readonly ctx: BaseAudioContext) {
    this.node = ctx.createGain();
    this.node.gain.setValueAtTime(1, ctx.currentTime);
  }

  get input(): AudioNode {
    return this.node;
  }

  get output(): AudioNode {
    return this.node;
  }

  get nodes(): readonly AudioNode[] {
    return [this.node];
  }

  /** The gain in dB, or 0 dB while the equalizer is off. */
  set(db: number, enabled: boolean): void {
    setNow(this.node.gain, enabled ? preampLinear(db) : 1, this.ctx.currentTime);
  }

  follow({ eq }: SoundSettings, before: SoundSettings | null): void {
    if (eq !== before?.eq) this.set(eq.preamp, eq.enabled);
  }
}

export const preamp: StageKind<'preamp', Preamp> = { name: 'preamp', create: ({ ctx }) => new Preamp(ctx) };
