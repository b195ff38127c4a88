// The sound settings' way to the audio engine, and the operations the
// controls call. The settings store holds each value once; the binding gives
// the engine the start-up values and then every value that changes, as each
// setting's descriptor says (settings.ts), so the engine always has what the
// controls show.
import type { EqSettings } from '../audio/eq';
import { clampTo, type SoundEngine } from './descriptor';
import {
  BACKUP_SETTING_KEYS,
  descriptorOf,
  SETTING_KEYS,
  SETTINGS,
  type BackupSettingKey,
  type SettingKey,
  type Settings,
} from './settings';
import type { SettingsStore } from './store';

export type { SoundEngine } from './descriptor';

/** The settings that reach the engine, in the descriptors' order. */
const ENGINE_KEYS = SETTING_KEYS.filter((key) => descriptorOf(key).engine);

function applyToEngine<K extends SettingKey>(engine: SoundEngine, key: K, value: Settings[K]): void {
  descriptorOf(key).engine?.apply(engine, value);
}

/**
 * Gives the engine the start-up settings (volume, speed, pitch — which builds
 * the graph — and the stored sound check), writes the stored ones among them
 * back, and follows every later change. Returns the function that stops
 * following.
 */
export function bindSoundSettings(settings: SettingsStore, engine: SoundEngine): () => void {
  let applied = settings.getSnapshot();
  const atStart = ENGINE_KEYS.filter((key) => descriptorOf(key).engine?.atStart);
  for (const key of atStart) applyToEngine(engine, key, applied[key]);
  for (const key of atStart) if (descriptorOf(key).stored) settings.persist(key);
  return settings.subscribe(() => {
    const next = settings.getSnapshot();
    const was = applied;
    applied = next;
    for (const key of ENGINE_KEYS) if (next[key] !== was[key]) applyToEngine(engine, key, next[key]);
  });
}

/** The settings that a restored backup may carry: its general part and its equalizer. */
export type RestoredSettings = Partial<Pick<Settings, BackupSettingKey | 'eqSettings'>>;

/** The backup's general part as the page holds it now, in the file's order. */
export function backupSettingsOf(settings: Settings): Pick<Settings, BackupSettingKey> {
  return Object.fromEntries(BACKUP_SETTING_KEYS.map((key) => [key, settings[key]])) as Pick<Settings, BackupSettingKey>;
}

function clampVolume(value: number): number {
  return clampTo(SETTINGS.volume.range, Number.isNaN(value) ? 0 : value);
}

/** The operations of the sound controls (player bar, settings cards, tray), over the store. */
export class SoundControls {
  constructor(private readonly settings: SettingsStore) {}

  /** Moving the volume above 0 while muted unmutes. */
  onVolumeChange = (value: number): void => {
    const volume = clampVolume(value);
    if (this.settings.get('isMuted') && volume > 0) this.settings.update({ volume, isMuted: false });
    else this.settings.update({ volume });
  };

  onToggleMute = (): void => this.setMuted(!this.settings.get('isMuted'));

  setMuted = (muted: boolean): void => this.settings.set('isMuted', muted);

  setSpeed = (speed: number): void => this.settings.set('speed', speed);

  setPitch = (pitch: number): void => this.settings.set('pitch', pitch);

  setCrossfadeDuration = (seconds: number): void => this.settings.set('crossfadeDuration', seconds);

  setSoundCheck = (enabled: boolean): void => this.settings.set('soundCheck', enabled);

  /** Takes a whole equalizer record (the panel, a preset, a restored backup). */
  setEqSettings = (eq: EqSettings): void => this.settings.set('eqSettings', SETTINGS.eqSettings.copy(eq));

  /** Applies restored settings (a backup) as one change; the binding hands the sound ones to the engine. */
  applySettings = (restored: RestoredSettings): void => {
    const { volume, eqSettings } = restored;
    this.settings.update({
      ...restored,
      ...(volume !== undefined ? { volume: clampVolume(volume) } : {}),
      ...(eqSettings !== undefined ? { eqSettings: SETTINGS.eqSettings.copy(eqSettings) } : {}),
    });
  };
}
