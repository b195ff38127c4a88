import { describe, expect, it, vi } from 'vitest';
import { SnapshotStore } from './snapshotStore';

class Counter extends SnapshotStore<{ n: number }> {
  constructor() {
    super({ n: 0 });
  }
  bump(): void {
    this.setSnapshot({ n: this.getSnapshot().n + 1 });
  }
  close(): void {
    this.dropListeners();
  }
}

describe('SnapshotStore', () => {
  it('tells each listener after a change until it unsubscribes, through unbound functions', () => {
    const store = new Counter();
    const { subscribe, getSnapshot } = store;
    const seen: number[] = [];
    const first = vi.fn(() => seen.push(getSnapshot().n));
    const second = vi.fn();
    const offFirst = subscribe(first);
    subscribe(second);
    store.bump();
    offFirst();
    store.bump();
    expect(seen).toEqual([1]);
    expect(second).toHaveBeenCalledTimes(2);
    expect(getSnapshot()).toEqual({ n: 2 });
  });

  it('fixes who hears a change when it begins (removals and additions count from the next one), and drops everyone at the end', () => {
    const store = new Counter();
    const late = vi.fn();
    let offLater = () => {};
    const later = vi.fn();
    store.subscribe(() => {
      offLater();
      store.subscribe(late);
    });
    offLater = store.subscribe(later);
    store.bump();
    // The change's round was fixed when it began.
    expect(later).toHaveBeenCalledTimes(1);
    expect(late).not.toHaveBeenCalled();
    store.bump();
    expect(later).toHaveBeenCalledTimes(1);
    expect(late).toHaveBeenCalledTimes(1);
    store.close();
    store.bump();
    expect(late).toHaveBeenCalledTimes(1);
  });
});
