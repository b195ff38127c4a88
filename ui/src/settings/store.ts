// The settings store: the one place every setting is held while the page
// runs. Views read it through useSyncExternalStore (getSnapshot/subscribe);
// the sound settings reach the audio engine through the binding in sound.ts.
// A stored setting is written in its format on every change, and `persist`
// writes the current value back (the start-up write-backs, in their order).
import { SnapshotStore } from '../kit/snapshotStore';
import { pageStorage, readStored, writeStored, type StorageLike } from '../kit/storage';
import { settingsFromStored, storedFormOf, type Settings } from './settings';

export class SettingsStore extends SnapshotStore<Settings> {
  private readonly storage: StorageLike | null;

  /** Reads the stored settings once; `undefined` takes the page's storage. */
  constructor(storage?: StorageLike | null) {
    const from = storage === undefined ? pageStorage() : storage;
    super(settingsFromStored((key) => readStored(from, key)));
    this.storage = from;
  }

  get<K extends keyof Settings>(key: K): Settings[K] {
    return this.getSnapshot()[key];
  }

  /** Sets one setting; a stored one is written too. */
  set = <K extends keyof Settings>(key: K, value: Settings[K]): void => {
    this.update({ [key]: value } as unknown as Partial<Settings>);
  };

  /** Sets several settings at once; a stored one is written before listeners hear the one change. */
  update = (patch: Partial<Settings>): void => {
    const state = this.getSnapshot();
    const changed = (Object.keys(patch) as (keyof Settings)[]).filter((key) => !Object.is(patch[key], state[key]));
    if (changed.length === 0) return;
    const next = { ...state, ...patch };
    for (const key of changed) this.write(key, next);
    this.setSnapshot(next);
  };

  /** Writes a stored setting's current value in its format; others are not stored. */
  persist(key: keyof Settings): void {
    this.write(key, this.getSnapshot());
  }

  private write(key: keyof Settings, settings: Settings): void {
    const form = storedFormOf(key);
    if (form) writeStored(this.storage, form.key, form.write(settings[key]));
  }
}
