// How often the playing page changes what it shows. Without a GPU every drawn
// frame costs the composition of the whole window, so the position-driven
// parts of the page move together, once per shown second: the time row
// (read-outs and seek bar) and the slow turn of discs and covers, which is
// derived from the same shown second instead of running as an animation of
// its own (an animation, even a stepped one, keeps the compositor ticking at
// the display's rate). One frame a second while playing, none while paused
// or hidden.
//
// The turn is written into one style rule for `.animate-spin-slow`, so the
// engine restyles only the spinning elements; a custom property on the
// document's root, read by that rule, made it restyle the whole page every
// second (most of the page's own work while playing).
import type { EngineSnapshot } from '../audio/engine';
import type { ExternalStore } from './hooks';

/** One turn of a spinning disc or cover takes this many seconds of playback. */
export const SPIN_PERIOD_SECONDS = 20;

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
  readonly visibilityState: DocumentVisibilityState;
  addEventListener(type: 'visibilitychange', listener: () => void): void;
  removeEventListener(type: 'visibilitychange', listener: () => void): void;
}

/** Where the turn goes: the rule that turns every spinning element. */
export interface SpinRule {
  /** Turns every `.animate-spin-slow` element by `turn` (a fraction of a turn). */
  set(turn: number): void;
  remove(): void;
}

/** The rule's text: nothing turns under "reduce motion". */
export function spinRuleText(turn: number): string {
  return `@media (prefers-reduced-motion: no-preference){.animate-spin-slow{transform:rotate(${turn}turn)}}`;
}

/** The page's spin rule: a style element of its own, after the page's style sheets. */
export function pageSpinRule(doc: Document): SpinRule {
  const style = doc.createElement('style');
  doc.head.appendChild(style);
  return {
    set: (turn) => {
      style.textContent = spinRuleText(turn);
    },
    remove: () => style.remove(),
  };
}

/**
 * Keeps the spin rule in step with the engine's position. It is written only
 * when the turn changes, and not at all while the page is hidden (it catches
 * up when the page is shown again). Returns the unbinding, which also removes
 * the rule.
 */
export function bindSpinTurn(engine: ExternalStore<EngineSnapshot>, doc: SpinDocument, rule: SpinRule): () => void {
  let written: number | null = null;
  const update = () => {
    if (doc.visibilityState === 'hidden') return;
    const turn = spinTurn(engine.getSnapshot().position);
    if (turn === written) return;
    written = turn;
    rule.set(turn);
  };
  update();
  const unsubscribe = engine.subscribe(update);
  doc.addEventListener('visibilitychange', update);
  return () => {
    unsubscribe();
    doc.removeEventListener('visibilitychange', update);
    rule.remove();
  };
}
