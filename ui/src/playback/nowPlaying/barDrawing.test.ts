import { describe, expect, it } from 'vitest';
import {
  BAR_STOPS,
  canvasWidthFor,
  drawSpectrumFrame,
  GLOW_COLOUR,
  IDLE_COLOUR,
  startSpectrumLoop,
  type SpectrumContext,
  type SpectrumLoopHost,
} from './barDrawing';

type Call = { op: string; args: unknown[]; fill?: unknown; shadowBlur?: number };

/** A context that records what is drawn and with which fill and glow. */
function recordingContext() {
  const calls: Call[] = [];
  const gradients: { from: number[]; stops: [number, string][] }[] = [];
  const ctx = {
    strokeStyle: '' as unknown,
    fillStyle: '' as unknown,
    lineWidth: 1,
    shadowBlur: 0,
    shadowColor: '',
    clearRect: (...args: unknown[]) => calls.push({ op: 'clearRect', args }),
    beginPath: () => calls.push({ op: 'beginPath', args: [] }),
    moveTo: (...args: unknown[]) => calls.push({ op: 'moveTo', args }),
    lineTo: (...args: unknown[]) => calls.push({ op: 'lineTo', args }),
    stroke: () => calls.push({ op: 'stroke', args: [ctx.strokeStyle, ctx.lineWidth] }),
    fillRect: (...args: unknown[]) =>
      calls.push({ op: 'fillRect', args, fill: ctx.fillStyle, shadowBlur: ctx.shadowBlur }),
    createLinearGradient: (...from: number[]) => {
      const g = { from, stops: [] as [number, string][], addColorStop: (o: number, c: string) => g.stops.push([o, c]) };
      gradients.push(g);
      return g;
    },
  };
  return { ctx: ctx as unknown as SpectrumContext, raw: ctx, calls, gradients };
}

describe('drawSpectrumFrame', () => {
  it.each([
    ['no analyser data while playing', null, true],
    ['data while paused', new Uint8Array(128).fill(200), false],
  ])('%s: clears and strokes the faint flat line across the middle', (_label, data, playing) => {
    const { ctx, calls } = recordingContext();
    drawSpectrumFrame(ctx, 640, 100, data, playing);
    expect(calls).toEqual([
      { op: 'clearRect', args: [0, 0, 640, 100] },
      { op: 'beginPath', args: [] },
      { op: 'moveTo', args: [0, 50] },
      { op: 'lineTo', args: [640, 50] },
      { op: 'stroke', args: [IDLE_COLOUR, 2] },
    ]);
  });

  it('draws one glowing gradient bar per value at 2.5 times an even share of the width', () => {
    const { ctx, raw, calls, gradients } = recordingContext();
    const data = new Uint8Array(128);
    data[0] = 255;
    data[1] = 28;
    drawSpectrumFrame(ctx, 1000, 100, data, true);
    const bars = calls.filter((c) => c.op === 'fillRect');
    expect(bars).toHaveLength(128);
    const pitch = (1000 / 128) * 2.5; // 19.53 px
    const [x0, y0, w0, h0] = bars[0].args as number[];
    expect([x0, w0]).toEqual([0, pitch - 2]);
    expect(w0).toBeCloseTo(17.53, 2);
    // Full level: about 91 px, so the canvas top stays clear.
    expect(h0).toBeCloseTo(91.07, 2);
    expect(y0).toBeCloseTo(100 - 91.07, 2);
    expect(bars[1].args).toEqual([pitch, 90, pitch - 2, 10]);
    // 52 bars start inside a 1000 px canvas; the rest lie beyond its right edge.
    expect(bars.filter((b) => (b.args[0] as number) < 1000)).toHaveLength(52);
    // Each bar has its own gradient from the bottom edge to its top, with the three colours.
    expect(gradients[0].from).toEqual([0, 100, 0, 100 - 255 / 2.8]);
    expect(gradients[0].stops).toEqual(BAR_STOPS);
    expect(bars[0].fill).toBe(gradients[0]);
    expect(bars.every((b) => b.shadowBlur === 10)).toBe(true);
    // The glow is turned off again after the bars.
    expect([raw.shadowBlur, raw.shadowColor]).toEqual([0, GLOW_COLOUR]);
    expect(calls.some((c) => c.op === 'stroke')).toBe(false);
  });

  it('leaves a silent passage empty: no line and bars of no height', () => {
    const { ctx, calls } = recordingContext();
    drawSpectrumFrame(ctx, 300, 100, new Uint8Array(128), true);
    expect(calls.some((c) => c.op === 'stroke')).toBe(false);
    expect(calls.filter((c) => c.op === 'fillRect').every((c) => c.args[3] === 0)).toBe(true);
  });
});

describe('canvasWidthFor', () => {
  it.each([
    [812, 812],
    [0, 300],
    [undefined, 300],
    [null, 300],
  ])('container %s → %s', (container, width) => {
    expect(canvasWidthFor(container)).toBe(width);
  });
});

