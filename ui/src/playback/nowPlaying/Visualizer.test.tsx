import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SpectrumLoopHost } from './barDrawing';
import { Visualizer } from './Visualizer';

/** A page whose frames are counted and run by hand. */
function countingHost() {
  const frames = new Map<number, () => void>();
  let next = 1;
  const listeners = new Set<() => void>();
  const host: SpectrumLoopHost = {
    requestFrame: (cb) => (frames.set(next, cb), next++),
    cancelFrame: (id) => void frames.delete(id),
    isVisible: () => true,
    onVisibilityChange: (l) => (listeners.add(l), () => listeners.delete(l)),
    onResize: (l) => (listeners.add(l), () => listeners.delete(l)),
  };
  return { host, frames, listeners };
}

const ctx = {
  clearRect: vi.fn(),
  beginPath: vi.fn(),
  moveTo: vi.fn(),
  lineTo: vi.fn(),
  stroke: vi.fn(),
  fillRect: vi.fn(),
  createLinearGradient: vi.fn(() => ({ addColorStop: vi.fn() })),
};

beforeEach(() => {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as unknown as CanvasRenderingContext2D);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.clearAllMocks();
});

describe('Visualizer', () => {
  it('starts its loop with isPlaying, starts a new one when it changes, and stops with the component', () => {
    const page = countingHost();
    const readData = vi.fn(() => new Uint8Array(128).fill(120));
    const view = render(<Visualizer isPlaying={false} readData={readData} host={page.host} />);
    // Paused: the flat line once, no frame asked for, the analyser not read.
    expect(page.frames.size).toBe(0);
    expect(ctx.stroke).toHaveBeenCalledTimes(1);

    view.rerender(<Visualizer isPlaying readData={readData} host={page.host} />);
    expect(page.frames.size).toBe(1);
    const due = [...page.frames.values()];
    page.frames.clear();
    for (const cb of due) cb();
    expect(readData).toHaveBeenCalledTimes(1);
    expect(ctx.fillRect).toHaveBeenCalledTimes(128);
    // One loop at a time: the paused one's listeners are gone.
    expect(page.listeners.size).toBe(2);

    view.unmount();
    expect(page.frames.size).toBe(0);
    expect(page.listeners.size).toBe(0);
  });

  it('sizes its canvas 300 × 100 when the container reports no width', () => {
    const page = countingHost();
    const view = render(<Visualizer isPlaying={false} readData={() => null} host={page.host} />);
    const canvas = view.getByTestId('visualizer-canvas') as HTMLCanvasElement;
    expect([canvas.width, canvas.height]).toEqual([300, 100]);
  });
});
