// The equalizer chain: ten peaking bands, then the bass (low shelf) and
// treble (high shelf) boosts; neutral while the equalizer is off.
//
// A filter at 0 dB passes the sound unchanged but still costs its work on
// every block of audio (twelve of them were about half of the audio thread's
// time), so while every gain is 0 the sound goes around the filters. They are
// routed in before a gain leaves 0 and out after the last one is back at 0;
// a filter at 0 dB leaves its past input and output equal, so either switch
// is seamless.
import { EQ_FREQUENCIES, shelfGainDb, type EqSettings } from '../eq';
import { Bypass, setNow, type SoundSettings, type Stage, type StageKind } from './stage';

export class EqualizerChain implements Stage {
  private readonly entry: GainNode;
  private readonly exit: GainNode;
  private readonly bands: BiquadFilterNode[];
  private readonly bass: BiquadFilterNode;
  private readonly treble: BiquadFilterNode;
  private readonly bypass: Bypass;

  constructor(private readonly ctx: BaseAudioContext) {
    const now = ctx.currentTime;
    this.entry = ctx.createGain();
    this.exit = ctx.createGain();
    this.bands = EQ_FREQUENCIES.map((frequency) => {
      const filter = ctx.createBiquadFilter();
      filter.type = 'peaking';
      filter.frequency.setValueAtTime(frequency, now);
      filter.Q.setValueAtTime(1, now);
      filter.gain.setValueAtTime(0, now);
      return filter;
    });
    for (let i = 1; i < this.bands.length; i++) this.bands[i - 1].connect(this.bands[i]);
    this.bass = ctx.createBiquadFilter();
    this.bass.type = 'lowshelf';
    this.bass.frequency.setValueAtTime(150, now);
    this.bass.gain.setValueAtTime(0, now);
    this.bands[this.bands.length - 1].connect(this.bass);
    this.treble = ctx.createBiquadFilter();
    this.treble.type = 'highshelf';
    this.treble.frequency.setValueAtTime(6000, now);
    this.treble.gain.setValueAtTime(0, now);
    this.bass.connect(this.treble);
    this.bypass = new Bypass(this.entry, this.exit);
  }

  get input(): AudioNode {
    return this.entry;
  }

  get output(): AudioNode {
    return this.exit;
  }

  get nodes(): readonly AudioNode[] {
    return [this.entry, ...this.filters, this.exit];
  }

  follow({ eq }: SoundSettings, before: SoundSettings | null): void {
    if (eq !== before?.eq) this.set(eq);
  }

  /**
   * The whole record, or neutral values while it is disabled; the filters are
   * routed in before a gain leaves 0 and out after the last one is back at 0.
   */
  set(eq: EqSettings): void {
    const filters = this.filters;
    const gains = eq.enabled
      ? [...this.bands.map((_, i) => eq.bands[i] ?? 0), shelfGainDb(eq.bassBoost), shelfGainDb(eq.trebleBoost)]
      : filters.map(() => 0);
    const needed = gains.some((gain) => gain !== 0);
    if (needed) this.bypass.route(true, this.bands[0], this.treble);
    const now = this.ctx.currentTime;
    gains.forEach((gainDb, i) => setNow(filters[i].gain, gainDb, now));
    if (!needed) this.bypass.route(false, this.bands[0], this.treble);
  }

  /** Every filter in the order the sound passes them. */
  private get filters(): BiquadFilterNode[] {
    return [...this.bands, this.bass, this.treble];
  }
}

export const equalizer: StageKind<'equalizer', EqualizerChain> = {
  name: 'equalizer',
  create: ({ ctx }) => new EqualizerChain(ctx),
};
