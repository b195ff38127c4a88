// A map kept in local storage as one JSON value: read once when the store is
// made, written in full at once and after every change. The statistics and
// the bookmarks are both kept this way.

import { SnapshotStore } from './snapshotStore';
import { readStored, writeStored, type StorageLike } from './storage';

/**
 * Reads the map stored under `key`; missing, unreadable, or not an object by
 * `fromJson`'s judgement (it returns null), it is an empty map.
 */
export function readStoredMap<V>(
  storage: StorageLike | null | undefined,
  key: string,
  fromJson: (value: unknown) => Record<string, V> | null,
): Record<string, V> {
  const raw = readStored(storage, key);
  if (!raw) return {};
  try {
    return fromJson(JSON.parse(raw)) ?? {};
  } catch {
    return {};
  }
}

/**
 * The map with each record moved from its old key to its new one (a file
 * renamed: its records follow it), or the very same map when none of the old
 * keys has a record. A moved record replaces what the new key held.
 */
export function withRenamedKeys<V>(
  map: Readonly<Record<string, V>>,
  renames: readonly (readonly [string, string])[],
): Readonly<Record<string, V>> {
  const own = (key: string) => Object.prototype.hasOwnProperty.call(map, key);
  const moving = renames.filter(([from, to]) => from !== to && own(from));
  if (moving.length === 0) return map;
  const entries = new Map(Object.entries(map));
  const records = moving.map(([from, to]) => [to, entries.get(from) as V] as const);
  for (const [from] of moving) entries.delete(from);
  for (const [to, record] of records) entries.set(to, record);
  // fromEntries defines each member as data, so a path such as "__proto__" stays a plain member.
  return Object.fromEntries(entries);
}

export class StoredMapStore<T> extends SnapshotStore<T> {
  constructor(
    private readonly storage: StorageLike | null | undefined,
    private readonly key: string,
    read: (storage: StorageLike | null | undefined) => T,
  ) {
    super(read(storage));
    // Written back at once, so a value that could not be read is replaced by what the page holds.
    this.write(this.getSnapshot());
  }

  /** Replaces the whole map; it is written at once. */
  set(next: T): void {
    this.write(next);
    this.setSnapshot(next);
  }

  /** Moves records to new keys (withRenamedKeys); written only when something moved. */
  renameKeys(
    this: StoredMapStore<Readonly<Record<string, unknown>>>,
    renames: readonly (readonly [string, string])[],
  ): void {
    const map = this.getSnapshot();
    const next = withRenamedKeys(map, renames);
    if (next !== map) this.set(next);
  }

  private write(map: T): void {
    // A refused write keeps the map in memory for this session.
    writeStored(this.storage, this.key, JSON.stringify(map));
  }
}
