// The sound settings' way to the audio engine, and the operations the
// controls call. The settings store holds each value once; the binding gives
// the engine the start-up values and then every value that changes, so the
// engine always has what the controls show.
import type { EqSettings } from '../audio/eq';
import type { Settings } from './defaults';
import type { SettingsStore } from './store';

/** The part of the audio engine the sound settings drive. */
export interface SoundEngine {
  setVolume(value: number): void;
  setMute(muted: boolean): void;
  setSpeed(rate: number): void;
  setPitch(semitones: number): Promise<void>;
  setSoundCheck(enabled: boolean): void;
  setEqSettings(eq: EqSettings): void;
}

/**
 * Gives the engine the start-up settings (volume, speed, pitch — which builds
 * the graph — and the stored sound check), writes the sound check back, and
 * follows every later change. Returns the function that stops following.
 */
export function bindSoundSettings(settings: SettingsStore, engine: SoundEngine): () => void {
  let applied = settings.getSnapshot();
  engine.setVolume(applied.volume);
  engine.setSpeed(applied.speed);
  void engine.setPitch(applied.pitch);
  engine.setSoundCheck(applied.soundCheck);
  settings.persist('soundCheck');
  return settings.subscribe(() => {
    const next = settings.getSnapshot();
    const was = applied;
    applied = next;
    if (next.volume !== was.volume) engine.setVolume(next.volume);
    if (next.isMuted !== was.isMuted) engine.setMute(next.isMuted);
    if (next.speed !== was.speed) engine.setSpeed(next.speed);
    if (next.pitch !== was.pitch) void engine.setPitch(next.pitch);
    if (next.soundCheck !== was.soundCheck) engine.setSoundCheck(next.soundCheck);
    if (next.eqSettings !== was.eqSettings) engine.setEqSettings(next.eqSettings);
  });
}

/** The playback speed's range and step, as every speed slider offers it. */
export const SPEED_MIN = 0.5;
export const SPEED_MAX = 2.5;
export const SPEED_STEP = 0.05;

/** A speed on the slider's grid of 0.05, without the float dust a step can leave (1.1500000000000001). */
export function roundSpeed(value: number): number {
  return Math.round(value * 20) / 20;
}

/** The sound settings that a restored backup may carry. */
export type RestoredSound = Partial<
  Pick<Settings, 'volume' | 'isMuted' | 'speed' | 'pitch' | 'crossfadeDuration' | 'soundCheck' | 'eqSettings'>
>;

function clampVolume(value: number): number {
  return Math.min(1, Math.max(0, Number.isNaN(value) ? 0 : value));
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
  setEqSettings = (eq: EqSettings): void => this.settings.set('eqSettings', { ...eq, bands: eq.bands.slice() });

  /** Applies restored settings (a backup); the binding hands them to the engine. */
  applySettings = (restored: RestoredSound): void => {
    const { volume, eqSettings } = restored;
    this.settings.update({
      ...restored,
      ...(volume !== undefined ? { volume: clampVolume(volume) } : {}),
      ...(eqSettings !== undefined ? { eqSettings: { ...eqSettings, bands: eqSettings.bands.slice() } } : {}),
    });
  };
}
