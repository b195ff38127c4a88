// React's view of the settings store: one setting per subscription, so a
// component re-renders only when the setting it shows changes.
import { useSyncExternalStore } from 'react';
import type { Settings } from './settings';
import type { SettingsStore } from './store';

export function useSetting<K extends keyof Settings>(store: SettingsStore, key: K): Settings[K] {
  return useSyncExternalStore(store.subscribe, () => store.getSnapshot()[key]);
}
