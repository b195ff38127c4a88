// What every stage of the engine's graph is: a small object around one or a
// few Web Audio nodes, with an input and an output to chain it by, its own
// `set` for the value it takes, and `dispose` to take its nodes out of the
// graph. A new node in the chain is one new stage file and one line in the
// engine's list of stages.

export interface Stage {
  /** Where the stage before it connects. */
  readonly input: AudioNode;
  /** What connects to the stage after it. */
  readonly output: AudioNode;
  /** Takes the stage's nodes out of the graph. */
  dispose(): void;
}

/** Connects the stages in order and the last one to `destination`. */
export function chainStages(stages: readonly Stage[], destination: AudioNode): void {
  for (let i = 0; i < stages.length; i++) {
    const next = i + 1 < stages.length ? stages[i + 1].input : destination;
    stages[i].output.connect(next);
  }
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
