// The equalizer's pre-amplifier: a gain in front of the pitch stage, neutral
// while the equalizer is off.
import { preampLinear } from '../eq';
import { GainStage, setNow, type SoundSettings, type StageKind } from './stage';

export class Preamp extends GainStage {
  constructor(ctx: BaseAudioContext) {
    super(ctx, 1);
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
