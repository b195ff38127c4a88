import { describe, expect, it, vi } from 'vitest';
import type { EqSettings } from '../audio/eq';
import { bindSoundSettings, SoundControls, type SoundEngine } from './sound';
import { SettingsStore } from './store';

/** Records what the binding asks of the engine. */
class FakeEngine implements SoundEngine {
  calls: string[] = [];
  muted = false;
  setVolume(v: number) {
    this.calls.push(`volume ${v}`);
  }
  setMute(m: boolean) {
    this.muted = m;
    this.calls.push(`mute ${m}`);
  }
  setSpeed(r: number) {
    this.calls.push(`speed ${r}`);
  }
  async setPitch(p: number) {
    this.calls.push(`pitch ${p}`);
  }
  setSoundCheck(on: boolean) {
    this.calls.push(`soundcheck ${on}`);
  }
  setEqSettings(eq: EqSettings) {
    this.calls.push(`eq ${eq.enabled} ${eq.bands.join(',')}`);
  }
}

function setup(stored: Record<string, string> = {}) {
  const data = new Map(Object.entries(stored));
  const storage = {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: vi.fn((k: string, v: string) => void data.set(k, v)),
  };
  const settings = new SettingsStore(storage);
  const engine = new FakeEngine();
  const unbind = bindSoundSettings(settings, engine);
  return { settings, engine, storage, data, unbind, sound: new SoundControls(settings) };
}

describe('sound settings binding', () => {
  it('gives the engine volume, speed and pitch in that order, then the stored sound check, and stores it', () => {
    const { engine, storage, settings } = setup({ 'tunova-sound-check': 'true' });
    expect(engine.calls).toEqual(['volume 0.8', 'speed 1', 'pitch 0', 'soundcheck true']);
    expect(storage.setItem).toHaveBeenCalledWith('tunova-sound-check', 'true');
    expect(settings.getSnapshot()).toMatchObject({ volume: 0.8, speed: 1, pitch: 0, crossfadeDuration: 3 });
  });

  it('hands every later change to the engine once, and nothing after unbinding', () => {
    const { engine, sound, unbind, data } = setup();
    engine.calls.length = 0;
    sound.setSpeed(1.5);
    sound.setPitch(-2);
    sound.setSoundCheck(true);
    sound.setCrossfadeDuration(0);
    sound.setEqSettings({
      enabled: false,
      bands: [1, 0, 0, 0, 0, 0, 0, 0, 0, 0],
      bassBoost: 0,
      trebleBoost: 0,
      preamp: 0,
    });
    expect(engine.calls).toEqual(['speed 1.5', 'pitch -2', 'soundcheck true', 'eq false 1,0,0,0,0,0,0,0,0,0']);
    expect(data.get('tunova-sound-check')).toBe('true');
    unbind();
    sound.setSpeed(1);
    expect(engine.calls).toHaveLength(4);
  });

  it('unmutes when the volume moves above 0 while muted, not at 0', () => {
    const { sound, settings, engine } = setup();
    sound.onToggleMute();
    sound.onVolumeChange(0);
    expect(settings.getSnapshot()).toMatchObject({ volume: 0, isMuted: true });
    sound.onVolumeChange(0.4);
    expect(settings.getSnapshot()).toMatchObject({ volume: 0.4, isMuted: false });
    expect(engine.muted).toBe(false);
  });

  it('applies restored settings with the volume kept within 0..1', () => {
    const { sound, settings, engine } = setup();
    engine.calls.length = 0;
    sound.applySettings({ volume: 1.7, isMuted: true, speed: 1.25 });
    expect(settings.getSnapshot()).toMatchObject({ volume: 1, isMuted: true, speed: 1.25 });
    expect(engine.calls).toEqual(['volume 1', 'mute true', 'speed 1.25']);
  });
});
