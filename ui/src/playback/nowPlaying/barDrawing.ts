// The visualizer's drawing: one frame of the bar spectrum (or the idle line)
// on a 2D canvas, and the loop that draws a frame per display frame while the
// visualizer is shown, the window is visible and the music plays.

/** The canvas is always this high, in the page's own pixels. */
export const SPECTRUM_HEIGHT = 100;
/** The canvas width when the container reports none. */
export const FALLBACK_WIDTH = 300;

/** The idle line's colour in the dark look, and wherever the page's look gives none. */
export const IDLE_COLOUR = 'rgba(0, 240, 255, 0.2)';
/** The look's property that holds the idle line's colour (index.css sets it for both looks). */
export const IDLE_COLOUR_PROPERTY = '--visualizer-idle';
export const GLOW_COLOUR = '#00f0ff';
/** The bar gradient from the foot (offset 0) through half-way to the top (offset 1). */
export const BAR_STOPS: readonly (readonly [number, string])[] = [
  [0, 'rgba(0, 240, 255, 0.1)'],
  [0.5, 'rgba(0, 240, 255, 0.6)'],
  [1, 'rgba(255, 87, 34, 0.9)'],
];

/** The part of a 2D canvas context the drawing uses. */
export type SpectrumContext = Pick<
  CanvasRenderingContext2D,
  | 'clearRect'
  | 'beginPath'
  | 'moveTo'
  | 'lineTo'
  | 'stroke'
  | 'fillRect'
  | 'createLinearGradient'
  | 'strokeStyle'
  | 'fillStyle'
  | 'lineWidth'
  | 'shadowBlur'
  | 'shadowColor'
>;

/** The canvas width for a container width: the same, or the fallback when it reports none or 0. */
export function canvasWidthFor(containerWidth: number | null | undefined): number {
  return containerWidth && containerWidth > 0 ? containerWidth : FALLBACK_WIDTH;
}

/**
 * Draws one frame. Without data, or while not playing, a faint flat line
 * across the middle; otherwise one bar per value from the left edge, each
 * 2.5 times an even share of the width apart, so only the lower ~40 % of the
 * bins (up to about 9 kHz) fall on the canvas. A bar is at most 255 / 2.8 ≈
 * 91 px high, so the top of the 100 px canvas stays clear.
 */
export function drawSpectrumFrame(
  ctx: SpectrumContext,
  width: number,
  height: number,
  data: Uint8Array | null,
  isPlaying: boolean,
  idleColour: string = IDLE_COLOUR,
): void {
  ctx.clearRect(0, 0, width, height);
  if (!data || !isPlaying) {
    ctx.beginPath();
    ctx.moveTo(0, height / 2);
    ctx.lineTo(width, height / 2);
    ctx.strokeStyle = idleColour;
    ctx.lineWidth = 2;
    ctx.stroke();
    return;
  }
  const pitch = (width / data.length) * 2.5;
  ctx.shadowBlur = 10;
  ctx.shadowColor = GLOW_COLOUR;
  let x = 0;
  for (const value of data) {
    const h = value / 2.8;
    const gradient = ctx.createLinearGradient(0, height, 0, height - h);
    for (const [offset, colour] of BAR_STOPS) gradient.addColorStop(offset, colour);
    ctx.fillStyle = gradient;
    ctx.fillRect(x, height - h, pitch - 2, h);
    x += pitch;
  }
  ctx.shadowBlur = 0;
}

/** What the loop needs of the page: frames, visibility and the window's resizes. */
export interface SpectrumLoopHost {
  requestFrame(callback: () => void): number;
  cancelFrame(id: number): void;
  /** Whether the page is shown (false while the window is hidden or in the tray). */
  isVisible(): boolean;
  /** Subscribes to changes of visibility; returns the removal. */
  onVisibilityChange(listener: () => void): () => void;
  /** Subscribes to the window's resizes; returns the removal. */
  onResize(listener: () => void): () => void;
  /** The idle line's colour in the page's look now; without it, the dark look's. */
  idleColour?(): string;
  /** Subscribes to changes of the page's look (dark or light); returns the removal. */
  onLookChange?(listener: () => void): () => void;
}

export interface SpectrumLoopOptions {
  canvas: Pick<HTMLCanvasElement, 'width' | 'height'>;
  ctx: SpectrumContext;
  /** The container's width now (its client width). */
  containerWidth(): number;
  /** The analyser's bytes, or null without an audio graph. */
  readData(): Uint8Array | null;
  isPlaying: boolean;
  host: SpectrumLoopHost;
}

/**
 * Sizes the canvas and draws. While playing, a frame is drawn per display
 * frame for as long as the page is visible; while hidden no frame is even
 * requested, and the loop picks up again when the page shows. While not
 * playing the idle line never changes, so it is drawn once (and after each
 * resize, which clears the canvas) instead of on every frame. Returns the stop:
 * the pending frame is cancelled and every listener removed.
 */
export function startSpectrumLoop(options: SpectrumLoopOptions): () => void {
  const { canvas, ctx, host, isPlaying } = options;
  let pending: number | null = null;
  let stopped = false;

  const drawNow = () => {
    const data = isPlaying ? options.readData() : null;
    drawSpectrumFrame(ctx, canvas.width, canvas.height, data, isPlaying, host.idleColour?.() || IDLE_COLOUR);
  };
  const frame = () => {
    pending = null;
    if (stopped) return;
    drawNow();
    schedule();
  };
  const schedule = () => {
    if (stopped || !isPlaying || pending !== null || !host.isVisible()) return;
    pending = host.requestFrame(frame);
  };
  const cancel = () => {
    if (pending !== null) host.cancelFrame(pending);
    pending = null;
  };
  const size = () => {
    canvas.width = canvasWidthFor(options.containerWidth());
    canvas.height = SPECTRUM_HEIGHT;
    // Setting the size clears the canvas; a running loop redraws at its next frame.
    if (!isPlaying) drawNow();
  };

  size();
  schedule();
  const offResize = host.onResize(size);
  const offVisibility = host.onVisibilityChange(() => {
    if (host.isVisible()) schedule();
    else cancel();
  });
  // The idle line is drawn once, so a change of look draws it again in the new look's colour.
  const offLook = host.onLookChange?.(() => {
    if (!isPlaying) drawNow();
  });
  return () => {
    stopped = true;
    cancel();
    offResize();
    offVisibility();
    offLook?.();
  };
}

/** The loop's host in the page: animation frames, the document's visibility, the window's resizes. */
export function pageSpectrumHost(): SpectrumLoopHost {
  return {
    requestFrame: (callback) => window.requestAnimationFrame(callback),
    cancelFrame: (id) => window.cancelAnimationFrame(id),
    isVisible: () => document.visibilityState !== 'hidden',
    onVisibilityChange(listener) {
      document.addEventListener('visibilitychange', listener);
      return () => document.removeEventListener('visibilitychange', listener);
    },
    onResize(listener) {
      window.addEventListener('resize', listener);
      return () => window.removeEventListener('resize', listener);
    },
    idleColour: () => getComputedStyle(document.documentElement).getPropertyValue(IDLE_COLOUR_PROPERTY).trim(),
    onLookChange(listener) {
      // The look is the root element's class (see shell/theme.ts).
      const observer = new MutationObserver(listener);
      observer.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
      return () => observer.disconnect();
    },
  };
}
