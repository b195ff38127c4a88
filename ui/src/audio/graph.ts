// The engine's processing graph: the stages (ui/src/audio/stages, one file
// each) in the order the sound passes them. The graph makes them, chains
// them, hands them the sound settings and takes them apart; a new stage is
// its own file and one line in STAGES.
import { analyserTap } from './stages/analyserTap';
import { equalizer } from './stages/equalizer';
import { fadePair } from './stages/fadePair';
import { leveller } from './stages/leveller';
import { trackLoudness } from './stages/loudness';
import { outputLevel } from './stages/outputLevel';
import { pitchShift } from './stages/pitch';
import { playerVolume } from './stages/playerVolume';
import { preamp } from './stages/preamp';
import { chainStages, disconnectAll, type SoundSettings, type Stage, type StageEnv } from './stages/stage';

/**
 *   A → loudness A ┐ fade pair → preamp → pitch → equalizer (10 peaking bands, low shelf,
 *   B → loudness B ┘ high shelf) → analyser tap → player volume → leveller
 *       (sound check) → output level
 */
export const STAGES = [
  trackLoudness,
  fadePair,
  preamp,
  pitchShift,
  equalizer,
  analyserTap,
  playerVolume,
  leveller,
  outputLevel,
] as const;

type Kind = (typeof STAGES)[number];
export type StageName = Kind['name'];
/** The stage a name stands for, as its kind makes it. */
export type StageOf<N extends StageName> = ReturnType<Extract<Kind, { name: N }>['create']>;

export class AudioGraph {
  private readonly stages: ReadonlyMap<StageName, Stage>;
  private settings: SoundSettings;
  /** Settles once the stages have taken the settings the graph was built with (the pitch stage may load its processor). */
  readonly settled: Promise<void>;

  /** Makes every stage, chains them to the context's output and gives them the settings. */
  constructor(
    readonly ctx: AudioContext,
    env: Omit<StageEnv, 'ctx'>,
  ) {
    this.settings = env.settings;
    // A stage that works on each player apart hands the next its outputs as the players' sources.
    let sources = env.sources;
    this.stages = new Map(
      STAGES.map((kind) => {
        const stage: Stage = kind.create({ ...env, ctx, sources });
        if (stage.players) sources = stage.players;
        return [kind.name, stage] as const;
      }),
    );
    const stages = [...this.stages.values()];
    chainStages(stages, ctx.destination);
    this.settled = Promise.all(stages.map((stage) => stage.follow?.(env.settings, null))).then(() => undefined);
  }

  stage<N extends StageName>(name: N): StageOf<N> {
    return this.stages.get(name) as StageOf<N>;
  }

  /** Hands changed settings to every stage; resolves once they have taken them. */
  async follow(settings: SoundSettings): Promise<void> {
    const before = this.settings;
    this.settings = settings;
    await Promise.all([...this.stages.values()].map((stage) => stage.follow?.(settings, before)));
  }

  dispose(): void {
    for (const stage of this.stages.values()) {
      stage.dispose?.();
      disconnectAll(...stage.nodes);
    }
  }
}
