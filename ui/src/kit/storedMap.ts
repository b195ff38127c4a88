// A map from a track's path to a record, kept whole under one storage key as
// compact JSON: read once (missing or unreadable: an empty map), written back
// at once, so an unreadable value is replaced at the first start after it
// broke, and written in full after every change. The track statistics and the
// bookmarks are kept this way.
import { readStored, writeStored, type StorageLike } from './storage';

export type PathMap<V> = Readonly<Record<string, V>>;

/** The stored map under `key`; anything but a JSON object reads as empty. */
export function readPathMap<V>(storage: StorageLike | null | undefined, key: string): Record<string, V> {
  const raw = readStored(storage, key);
  if (!raw) return {};
  try {
    const parsed: unknown = JSON.parse(raw);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return {};
    return parsed as Record<string, V>;
  } catch {
    return {};
  }
}

/** The member of `path`, never one inherited from Object's prototype. */
export function ownEntry<V>(map: PathMap<V>, path: string): V | undefined {
  return Object.prototype.hasOwnProperty.call(map, path) ? map[path] : undefined;
}

export class StoredPathMap<V> {
  private map: PathMap<V>;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly storage: StorageLike | null | undefined,
    readonly key: string,
  ) {
    this.map = readPathMap<V>(storage, key);
    this.write();
  }

  getSnapshot = (): PathMap<V> => this.map;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Replaces the whole map (a change, or a restored backup) and stores it. */
  set(next: PathMap<V>): void {
    this.map = next;
    this.write();
    for (const l of [...this.listeners]) l();
  }

  private write(): void {
    writeStored(this.storage, this.key, JSON.stringify(this.map));
  }
}
