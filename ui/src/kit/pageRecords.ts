// The page's records (settings, queues, statistics, bookmarks, the library's
// folder) kept by the host, in a store on disk that holds any size and writes
// each change whole or not at all, instead of the engine's local storage
// (whose quota a large queue outgrows, and whose writes a crash loses).
//
// Everything is read once, before the page renders; from then on reads are
// answered from memory, so the stores keep their synchronous `StorageLike`
// view. Every change goes to the host at once: the changes of one task go
// together, in one write. A refused write (a full disk) keeps its changes
// pending: the page works on, the status says why, and they are sent again
// every few seconds until they are kept. At quit the host takes what is still
// unsent (`takeUnsaved`).
import { SnapshotStore } from './snapshotStore';
import type { StorageLike } from './storage';

/** Each key's new text, or null for a removal. */
export type RecordChanges = Record<string, string | null>;

/** What the page's records need of the host. Both reject with the host's error text. */
export interface RecordsHost {
  load(): Promise<Record<string, string>>;
  write(changes: RecordChanges): Promise<void>;
}

/** Whether every change is kept, or why the last write was refused. */
export type RecordsStatus = { readonly kept: true } | { readonly kept: false; readonly reason: string };

/** Seconds between attempts while the host refuses writes. */
export const RETRY_MS = 3000;

/** The key that says the engine's local storage was copied over. */
export const MIGRATED_KEY = 'tunova-records-migrated';

const KEPT: RecordsStatus = { kept: true };

const reasonOf = (error: unknown) => (typeof error === 'string' ? error : String(error));

export class PageRecords extends SnapshotStore<RecordsStatus> implements StorageLike {
  private readonly values: Map<string, string>;
  private pending = new Map<string, string | null>();
  private inFlight: Map<string, string | null> | null = null;
  private sending: Promise<void> | null = null;
  /** While a whole change is made: its writes, held back from sending. */
  private holding: Map<string, string | null> | null = null;
  private sendTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly host: RecordsHost,
    values: Iterable<[string, string]>,
  ) {
    super(KEPT);
    this.values = new Map(values);
  }

  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    this.change(key, String(value));
  }

  removeItem(key: string): void {
    this.change(key, null);
  }

  /** Every key held, in no particular order. */
  keys(): string[] {
    return [...this.values.keys()];
  }

  /**
   * Writes `changes` (with whatever is pending) now and only then holds them:
   * for a restore or an import that must be kept whole or not at all. Rejects
   * with the host's reason, and then nothing of `changes` is held.
   */
  async writeWhole(changes: RecordChanges): Promise<void> {
    while (this.sending) await this.sending;
    const batch = new Map([...this.pending, ...Object.entries(changes)]);
    await this.host.write(Object.fromEntries(batch));
    // Kept, unless changed again while the write was on its way.
    for (const [key, value] of batch) if (this.pending.get(key) === value) this.pending.delete(key);
    for (const [key, value] of Object.entries(changes)) {
      if (value === null) this.values.delete(key);
      else this.values.set(key, value);
    }
    this.setStatus(KEPT);
  }

  /**
   * Makes a change that is kept whole or not at all (a restore): `apply`
   * changes the page's stores, whose writes are held and then written in one
   * go with whatever is pending. Should the host refuse, `undo` puts the
   * stores back (its writes are dropped), every record is as it was, and the
   * promise rejects with the host's reason.
   */
  async whole(apply: () => void, undo: () => void): Promise<void> {
    while (this.sending) await this.sending;
    const before = new Map(this.values);
    this.holding = new Map();
    try {
      apply();
    } finally {
      this.clearTimer();
    }
    const held = this.holding;
    this.holding = null;
    try {
      await this.writeWhole(Object.fromEntries(held));
    } catch (error) {
      this.holding = new Map();
      try {
        undo();
      } finally {
        this.holding = null;
      }
      for (const key of held.keys()) {
        const value = before.get(key);
        if (value === undefined) this.values.delete(key);
        else this.values.set(key, value);
      }
      throw error;
    }
  }

  /** Sends what is pending now; resolves once it is kept, rejects with the host's reason. */
  async flush(): Promise<void> {
    this.clearTimer();
    while (this.sending) await this.sending;
    await this.send();
    const status = this.getSnapshot();
    if (!status.kept) throw status.reason;
  }

  /**
   * The changes not yet kept, as the host's write takes them (`{"changes":
   * …}` as JSON), or null when there are none. They count as handed over.
   */
  takeUnsaved(): string | null {
    const unsaved = new Map([...(this.inFlight ?? []), ...this.pending]);
    this.pending.clear();
    this.clearTimer();
    return unsaved.size === 0 ? null : JSON.stringify({ changes: Object.fromEntries(unsaved) });
  }

  /** Stops sending (the page is going); pending changes stay for `takeUnsaved`. */
  dispose(): void {
    this.clearTimer();
    this.dropListeners();
  }

  private change(key: string, value: string | null): void {
    // Writing what is already there changes nothing (a store rewriting an unchanged record).
    if ((this.values.get(key) ?? null) === value) return;
    if (value === null) this.values.delete(key);
    else this.values.set(key, value);
    if (this.holding) {
      this.holding.set(key, value);
      return;
    }
    this.pending.set(key, value);
    this.schedule(0);
  }

  private schedule(delayMs: number): void {
    if (this.sendTimer !== null || this.sending) return;
    this.sendTimer = setTimeout(() => {
      this.sendTimer = null;
      void this.send();
    }, delayMs);
  }

  private clearTimer(): void {
    if (this.sendTimer !== null) clearTimeout(this.sendTimer);
    this.sendTimer = null;
  }

  private send(): Promise<void> {
    if (this.sending || this.pending.size === 0) return this.sending ?? Promise.resolve();
    const batch = this.pending;
    this.inFlight = batch;
    this.pending = new Map();
    this.sending = this.host.write(Object.fromEntries(batch)).then(
      () => {
        this.inFlight = null;
        this.sending = null;
        this.setStatus(KEPT);
        if (this.pending.size > 0) this.schedule(0);
      },
      (error: unknown) => {
        this.inFlight = null;
        this.sending = null;
        // Sent again with the next attempt, unless changed again meanwhile.
        this.pending = new Map([...batch, ...this.pending]);
        this.setStatus({ kept: false, reason: reasonOf(error) });
        this.schedule(RETRY_MS);
      },
    );
    return this.sending;
  }

  private setStatus(next: RecordsStatus): void {
    const now = this.getSnapshot();
    const same = now.kept ? next.kept : !next.kept && now.reason === next.reason;
    if (!same) this.setSnapshot(next);
  }
}

