// The track players' own volume: a gain at the volume, after the analyser tap
// and before the leveller. With the output level (the volume again, 0 while
// muted) the heard level follows the square of the slider, and the leveller
// sees the sound at the volume it always has; the analyser, before both, shows
// the music whatever the volume and also while muted.
import { setNow, type SoundSettings, type Stage, type StageKind } from './stage';

export class PlayerVolume implements Stage {
  private readonly node: GainNode;

  constructor(
    private readonly ctx: BaseAudioContext,
    volume: number,
  ) {
    this.node = ctx.createGain();
    this.node.gain.setValueAtTime(volume, ctx.currentTime);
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

  follow({ volume }: SoundSettings, before: SoundSettings | null): void {
    if (before && volume !== before.volume) setNow(this.node.gain, volume, this.ctx.currentTime);
  }
}

export const playerVolume: StageKind<'volume', PlayerVolume> = {
  name: 'volume',
  create: ({ ctx, settings }) => new PlayerVolume(ctx, settings.volume),
};
