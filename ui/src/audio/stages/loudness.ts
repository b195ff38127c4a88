// The loudness levelling: one gain for each track player, ahead of the fade
// pair, holding the gain its track should play at (from its loudness tags or
// a measurement, chosen by the page). A player's gain is set when it is given
// a new source, before any of its sound is heard, so the level is right from
// the track's first sample, whichever way the track starts; a gain learned
// later glides to its value instead of stepping.
import { setNow, type PlayerId, type Stage, type StageKind } from './stage';

/** The linear gain of a level in dB. */
export function dbToLinear(db: number): number {
  return Math.pow(10, db / 20);
}

export class TrackLoudness implements Stage {
  private readonly gains: Record<PlayerId, GainNode>;

  constructor(
    private readonly ctx: BaseAudioContext,
    sources: Record<PlayerId, AudioNode>,
  ) {
    const now = ctx.currentTime;
    const a = ctx.createGain();
    const b = ctx.createGain();
    a.gain.setValueAtTime(1, now);
    b.gain.setValueAtTime(1, now);
    sources.A.connect(a);
    sources.B.connect(b);
    this.gains = { A: a, B: b };
  }

  /** Each player's gain feeds the stage after it as that player's source. */
  get players(): Record<PlayerId, AudioNode> {
    return this.gains;
  }

  get output(): readonly AudioNode[] {
    return [];
  }

  get nodes(): readonly AudioNode[] {
    return [this.gains.A, this.gains.B];
  }

  gain(id: PlayerId): AudioParam {
    return this.gains[id].gain;
  }

  /** Sets a player's gain in dB: at once, or gliding over `glideSeconds` from where it is. */
  set(id: PlayerId, db: number, glideSeconds = 0): void {
    const param = this.gains[id].gain;
    const target = dbToLinear(db);
    const now = this.ctx.currentTime;
    if (glideSeconds <= 0) {
      setNow(param, target, now);
      return;
    }
    const held = param.value;
    param.cancelScheduledValues(now);
    param.setValueAtTime(held, now);
    param.linearRampToValueAtTime(target, now + glideSeconds);
  }
}

export const trackLoudness: StageKind<'loudness', TrackLoudness> = {
  name: 'loudness',
  create: ({ ctx, sources }) => new TrackLoudness(ctx, sources),
};
