import { describe, expect, it } from 'vitest';
import { AudioEngine } from '../engine';
import { createFakeAudio, FakeContext, type FakeNode } from '../testing/fakeAudio';
import { AnalyserTap, SpectrumDelay } from './analyserTap';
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

describe('the spectrum as heard', () => {
  const bytes = (n: number) => new Uint8Array([n]);

  it.each([
    ['before the first reading is heard: the oldest', 0.01, 1],
    ['between readings: the newest already heard', 0.07, 2],
    ['on a reading', 0.1, 3],
    ['past the last reading: the last', 5, 3],
  ])('%s', (_case, heardAt, expected) => {
    const delay = new SpectrumDelay();
    delay.push(0.02, bytes(1));
    delay.push(0.05, bytes(2));
    delay.push(0.1, bytes(3));
    expect(delay.take(heardAt)?.[0]).toBe(expected);
  });

  it('drops readings once a newer one is heard, and starts over when the context time goes back', () => {
    const delay = new SpectrumDelay();
    delay.push(1, bytes(1));
    delay.push(2, bytes(2));
    expect(delay.take(2)?.[0]).toBe(2);
    expect(delay.take(0)?.[0]).toBe(2);
    delay.push(0.5, bytes(9));
    expect(delay.take(0)?.[0]).toBe(9);
    expect(new SpectrumDelay().take(1)).toBeNull();
  });

  it('keeps a bounded number of readings', () => {
    const delay = new SpectrumDelay();
    for (let i = 0; i < 500; i++) delay.push(i, bytes(i % 256));
    // Far fewer than 500 kept: the oldest left is a recent one.
    expect(delay.take(-1)?.[0]).toBe((500 - 120) % 256);
  });

  it('hands out what the analyser saw when the sound now heard was rendered', () => {
    const fake = new FakeContext();
    let clock = 1000;
    let stamp = { contextTime: 0, performanceTime: 1000 };
    let level = 0;
    const analyser = fake.createAnalyser();
    analyser.getByteFrequencyData = (data: Uint8Array) => data.fill(level);
    fake.createAnalyser = () => analyser;
    const ctx = Object.assign(fake, { getOutputTimestamp: () => stamp }) as unknown as BaseAudioContext;
    const tap = new AnalyserTap(ctx, () => clock);
    // The graph renders 0.2 s ahead of the output.
    const frame = (rendered: number, level_: number) => {
      fake.currentTime = rendered;
      level = level_;
      return tap.read()[0];
    };
    expect(frame(0.2, 10)).toBe(10); // nothing heard yet: the first reading
    stamp = { contextTime: 0.1, performanceTime: 1100 };
    clock = 1100;
    expect(frame(0.3, 20)).toBe(10);
    // 150 ms after the stamp: 0.25 s heard, which the reading at 0.2 covers.
    clock = 1250;
    expect(frame(0.4, 30)).toBe(10);
    stamp = { contextTime: 0.3, performanceTime: 1300 };
    clock = 1300;
    expect(frame(0.5, 40)).toBe(20);
  });

  it('reads the analyser directly where the context has no output timestamp', () => {
    const tap = new AnalyserTap(ctxOf());
    expect(tap.read()).toHaveLength(128);
  });
});
