// The settings store: the one place every setting is held while the page
// runs. Views read it through useSyncExternalStore (getSnapshot/subscribe);
// the sound settings reach the audio engine through the binding in sound.ts.
// A stored setting is written in its format on every change, and `persist`
// writes the current value back (the start-up write-backs, in their order).
import { pageStorage, readStored, writeStored, type StorageLike } from '../kit/storage';
import { settingsFromStored, storedFormOf, type Settings } from './settings';

export class SettingsStore {
  private state: Settings;
  private readonly listeners = new Set<() => void>();
  private readonly storage: StorageLike | null;

  /** Reads the stored settings once; `undefined` takes the page's storage. */
  constructor(storage?: StorageLike | null) {
    this.storage = storage === undefined ? pageStorage() : storage;
    this.state = settingsFromStored((key) => readStored(this.storage, key));
  }

  getSnapshot = (): Settings => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  get<K extends keyof Settings>(key: K): Settings[K] {
    return this.state[key];
  }

  /** Sets one setting; a stored one is written too. */
  set = <K extends keyof Settings>(key: K, value: Settings[K]): void => {
    this.update({ [key]: value } as unknown as Partial<Settings>);
  };

  /** Sets several settings at once; listeners hear one change. */
  update = (patch: Partial<Settings>): void => {
    const changed = (Object.keys(patch) as (keyof Settings)[]).filter((key) => !Object.is(patch[key], this.state[key]));
    if (changed.length === 0) return;
    this.state = { ...this.state, ...patch };
    for (const key of changed) this.persist(key);
    for (const listener of [...this.listeners]) listener();
  };

  /** Writes a stored setting's current value in its format; others are not stored. */
  persist(key: keyof Settings): void {
    const form = storedFormOf(key);
    if (form) writeStored(this.storage, form.key, form.write(this.state[key]));
  }
}
