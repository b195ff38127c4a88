import { afterEach, describe, expect, it, vi } from 'vitest';
import { AudioEngine } from '../engine';
import { createFakeAudio, FakeContext, type FakeNode, type FakeParam } from '../testing/fakeAudio';
import { AnalyserTap, SpectrumDelay } from './analyserTap';
import { LEVELLER_FADE_S, LEVELLER_SETTLE_S, Leveller } from './leveller';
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
    // The leveller off: its entry, dry path and exit.
    expect(kinds).toEqual(['analyser', 'gain', 'gain', 'gain', 'gain', 'destination']);
  });

  it('chain only behind a stage with an input', () => {
    const ctx = ctxOf();
    const head = { output: ctx.createGain(), nodes: [] };
    expect(() => chainStages([head, head], ctx.destination)).toThrow(/no input/);
  });

  it('are taken out of the graph when the engine is disposed', async () => {
    const audio = createFakeAudio();
    const engine = new AudioEngine(audio.deps);
    await engine.initContext();
    const connected = () =>
      audio.ctx.created.filter((n) => n.kind !== 'source' && n.outputs.length > 0).map((n) => n.kind);
    engine.setSoundCheck(true);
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

describe('the leveller', () => {
  afterEach(() => vi.useRealTimers());

  function leveller() {
    const ctx = new FakeContext();
    const stage = new Leveller(ctx as unknown as BaseAudioContext);
    const node = (kind: string) => ctx.created.filter((n) => n.kind === kind);
    const [entry, dry, wet, exit] = node('gain') as (FakeNode & { gain: FakeParam })[];
    const compressor = node('compressor')[0];
    const plugged = () => entry.outputs.includes(compressor) && compressor.outputs.includes(wet);
    const levels = (t: number) => [dry.gain.valueAt(t), wet.gain.valueAt(t)];
    return { ctx, stage, entry, dry, exit, plugged, levels };
  }

  it('leaves the compressor out while off, and the dry path in at every moment', () => {
    vi.useFakeTimers();
    const { ctx, stage, entry, dry, exit, plugged, levels } = leveller();
    stage.set(false);
    expect(plugged()).toBe(false);
    expect(levels(0)).toEqual([1, 0]);
    stage.set(true);
    ctx.currentTime = 1;
    stage.set(false);
    expect(plugged()).toBe(true);
    vi.runAllTimers();
    expect(plugged()).toBe(false);
    expect(entry.outputs).toEqual([dry]);
    expect(dry.outputs).toEqual([exit]);
  });

  it('switches in at once when sound check is on from the start', () => {
    const { stage, plugged, levels } = leveller();
    stage.set(true);
    expect(plugged()).toBe(true);
    expect(levels(0)).toEqual([0, 1]);
  });

  it('crossfades: in after the compressor has run unheard for a moment, out at once', () => {
    vi.useFakeTimers();
    const { ctx, stage, levels } = leveller();
    stage.set(false);
    ctx.currentTime = 10;
    stage.set(true);
    const start = 10 + LEVELLER_SETTLE_S;
    expect(levels(start)).toEqual([1, 0]);
    expect(levels(start + LEVELLER_FADE_S / 2)).toEqual([0.5, 0.5].map((v) => expect.closeTo(v, 9)));
    expect(levels(start + LEVELLER_FADE_S)).toEqual([0, 1]);
    ctx.currentTime = 20;
    stage.set(false);
    expect(levels(20 + LEVELLER_FADE_S / 2)).toEqual([0.5, 0.5].map((v) => expect.closeTo(v, 9)));
    expect(levels(20 + LEVELLER_FADE_S)).toEqual([1, 0]);
  });

  it('turned on again while fading out, fades back from where it is and stays in', () => {
    vi.useFakeTimers();
    const { ctx, stage, plugged, levels } = leveller();
    stage.set(true);
    ctx.currentTime = 5;
    stage.set(false);
    ctx.currentTime = 5 + LEVELLER_FADE_S / 2;
    stage.set(true);
    expect(levels(ctx.currentTime)).toEqual([0.5, 0.5].map((v) => expect.closeTo(v, 9)));
    expect(levels(ctx.currentTime + LEVELLER_FADE_S)).toEqual([0, 1]);
    vi.runAllTimers();
    expect(plugged()).toBe(true);
  });
});