/**
 * Opens the page's records: the host's, with the engine's local storage
 * copied over once (the host's values win where both have a key). A host
 * that cannot read its store leaves the page on the local values, with every
 * one of them pending and the status saying why.
 */
export async function openPageRecords(
  host: RecordsHost,
  legacy: Pick<Storage, 'length' | 'key' | 'getItem'> | null,
): Promise<PageRecords> {
  let stored: Record<string, string> | null;
  try {
    stored = await host.load();
  } catch {
    // Sent as changes: the first write says why the host refuses, and they are kept once it can.
    stored = null;
  }
  const has = (key: string) => stored !== null && Object.prototype.hasOwnProperty.call(stored, key);
  const records = new PageRecords(host, Object.entries(stored ?? {}));
  // Local storage is read only until its values are copied over.
  if (has(MIGRATED_KEY)) return records;
  for (const [key, value] of legacyEntries(legacy)) if (!has(key)) records.setItem(key, value);
  records.setItem(MIGRATED_KEY, '1');
  return records;
}

/** Every key and value of the engine's local storage; none when it cannot be read. */
function legacyEntries(legacy: Pick<Storage, 'length' | 'key' | 'getItem'> | null): Map<string, string> {
  const local = new Map<string, string>();
  try {
    for (let i = 0; legacy && i < legacy.length; i += 1) {
      const key = legacy.key(i);
      const value = key === null ? null : legacy.getItem(key);
      if (key !== null && value !== null) local.set(key, value);
    }
  } catch {
    // Unreadable local storage: nothing to copy.
  }
  return local;
}
