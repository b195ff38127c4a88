// What every stage of the engine's graph is: a small object around one or a
// few Web Audio nodes, with an input and an output to chain it by and the
// list of the nodes it owns. It takes the sound settings that concern it in
// `follow`, and keeps its costly nodes out of the sound's way while idle (see
// Bypass). Its file also exports its kind (its name and how one is made); one
// line in the graph's list (graph.ts) then chains it, hands it the settings
// and takes it apart with the rest. The engine reaches a stage by name only
// where it drives the stage itself (the fade pair's crossfades, the sleep
// timer's fade-out on the output level, the analyser's readings).
import type { EqSettings } from '../eq';

export type PlayerId = 'A' | 'B';

/** The sound settings the engine holds; replaced, never mutated, at every change. */
export interface SoundSettings {
  /** 0..1. */
  readonly volume: number;
  readonly muted: boolean;
  readonly eq: EqSettings;
  /** Whether the leveller evens out loud and quiet tracks. */
  readonly soundCheck: boolean;
  /** Transposition in semitones. */
  readonly pitch: number;
}

/** The main gain's level for the settings: the volume, or 0 while muted. */
export function outputLevel(settings: SoundSettings): number {
  return settings.muted ? 0 : settings.volume;
}

/** The pitch shifter as the pitch stage needs it (the worklet node, or a fake in tests). */
export interface PitchShifterLike {
  readonly node: AudioNode;
  pitch: number;
  setPitch(semitones: number): void;
}

/** What a stage is made from. */
export interface StageEnv {
  readonly ctx: BaseAudioContext;
  /** The track players' source nodes, which feed the head of the chain. */
  readonly sources: Record<PlayerId, AudioNode>;
  /** The track player heard when the graph is built. */
  readonly active: PlayerId;
  /** The settings when the graph is built; `follow` is given them right after. */
  readonly settings: SoundSettings;
  /** Makes the pitch shifter (loading its processor into the context). */
  loadPitchShifter(): Promise<PitchShifterLike>;
  log(message: string, error?: unknown): void;
}

export interface Stage {
  /** Where the stage before it connects; none for the head of the chain, which the players feed. */
  readonly input?: AudioNode;
  /** What connects to the stage after it (the head has one per track player). */
  readonly output: AudioNode | readonly AudioNode[];
  /**
   * A stage ahead of the fade pair works on each track player apart: these
   * are its outputs, one per player, which the stage after it takes as the
   * players' sources (its `output` is then empty).
   */
  readonly players?: Record<PlayerId, AudioNode>;
  /** Every node the stage owns, for tests and for taking the stage apart. */
  readonly nodes: readonly AudioNode[];
  /**
   * Takes the settings that concern the stage: once right after the graph is
   * built (`before` null), then at every change. The graph counts as built
   * once a promise returned for the first call settles.
   */
  follow?(settings: SoundSettings, before: SoundSettings | null): void | Promise<void>;
  /** Stops what the stage runs besides its nodes (timers); the graph disconnects the nodes. */
  dispose?(): void;
}

/** A stage of one gain node, which is its input, its output and all it owns. */
export abstract class GainStage implements Stage {
  protected readonly node: GainNode;

  constructor(
    protected readonly ctx: BaseAudioContext,
    gain: number,
  ) {
    this.node = ctx.createGain();
    this.node.gain.setValueAtTime(gain, ctx.currentTime);
  }

  get input(): AudioNode {
    return this.node;
  }

  get output(): AudioNode {
    return this.node;
  }

  get nodes(): readonly AudioNode[] {
    return [this.node];
  }
}

/** A kind of stage: its name in the graph and how one is made. */
export interface StageKind<Name extends string = string, S extends Stage = Stage> {
  readonly name: Name;
  create(env: StageEnv): S;
}

/** Connects the stages in order and the last one to `destination`. */
export function chainStages(stages: readonly Stage[], destination: AudioNode): void {
  stages.forEach((stage, i) => {
    const outputs: readonly AudioNode[] = Array.isArray(stage.output) ? stage.output : [stage.output];
    if (outputs.length === 0) return;
    const next = i + 1 < stages.length ? stages[i + 1].input : destination;
    if (!next) throw new Error('Only the first stage of the chain may have no input');
    for (const output of outputs) output.connect(next);
  });
}

/** Sets an audio parameter now, dropping anything scheduled after now. */
export function setNow(param: AudioParam, value: number, at: number): void {
  param.cancelScheduledValues(at);
  param.setValueAtTime(value, at);
}

/** Disconnects every node given; a node never connected is left alone. */
export function disconnectAll(...nodes: AudioNode[]): void {
  for (const node of nodes) {
    try {
      node.disconnect();
    } catch {
      // Nothing was connected.
    }
  }
}

/**
 * The way around the costly part of a stage: between the stage's entry and
 * exit the sound passes either its inner nodes (`first` to `last`, already
 * connected among themselves) or goes straight across. An idle stage is
 * bypassed so its nodes cost no work on the audio thread.
 */
export class Bypass {
  /** Whether the sound passes the inner nodes. */
  private through = false;

  /** Starts bypassed: the entry feeds the exit. */
  constructor(
    private readonly entry: AudioNode,
    private readonly exit: AudioNode,
  ) {
    entry.connect(exit);
  }

  get routedThrough(): boolean {
    return this.through;
  }

  /** Sends the sound through `first` … `last`, or straight from the entry to the exit. */
  route(through: boolean, first: AudioNode, last: AudioNode): void {
    if (through === this.through) return;
    this.through = through;
    disconnectAll(this.entry, last);
    if (through) {
      this.entry.connect(first);
      last.connect(this.exit);
    } else {
      this.entry.connect(this.exit);
    }
  }
}
