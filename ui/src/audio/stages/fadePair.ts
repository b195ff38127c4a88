// The fade pair: one gain for each track player, so one can fade out while
// the other fades in. It heads the chain: the players' sources feed it, and
// its two gains both feed the stage after it. The engine drives it directly
// (which player is heard, and the crossfades).
import { setNow, type PlayerId, type Stage, type StageKind } from './stage';

export type { PlayerId };

/**
 * The shape of a crossfade: "linear" ramps the gains (each player at 0.5
 * half-way, heard as a dip in the middle); "equal-power" follows a quarter
 * sine and cosine, so the sum of the two powers stays constant and two
 * unrelated tracks cross at an even loudness.
 */
export type FadeCurve = 'linear' | 'equal-power';

/** Points of an equal-power curve; the parameter interpolates linearly between them. */
const CURVE_POINTS = 128;

function quarterWave(from: number, rising: boolean): Float32Array {
  const curve = new Float32Array(CURVE_POINTS);
  for (let i = 0; i < CURVE_POINTS; i++) {
    const x = (i / (CURVE_POINTS - 1)) * (Math.PI / 2);
    curve[i] = rising ? Math.sin(x) : from * Math.cos(x);
  }
  // Exactly silent (or full) at the end, where the cosine only comes near 0.
  curve[CURVE_POINTS - 1] = rising ? 1 : 0;
  return curve;
}

export class FadePair implements Stage {
  private readonly gains: Record<PlayerId, GainNode>;

  /**
   * `sources` are the two players' nodes; the `active` player starts at full
   * gain, the other silent.
   */
  constructor(
    private readonly ctx: BaseAudioContext,
    sources: Record<PlayerId, AudioNode>,
    active: PlayerId,
  ) {
    const now = ctx.currentTime;
    const a = ctx.createGain();
    const b = ctx.createGain();
    a.gain.setValueAtTime(active === 'A' ? 1 : 0, now);
    b.gain.setValueAtTime(active === 'B' ? 1 : 0, now);
    sources.A.connect(a);
    sources.B.connect(b);
    this.gains = { A: a, B: b };
  }

  /** Both gains connect to the next stage. */
  get output(): readonly AudioNode[] {
    return [this.gains.A, this.gains.B];
  }

  get nodes(): readonly AudioNode[] {
    return [this.gains.A, this.gains.B];
  }

  /** The node a player's sound enters by (its gain). */
  entry(id: PlayerId): AudioNode {
    return this.gains[id];
  }

  gain(id: PlayerId): AudioParam {
    return this.gains[id].gain;
  }

  /** Makes `id` the one heard at full gain and silences the other at once. */
  set(active: PlayerId): void {
    const now = this.ctx.currentTime;
    setNow(this.gains[active].gain, 1, now);
    setNow(this.gains[active === 'A' ? 'B' : 'A'].gain, 0, now);
  }

  /** Silences one player at once (before it starts for a crossfade). */
  silence(id: PlayerId): void {
    setNow(this.gains[id].gain, 0, this.ctx.currentTime);
  }

  /**
   * Crossfade over `seconds` from where both gains are now (also mid-way
   * through an earlier fade); linear by default: each player is at 0.5
   * half-way.
   */
  crossfade(incoming: PlayerId, seconds: number, curve: FadeCurve = 'linear'): void {
    const t0 = this.ctx.currentTime;
    const outGain = this.gain(incoming === 'A' ? 'B' : 'A');
    const inGain = this.gain(incoming);
    const held = outGain.value;
    if (curve === 'equal-power') {
      outGain.cancelScheduledValues(t0);
      outGain.setValueCurveAtTime(quarterWave(held, false), t0, seconds);
      inGain.cancelScheduledValues(t0);
      inGain.setValueCurveAtTime(quarterWave(1, true), t0, seconds);
      return;
    }
    outGain.cancelScheduledValues(t0);
    outGain.setValueAtTime(held, t0);
    outGain.linearRampToValueAtTime(0, t0 + seconds);
    inGain.cancelScheduledValues(t0);
    inGain.setValueAtTime(0, t0);
    inGain.linearRampToValueAtTime(1, t0 + seconds);
  }
}

export const fadePair: StageKind<'fade', FadePair> = {
  name: 'fade',
  create: ({ ctx, sources, active }) => new FadePair(ctx, sources, active),
};
