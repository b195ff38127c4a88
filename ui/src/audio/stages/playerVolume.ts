// The track players' own volume: a gain at the volume, after the analyser tap
// and before the leveller. With the output level (the volume again, 0 while
// muted) the heard level follows the square of the slider, and the leveller
// sees the sound at the volume it always has; the analyser, before both, shows
// the music whatever the volume and also while muted.
import { GainStage, setNow, type SoundSettings, type StageKind } from './stage';

export class PlayerVolume extends GainStage {
  follow({ volume }: SoundSettings, before: SoundSettings | null): void {
    if (before && volume !== before.volume) setNow(this.node.gain, volume, this.ctx.currentTime);
  }
}

export const playerVolume: StageKind<'volume', PlayerVolume> = {
  name: 'volume',
  create: ({ ctx, settings }) => new PlayerVolume(ctx, settings.volume),
};
