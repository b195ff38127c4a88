// The leveller (sound check): a compressor that evens out loud and quiet
// tracks while on, and is out of the sound's way while off.
//
// A compressor costs its work on every block even when set to leave the level
// alone (it was about half of the audio thread's time while playing), so while
// sound check is off the sound takes a plain "dry" gain from the stage's entry
// to its exit and the compressor is disconnected. Its output runs a few
// milliseconds behind its input (it looks ahead), so the two paths cannot be
// switched in one step without a click: each switch crossfades them. Switched
// in, the compressor first runs unheard for a moment, so what its look-ahead
// still held from the last time it ran is never heard.
import { SOUND_CHECK_ON } from '../eq';
import type { SoundSettings, Stage, StageKind } from './stage';

/** Length of the crossfade between the dry and the compressed path, in seconds. */
export const LEVELLER_FADE_S = 0.05;
/** How long a compressor switched in runs unheard before its crossfade, in seconds. */
export const LEVELLER_SETTLE_S = 0.03;

export class Leveller implements Stage {
  private readonly entry: GainNode;
  private readonly dry: GainNode;
  private readonly compressor: DynamicsCompressorNode;
  private readonly wet: GainNode;
  private readonly exit: GainNode;
  /** Whether the compressor path is connected (while on, and while fading out). */
  private compressing = false;
  /** The last state asked for; null before the first. */
  private enabled: boolean | null = null;
  private unplug: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly ctx: BaseAudioContext) {
    const now = ctx.currentTime;
    this.entry = ctx.createGain();
    this.dry = ctx.createGain();
    this.compressor = ctx.createDynamicsCompressor();
    this.wet = ctx.createGain();
    this.exit = ctx.createGain();
    const c = this.compressor;
    c.threshold.setValueAtTime(SOUND_CHECK_ON.threshold, now);
    c.knee.setValueAtTime(SOUND_CHECK_ON.knee, now);
    c.ratio.setValueAtTime(SOUND_CHECK_ON.ratio, now);
    c.attack.setValueAtTime(SOUND_CHECK_ON.attack, now);
    c.release.setValueAtTime(SOUND_CHECK_ON.release, now);
    this.wet.gain.value = 0;
    this.entry.connect(this.dry);
    this.dry.connect(this.exit);
    this.wet.connect(this.exit);
  }

  get input(): AudioNode {
    return this.entry;
  }

  get output(): AudioNode {
    return this.exit;
  }

  get nodes(): readonly AudioNode[] {
    return [this.entry, this.dry, this.compressor, this.wet, this.exit];
  }

  follow({ soundCheck }: SoundSettings): void {
    this.set(soundCheck);
  }

  /**
   * Turns sound check on or off. The first call, made before any sound
   * flows, switches at once; later ones crossfade.
   */
  set(enabled: boolean): void {
    if (enabled === this.enabled) return;
    const first = this.enabled === null;
    this.enabled = enabled;
    this.cancelUnplug();
    if (first) {
      // Before any sound flows: at once.
      if (enabled) this.plug();
      this.dry.gain.value = enabled ? 0 : 1;
      this.wet.gain.value = enabled ? 1 : 0;
      return;
    }
    const now = this.ctx.currentTime;
    if (enabled && !this.compressing) {
      // Fully dry until the compressor has run unheard for a moment.
      this.plug();
      this.rampFrom(now, now + LEVELLER_SETTLE_S, [1, 0], [0, 1]);
      return;
    }
    // From wherever the gains are (perhaps mid-way through the last switch).
    this.rampFrom(now, now, null, enabled ? [0, 1] : [1, 0]);
    if (enabled) return;
    // Taken out once the crossfade is over (a context suspended meanwhile
    // carries no sound, so cutting it there is silent too).
    this.unplug = setTimeout(
      () => {
        this.unplug = null;
        this.unplugCompressor();
      },
      (LEVELLER_FADE_S + 0.05) * 1000,
    );
  }

  dispose(): void {
    this.cancelUnplug();
  }

  private plug(): void {
    if (this.compressing) return;
    this.compressing = true;
    this.entry.connect(this.compressor);
    this.compressor.connect(this.wet);
  }

  private unplugCompressor(): void {
    if (!this.compressing) return;
    this.compressing = false;
    // Only the compressor's own connections; the dry path stays as it is.
    this.entry.disconnect(this.compressor);
    this.compressor.disconnect(this.wet);
  }

  /**
   * Ramps the dry and the compressed gain to `to` over the crossfade's
   * length, starting at `from`; until then they stay at `hold` (given from
   * `now` on), or where they are now when `hold` is null.
   */
  private rampFrom(
    now: number,
    from: number,
    hold: readonly [number, number] | null,
    to: readonly [number, number],
  ): void {
    const params = [this.dry.gain, this.wet.gain];
    params.forEach((param, i) => {
      if (hold) {
        param.cancelScheduledValues(now);
        param.setValueAtTime(hold[i], now);
        param.setValueAtTime(hold[i], from);
      } else {
        param.cancelAndHoldAtTime(now);
      }
      param.linearRampToValueAtTime(to[i], from + LEVELLER_FADE_S);
    });
  }

  private cancelUnplug(): void {
    if (this.unplug !== null) clearTimeout(this.unplug);
    this.unplug = null;
  }
}

export const leveller: StageKind<'leveller', Leveller> = { name: 'leveller', create: ({ ctx }) => new Leveller(ctx) };
