// The visualizer tab's canvas: the bar spectrum of the engine's analyser,
// drawn per display frame while shown and playing (see spectrum.ts).
import { useEffect, useRef } from 'react';
import { t, type Lang } from '../../kit/strings';
import { pageSpectrumHost, SPECTRUM_HEIGHT, startSpectrumLoop, type SpectrumLoopHost } from './barDrawing';

export interface VisualizerProps {
  isPlaying: boolean;
  /** The engine's analyser bytes, or null without an audio graph; must be a stable function. */
  readData(): Uint8Array | null;
  host?: SpectrumLoopHost;
}

const PAGE_HOST = pageSpectrumHost();

/**
 * The loop exists only while the component does, so nothing is drawn while
 * another tab is shown; a change of `isPlaying` starts a new loop with it.
 */
export function Visualizer({ isPlaying, readData, host = PAGE_HOST }: VisualizerProps) {
  const container = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const surface = canvas.current;
    const box = container.current;
    const ctx = surface?.getContext('2d');
    if (!surface || !box || !ctx) return;
    return startSpectrumLoop({
      canvas: surface,
      ctx,
      containerWidth: () => box.clientWidth,
      readData,
      isPlaying,
      host,
    });
  }, [isPlaying, readData, host]);
  return (
    // The wrapper insets the canvas by 4 px on both sides; the canvas is as wide as the box inside.
    <div className="w-full px-1">
      <div ref={container} className="w-full">
        <canvas
          ref={canvas}
          height={SPECTRUM_HEIGHT}
          className="block h-[100px] w-full rounded-lg"
          aria-hidden
          data-testid="visualizer-canvas"
        />
      </div>
    </div>
  );
}

/** The visualizer tab: the canvas in a column with its caption under it. */
export function VisualizerTab({ lang, ...props }: VisualizerProps & { lang: Lang }) {
  return (
    <div className="flex w-full max-w-[36rem] flex-col items-center gap-4" data-testid="visualizer-tab">
      <Visualizer {...props} />
      <p className="text-[10px] font-bold uppercase tracking-[0.25em] text-muted">{t(lang, 'audioSpectrum')}</p>
    </div>
  );
}
