import { describe, expect, it } from 'vitest';
import { AudioEngine } from '../engine';
import { createFakeAudio, FakeContext, type FakeNode } from '../testing/fakeAudio';
import { AnalyserTap } from './analyserTap';
import { Leveller } from './leveller';
import { OutputLevel } from './outputLevel';
import { chainStages } from './stage';

const ctxOf = () => new FakeContext() as unknown as BaseAudioContext;

describe('stages', () => {
  it('chains in the given order, so a new stage is one more entry in the list', () => {
    const ctx = ctxOf();
    const tap = new AnalyserTap(ctx);
    const leveller = new Leveller(ctx);
    const output = new OutputLevel(ctx, 0.5);
    chainStages([tap, leveller, output], ctx.destination);
    const kinds: string[] = [];
    let node: FakeNode | undefined = tap.input as unknown as FakeNode;
    while (node) {
      kinds.push(node.kind);
      node = node.outputs[0];
    }
    expect(kinds).toEqual(['analyser', 'compressor', 'gain', 'destination']);
  });

  it('are taken out of the graph when the engine is disposed', async () => {
    const audio = createFakeAudio();
    const engine = new AudioEngine(audio.deps);
    await engine.initContext();
    const connected = () => audio.ctx.created.filter((n) => n.kind !== 'source' && n.outputs.length > 0).map((n) => n.kind);
    expect(connected()).toContain('compressor');
    engine.dispose();
    expect(connected()).toEqual([]);
  });
});
