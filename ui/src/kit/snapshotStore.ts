// The base of the page's small stores that views read through
// useSyncExternalStore: one immutable snapshot, replaced as a whole, and the
// listeners told after every replacement. `getSnapshot` and `subscribe` are
// bound, so they can be handed over on their own.

export class SnapshotStore<T> {
  private snapshot: T;
  private readonly listeners = new Set<() => void>();

  constructor(initial: T) {
    this.snapshot = initial;
  }

  getSnapshot = (): T => this.snapshot;

  /** Adds a listener told after every change; returns its removal. */
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Replaces the snapshot and tells every listener (those added meanwhile wait for the next change). */
  protected setSnapshot(next: T): void {
    this.snapshot = next;
    for (const listener of [...this.listeners]) listener();
  }

  /** Forgets every listener (the store is going away). */
  protected dropListeners(): void {
    this.listeners.clear();
  }
}
