import { describe, expect, it } from 'vitest';
import type { EngineSnapshot } from '../audio/engine';
import {
  bindSpinTurn,
  pageSpinRule,
  shownPosition,
  spinRuleText,
  spinTurn,
  type SpinDocument,
  type SpinRule,
} from './pacing';

describe('shownPosition and spinTurn', () => {
  it.each([
    // position, shown second, turn
    [0, 0, 0],
    [0.99, 0, 0],
    [1, 1, 0.05],
    [9.99, 9, 0.45],
    [19.5, 19, 0.95],
    [20, 20, 0],
    [65.2, 65, 0.25],
    [-0.2, 0, 0],
    [Number.NaN, 0, 0],
    [Infinity, 0, 0],
  ])('at %d s the page shows second %d and a disc turned %d', (position, second, turn) => {
    expect(shownPosition(position)).toBe(second);
    expect(spinTurn(position)).toBeCloseTo(turn, 12);
  });
});

function fakes(position: number) {
  let snapshot = { position } as EngineSnapshot;
  const listeners = new Set<() => void>();
  const engine = {
    getSnapshot: () => snapshot,
    subscribe: (l: () => void) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    move(p: number) {
      snapshot = { ...snapshot, position: p };
      listeners.forEach((l) => l());
    },
  };
  const writes: number[] = [];
  let removed = false;
  const rule: SpinRule = {
    set: (turn) => writes.push(turn),
    remove: () => (removed = true),
  };
  const visibility = new Set<() => void>();
  const doc = {
    visibilityState: 'visible' as DocumentVisibilityState,
    addEventListener: (_: 'visibilitychange', l: () => void) => visibility.add(l),
    removeEventListener: (_: 'visibilitychange', l: () => void) => visibility.delete(l),
    show(state: DocumentVisibilityState) {
      doc.visibilityState = state;
      visibility.forEach((l) => l());
    },
  };
  return { engine, doc: doc as SpinDocument & typeof doc, rule, writes, listeners, visibility, removed: () => removed };
}

describe('bindSpinTurn', () => {
  it('writes the turn once per shown second, nothing while hidden, and catches up when shown', () => {
    const { engine, doc, rule, writes } = fakes(2.3);
    const unbind = bindSpinTurn(engine, doc, rule);
    expect(writes).toEqual([0.1]);
    engine.move(2.55);
    engine.move(2.8);
    expect(writes).toHaveLength(1);
    engine.move(3.05);
    expect(writes.at(-1)).toBe(0.15);
    doc.show('hidden');
    engine.move(4.1);
    engine.move(5.1);
    expect(writes).toHaveLength(2);
    doc.show('visible');
    expect(writes.at(-1)).toBe(0.25);
    expect(writes).toHaveLength(3);
    unbind();
  });

  it('lets go of the engine and the document when unbound, and takes its rule away', () => {
    const { engine, doc, rule, writes, listeners, visibility, removed } = fakes(0);
    bindSpinTurn(engine, doc, rule)();
    expect(listeners.size).toBe(0);
    expect(visibility.size).toBe(0);
    expect(removed()).toBe(true);
    engine.move(7);
    expect(writes).toHaveLength(1);
  });
});

describe('the page spin rule', () => {
  it('turns only the spinning elements, and none under "reduce motion"', () => {
    const rule = pageSpinRule(document);
    rule.set(0.35);
    const style = document.head.lastElementChild as HTMLStyleElement;
    expect(style.textContent).toBe(spinRuleText(0.35));
    expect(style.textContent).toBe(
      '@media (prefers-reduced-motion: no-preference){.animate-spin-slow{transform:rotate(0.35turn)}}',
    );
    rule.remove();
    expect(style.isConnected).toBe(false);
  });
});
