// The output level: the main gain, carrying the volume (0 while muted) and
// the sleep timer's fade-out, which the engine sets step by step.
import { GainStage, outputLevel as levelOf, setNow, type SoundSettings, type StageKind } from './stage';

export class OutputLevel extends GainStage {
  set(level: number): void {
    setNow(this.node.gain, level, this.ctx.currentTime);
  }

  /** A new volume is heard unless muted; muting or unmuting always sets the level. */
  follow(settings: SoundSettings, before: SoundSettings | null): void {
    if (!before) return;
    const volumeHeard = settings.volume !== before.volume && !settings.muted;
    if (volumeHeard || settings.muted !== before.muted) this.set(levelOf(settings));
  }
}

export const outputLevel: StageKind<'output', OutputLevel> = {
  name: 'output',
  create: ({ ctx, settings }) => new OutputLevel(ctx, levelOf(settings)),
};