/** A page with frames run by hand, a visibility that can be flipped and a window that can be resized. */
function fakeHost() {
  let nextId = 1;
  const frames = new Map<number, () => void>();
  const visibility = new Set<() => void>();
  const resize = new Set<() => void>();
  const state = { visible: true };
  const host: SpectrumLoopHost = {
    requestFrame: (cb) => {
      frames.set(nextId, cb);
      return nextId++;
    },
    cancelFrame: (id) => void frames.delete(id),
    isVisible: () => state.visible,
    onVisibilityChange: (l) => {
      visibility.add(l);
      return () => visibility.delete(l);
    },
    onResize: (l) => {
      resize.add(l);
      return () => resize.delete(l);
    },
  };
  return {
    host,
    frames,
    listeners: () => visibility.size + resize.size,
    runFrames: () => {
      const due = [...frames.values()];
      frames.clear();
      for (const cb of due) cb();
    },
    setVisible: (visible: boolean) => {
      state.visible = visible;
      for (const l of [...visibility]) l();
    },
    resize: () => {
      for (const l of [...resize]) l();
    },
  };
}

function loop(isPlaying: boolean, width = 500) {
  const page = fakeHost();
  const { ctx, calls } = recordingContext();
  const canvas = { width: 0, height: 0 };
  const box = { width };
  let reads = 0;
  const readData = () => {
    reads += 1;
    return new Uint8Array(128).fill(100);
  };
  const stop = startSpectrumLoop({
    canvas,
    ctx,
    containerWidth: () => box.width,
    readData,
    isPlaying,
    host: page.host,
  });
  return { page, calls, canvas, box, stop, reads: () => reads };
}

describe('startSpectrumLoop', () => {
  it('sizes the canvas to its container and draws a frame per display frame while playing', () => {
    const l = loop(true, 640);
    expect(l.canvas).toEqual({ width: 640, height: 100 });
    expect(l.page.frames.size).toBe(1);
    l.page.runFrames();
    l.page.runFrames();
    expect(l.reads()).toBe(2);
    expect(l.calls.filter((c) => c.op === 'clearRect')).toHaveLength(2);
    expect(l.page.frames.size).toBe(1);
  });

  it('does no frame work while the page is hidden, and picks up when it shows again', () => {
    const l = loop(true);
    l.page.setVisible(false);
    expect(l.page.frames.size).toBe(0);
    l.page.runFrames();
    expect(l.reads()).toBe(0);
    l.page.setVisible(true);
    expect(l.page.frames.size).toBe(1);
    l.page.runFrames();
    expect(l.reads()).toBe(1);
  });

  it('while not playing draws the idle line once and requests no frames, redrawing it after a resize', () => {
    const l = loop(false, 400);
    expect(l.page.frames.size).toBe(0);
    expect(l.reads()).toBe(0);
    expect(l.calls.filter((c) => c.op === 'stroke')).toHaveLength(1);
    l.box.width = 0;
    l.page.resize();
    expect(l.canvas).toEqual({ width: 300, height: 100 });
    expect(l.calls.filter((c) => c.op === 'stroke')).toHaveLength(2);
    expect(l.calls.at(-1)).toEqual({ op: 'stroke', args: [IDLE_COLOUR, 2] });
  });

  it('stops: the pending frame is cancelled and every listener removed', () => {
    const l = loop(true);
    expect(l.page.listeners()).toBe(2);
    l.stop();
    expect(l.page.frames.size).toBe(0);
    expect(l.page.listeners()).toBe(0);
    l.page.setVisible(true);
    expect(l.page.frames.size).toBe(0);
  });
});

describe('the idle line in the page’s look', () => {
  it('is drawn in the look’s colour and drawn again when the look changes; playing frames ignore the look', () => {
    const page = fakeHost();
    const look = { colour: 'rgba(0, 240, 255, 0.2)', listeners: new Set<() => void>() };
    const host: SpectrumLoopHost = {
      ...page.host,
      idleColour: () => look.colour,
      onLookChange: (l) => {
        look.listeners.add(l);
        return () => look.listeners.delete(l);
      },
    };
    const { ctx, calls } = recordingContext();
    const options = { canvas: { width: 0, height: 0 }, ctx, containerWidth: () => 400, readData: () => null, host };
    const stop = startSpectrumLoop({ ...options, isPlaying: false });
    expect(calls.at(-1)).toEqual({ op: 'stroke', args: ['rgba(0, 240, 255, 0.2)', 2] });
    look.colour = 'rgba(8, 145, 178, 0.55)';
    for (const l of look.listeners) l();
    expect(calls.at(-1)).toEqual({ op: 'stroke', args: ['rgba(8, 145, 178, 0.55)', 2] });
    stop();
    expect(look.listeners.size).toBe(0);
    // A look that names no colour leaves the dark look's.
    look.colour = '';
    const again = startSpectrumLoop({ ...options, isPlaying: false });
    expect(calls.at(-1)).toEqual({ op: 'stroke', args: [IDLE_COLOUR, 2] });
    again();
  });

  it('has a colour of its own in each look, and the light one is not the dark one', async () => {
    const { readFileSync } = await import('node:fs');
    // The tests run from the page's folder (ui/).
    const css = readFileSync('src/index.css', 'utf8');
    const values = [...css.matchAll(/--visualizer-idle:\s*([^;]+);/g)].map((m) => m[1].trim());
    expect(values).toHaveLength(2);
    expect(values[0]).toBe(IDLE_COLOUR);
    expect(values[1]).not.toBe(IDLE_COLOUR);
  });
});
