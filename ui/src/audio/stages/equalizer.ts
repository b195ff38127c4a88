// The equalizer chain: ten peaking bands, then the bass (low shelf) and
// treble (high shelf) boosts; neutral while the equalizer is off.
import { EQ_FREQUENCIES, shelfGainDb, type EqSettings } from '../eq';
import { disconnectAll, setNow, type Stage } from './stage';

export class EqualizerChain implements Stage {
  private readonly bands: BiquadFilterNode[];
  private readonly bass: BiquadFilterNode;
  private readonly treble: BiquadFilterNode;

  constructor(private readonly ctx: BaseAudioContext) {
    const now = ctx.currentTime;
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
  }

  get input(): AudioNode {
    return this.bands[0];
  }

  get output(): AudioNode {
    return this.treble;
  }

  /** One band's gain in dB (heard only while enabled). */
  setBand(index: number, gainDb: number): void {
    setNow(this.bands[index].gain, gainDb, this.ctx.currentTime);
  }

  setBass(percent: number): void {
    setNow(this.bass.gain, shelfGainDb(percent), this.ctx.currentTime);
  }

  setTreble(percent: number): void {
    setNow(this.treble.gain, shelfGainDb(percent), this.ctx.currentTime);
  }

  /** The whole record, or neutral values while it is disabled. */
  set(eq: EqSettings): void {
    const now = this.ctx.currentTime;
    this.bands.forEach((filter, i) => setNow(filter.gain, eq.enabled ? (eq.bands[i] ?? 0) : 0, now));
    setNow(this.bass.gain, eq.enabled ? shelfGainDb(eq.bassBoost) : 0, now);
    setNow(this.treble.gain, eq.enabled ? shelfGainDb(eq.trebleBoost) : 0, now);
  }

  dispose(): void {
    disconnectAll(...this.bands, this.bass, this.treble);
  }
}
