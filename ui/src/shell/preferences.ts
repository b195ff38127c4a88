// The local-storage keys the shell reads and writes. Storage can be missing or
// refuse to write (full, disabled); the page then keeps working on defaults.

export const STORAGE_KEYS = {
  lang: 'tunova-lang',
  theme: 'theme',
  libraryPath: 'tunova-library-path',
} as const;

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export function readPreference(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writePreference(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch (error) {
    console.error(`Failed to store ${key}:`, error);
  }
}
