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

  private write(map: T): void {
    // A refused write keeps the map in memory for this session.
    writeStored(this.storage, this.key, JSON.stringify(map));
  }
}
