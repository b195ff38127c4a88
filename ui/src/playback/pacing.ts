// How often the playing page changes what it shows. Without a GPU every drawn
// frame costs the composition of the whole window, so the position-driven
// parts of the page move together, once per shown second: the time row
// (read-outs and seek bar) and the slow turn of discs and covers, which is
// derived from the same shown second instead of running as an animation of
// its own (an animation, even a stepped one, keeps the compositor ticking at
// the display's rate). One frame a second while playing, none while paused
// or hidden.
import type { EngineSnapshot } from '../audio/engine';
import type { ExternalStore } from './hooks';

/** One turn of a spinning disc or cover takes this many seconds of playback. */
export const SPIN_PERIOD_SECONDS = 20;
/** The custom property (a fraction of a turn) that `.animate-spin-slow` turns by. */
export const SPIN_PROPERTY = '--spin-turn';

/** The position the page shows: whole seconds, never negative; anything not finite is 0. */
export function shownPosition(position: number): number {
  return Number.isFinite(position) ? Math.floor(Math.max(0, position)) : 0;
}

/** How far a spinning disc has turned at this position: a step of 1/20 turn each shown second. */
export function spinTurn(position: number): number {
  return (shownPosition(position) % SPIN_PERIOD_SECONDS) / SPIN_PERIOD_SECONDS;
}

/** The document as the binding needs it (tests pass a fake). */
export interface SpinDocument {
  readonly documentElement: { style: { setProperty(name: string, value: string): void } };
  readonly visibilityState: DocumentVisibilityState;
  addEventListener(type: 'visibilitychange', listener: () => void): void;
  removeEventListener(type: 'visibilitychange', listener: () => void): void;
}

/**
 * Keeps the spin property on the document's root in step with the engine's
 * position. It is written only when its value changes, and not at all while
 * the page is hidden (it catches up when the page is shown again). Returns
 * the unbinding.
 */
export function bindSpinTurn(engine: ExternalStore<EngineSnapshot>, doc: SpinDocument): () => void {
  let written: string | null = null;
  const update = () => {
    if (doc.visibilityState === 'hidden') return;
    const value = String(spinTurn(engine.getSnapshot().position));
    if (value === written) return;
    written = value;
    doc.documentElement.style.setProperty(SPIN_PROPERTY, value);
  };
  update();
  const unsubscribe = engine.subscribe(update);
  doc.addEventListener('visibilitychange', update);
  return () => {
    unsubscribe();
    doc.removeEventListener('visibilitychange', update);
  };
}
