// The pitch stage: the AudioWorklet pitch shifter, given its transposition,
// between two unity gains that the rest of the chain connects to.
//
// At 0 semitones (nearly always) the shifter is left out: the input gain feeds
// the output gain directly. The processor is loaded into the context only
// when a transposition is first asked for. Once a context has a worklet its
// whole graph renders on the worklet's own thread, with a call into script for
// every 128 samples: about 2 % of a core while playing on the reference
// machine, for a stage that would only copy its input. Where the processor
// cannot be loaded, the stage stays a plain connection.
import { Bypass, type PitchShifterLike, type SoundSettings, type Stage, type StageKind } from './stage';

export type { PitchShifterLike };

export class PitchShift implements Stage {
  private readonly inputNode: GainNode;
  private readonly outputNode: GainNode;
  private readonly bypass: Bypass;
  private shifter: PitchShifterLike | null = null;
  private loading: Promise<PitchShifterLike | null> | null = null;
  private requested = 0;
  /** The last `set`, so a caller asking for the same transposition again also waits until it is heard. */
  private setting: Promise<void> = Promise.resolve();

  /**
   * `load` makes the shifter (loading its processor into the context); it is
   * called at most once, at the first transposition other than 0.
   */
  constructor(
    ctx: BaseAudioContext,
    private readonly load: () => Promise<PitchShifterLike>,
    private readonly log: (message: string, error?: unknown) => void,
  ) {
    this.inputNode = ctx.createGain();
    this.outputNode = ctx.createGain();
    this.bypass = new Bypass(this.inputNode, this.outputNode);
  }

  get input(): AudioNode {
    return this.inputNode;
  }

  get output(): AudioNode {
    return this.outputNode;
  }

  get nodes(): readonly AudioNode[] {
    const own = [this.inputNode, this.outputNode];
    return this.shifter ? [...own, this.shifter.node] : own;
  }

  /** The transposition the shifter took (it limits the range), or null while it could not be loaded. */
  get pitch(): number | null {
    if (this.shifter) return this.shifter.pitch;
    return this.requested === 0 ? 0 : null;
  }

  /** Whether the shifter is in the signal's way (only while transposing). */
  get active(): boolean {
    return this.bypass.routedThrough;
  }

  follow({ pitch }: SoundSettings, before: SoundSettings | null): Promise<void> {
    if (pitch !== before?.pitch) this.setting = this.set(pitch);
    return this.setting;
  }

  /** Sets the transposition; resolves once it is heard (after loading the processor the first time). */
  async set(semitones: number): Promise<void> {
    this.requested = semitones;
    if (semitones !== 0 && !this.shifter) {
      this.loading ??= this.load().catch((error: unknown) => {
        this.log('Failed to load the pitch shifter:', error);
        return null;
      });
      this.shifter = await this.loading;
    }
    // A later call may have changed the request while the processor loaded.
    const wanted = this.requested;
    this.shifter?.setPitch(wanted);
    this.route(wanted !== 0 && this.shifter !== null);
  }

  private route(through: boolean): void {
    if (this.shifter) this.bypass.route(through, this.shifter.node, this.shifter.node);
  }
}

export const pitchShift: StageKind<'pitch', PitchShift> = {
  name: 'pitch',
  create: ({ ctx, loadPitchShifter, log }) => new PitchShift(ctx, loadPitchShifter, log),
};
