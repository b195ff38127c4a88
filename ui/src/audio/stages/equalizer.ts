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
import { disconnectAll, setNow, type Stage } from './stage';

export class EqualizerChain implements Stage {
  private readonly entry: GainNode;
  private readonly exit: GainNode;
  private readonly bands: BiquadFilterNode[];
  private readonly bass: BiquadFilterNode;
  private readonly treble: BiquadFilterNode;
  /** The gains in dB as last set: the ten bands, then bass and treble. */
  private readonly gains: number[];
  /** Whether the sound passes the filters; null until first routed. */
  private filtering: boolean | null = null;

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
    this.gains = new Array<number>(this.filters.length).fill(0);
    this.route(false);
  }

  get input(): AudioNode {
    return this.entry;
  }

  get output(): AudioNode {
    return this.exit;
  }

  /** One band's gain in dB (heard only while enabled). */
  setBand(index: number, gainDb: number): void {
    this.setGains(new Map([[index, gainDb]]));
  }

  setBass(percent: number): void {
    this.setGains(new Map([[this.bands.length, shelfGainDb(percent)]]));
  }

  setTreble(percent: number): void {
    this.setGains(new Map([[this.bands.length + 1, shelfGainDb(percent)]]));
  }

  /** The whole record, or neutral values while it is disabled. */
  set(eq: EqSettings): void {
    const gains = new Map<number, number>();
    this.bands.forEach((_, i) => gains.set(i, eq.enabled ? (eq.bands[i] ?? 0) : 0));
    gains.set(this.bands.length, eq.enabled ? shelfGainDb(eq.bassBoost) : 0);
    gains.set(this.bands.length + 1, eq.enabled ? shelfGainDb(eq.trebleBoost) : 0);
    this.setGains(gains);
  }

  dispose(): void {
    disconnectAll(this.entry, ...this.filters, this.exit);
  }

  /** Every filter in the order the sound passes them. */
  private get filters(): BiquadFilterNode[] {
    return [...this.bands, this.bass, this.treble];
  }

  /** Sets gains by filter index, with the filters routed in while any gain is not 0. */
  private setGains(changes: ReadonlyMap<number, number>): void {
    for (const [index, gainDb] of changes) this.gains[index] = gainDb;
    const needed = this.gains.some((gain) => gain !== 0);
    if (needed) this.route(true);
    const now = this.ctx.currentTime;
    const filters = this.filters;
    for (const [index, gainDb] of changes) setNow(filters[index].gain, gainDb, now);
    if (!needed) this.route(false);
  }

  /** Sends the sound through the filters, or straight from the entry to the exit. */
  private route(filtering: boolean): void {
    if (filtering === this.filtering) return;
    this.filtering = filtering;
    disconnectAll(this.entry, this.treble);
    if (filtering) {
      this.entry.connect(this.bands[0]);
      this.treble.connect(this.exit);
    } else {
      this.entry.connect(this.exit);
    }
  }
}
