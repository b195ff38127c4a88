// The page's one way to its stored records. In the program they are the
// host's (pageRecords.ts), installed before the page renders; elsewhere (page
// tests, a plain browser) the engine's local storage. Storage can be missing,
// refuse to be read or refuse to write; the page then keeps working on what
// it holds in memory. Stores take a `StorageLike` so tests hand them a plain
// map.

export type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

let installed: StorageLike | null = null;

/** Makes `storage` the page's storage, from now on. */
export function installPageStorage(storage: StorageLike): void {
  installed = storage;
}

/** The page's storage, or null where there is none. */
export function pageStorage(): StorageLike | null {
  if (installed) return installed;
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored text under `key`, or null when there is none or storage cannot be read. */
export function readStored(storage: StorageLike | null | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores a text; a refusal is logged and the value lives on in memory only. */
export function writeStored(storage: StorageLike | null | undefined, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch (error) {
    console.error(`Failed to store ${key}:`, error);
  }
}

/** Storage that can keep a change whole or not at all (the page's records). */
interface WholeChanges {
  whole(apply: () => void, undo: () => void): Promise<void>;
}

/**
 * Applies a change to the page's stores so that what they write is kept
 * whole or not at all: on a refusal `undo` puts the stores back and the
 * promise rejects with the reason. Storage without that (local storage, a
 * test's map) takes the change as it comes.
 */
export async function changeWhole(apply: () => void, undo: () => void): Promise<void> {
  const storage = pageStorage() as Partial<WholeChanges> | null;
  if (typeof storage?.whole === 'function') return storage.whole(apply, undo);
  apply();
}
