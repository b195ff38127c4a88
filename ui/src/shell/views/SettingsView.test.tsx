import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioEngine } from '../../audio/engine';
import { createFakeAudio } from '../../audio/testing/fakeAudio';
import { setHost } from '../../host';
import { createFakeHost } from '../../host/fake';
import { createPlaybackSession, type PlaybackSession } from '../../playback/session';
import { SETTINGS_DEFAULTS } from '../../settings';
import { SettingsView } from './SettingsView';

function memoryStorage() {
  const data = new Map<string, string>();
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

let storage: ReturnType<typeof memoryStorage>;
let session: PlaybackSession;
let stop: () => void;

function startSession() {
  session = createPlaybackSession({ engine: new AudioEngine(createFakeAudio().deps), storage });
  stop = session.start();
  return session;
}

function renderView(lang = 'en') {
  return render(
    <SettingsView lang={lang} onLangChange={() => {}} theme="dark" onThemeChange={() => {}} session={session} />,
  );
}

// The views render in English unless a test says otherwise; each slider is found by its accessible name.
const SLIDER_NAMES = {
  crossfade: 'Crossfade length in seconds',
  threshold: 'Short-track threshold in seconds',
  speed: 'Playback speed',
  pitch: 'Pitch in semitones',
};
type SettingsSlider = keyof typeof SLIDER_NAMES;
const slider = (name: SettingsSlider) => screen.getByLabelText(SLIDER_NAMES[name]) as HTMLInputElement;
const move = (name: SettingsSlider, value: number) =>
  fireEvent.change(slider(name), { target: { value: String(value) } });
const card = (id: string) => within(screen.getByTestId(id));

beforeEach(() => {
  setHost(createFakeHost());
  storage = memoryStorage();
  startSession();
});

afterEach(() => {
  stop();
  session.engine.dispose();
  vi.useRealTimers();
});

describe('settings view', () => {
  it('places the equalizer in the first column and the cards in order in the second', () => {
    renderView();
    const [first, second] = Array.from(screen.getByTestId('settings-view').querySelector('.grid')!.children);
    expect(within(first as HTMLElement).getByTestId('equalizer-panel')).toBeTruthy();
    const titles = Array.from((second as HTMLElement).querySelectorAll('h3')).map((h) => h.textContent);
    expect(titles).toEqual([
      'Appearance & Interface Theme',
      'Interface Language',
      'Playback Pitch & Speed',
      'Crossfade & Filters',
      'Sleep Timer',
      'Next Start',
      'Credits & About',
      'Product Information',
    ]);
  });

  it('pitch and speed: labels, sliders and resets reach the engine', () => {
    renderView();
    const c = card('pitch-speed-card');
    expect(c.getByText('Playback Speed: 1.00x')).toBeTruthy();
    expect(c.getByText('Pitch Shift: 0 semitones')).toBeTruthy();
    move('speed', 1.75);
    move('pitch', 1);
    expect(c.getByText('Playback Speed: 1.75x')).toBeTruthy();
    expect(c.getByText('Pitch Shift: +1 semitones')).toBeTruthy();
    expect(session.engine.elementA.playbackRate).toBe(1.75);
    move('pitch', -1);
    expect(c.getByText('Pitch Shift: -1 semitones')).toBeTruthy();
    fireEvent.click(c.getByText('Reset to 1.0'));
    fireEvent.click(c.getByText('Reset to 0'));
    expect(session.settings.getSnapshot()).toMatchObject({ speed: 1, pitch: 0 });
    expect(slider('speed').value).toBe('1');
  });

  it('crossfade: seconds in amber, Off at 0', () => {
    renderView();
    const c = card('crossfade-card');
    expect(c.getByText('3 seconds')).toBeTruthy();
    move('crossfade', 0);
    expect(c.getByText('Off').className).toContain('text-brand');
    expect(session.settings.get('crossfadeDuration')).toBe(0);
  });

  it('short-track filter: the badge and threshold show only while it is on, and the threshold is kept', () => {
    renderView();
    const c = card('crossfade-card');
    expect(c.getByText('less than 30s')).toBeTruthy();
    move('threshold', 45);
    expect(c.getByText('45s')).toBeTruthy();
    fireEvent.click(c.getByLabelText('Filter short tracks', { exact: false }));
    expect(session.settings.getSnapshot()).toMatchObject({ exclusionEnabled: false, exclusionThreshold: 45 });
    expect(c.queryByText('less than 45s')).toBeNull();
    expect(screen.queryByLabelText(SLIDER_NAMES.threshold)).toBeNull();
    fireEvent.click(c.getByLabelText('Filter short tracks', { exact: false }));
    expect(c.getByText('less than 45s')).toBeTruthy();
    expect(slider('threshold').value).toBe('45');
  });

  it('the Hebrew badge names the threshold, and the sliders are named in Hebrew', () => {
    renderView('he');
    expect(card('crossfade-card').getByText("פחות מ-30 שנ'")).toBeTruthy();
    for (const name of ['משך המעבר בשניות', 'סף השירים הקצרים בשניות', 'מהירות הניגון', 'גובה הצליל בחצאי טונים'])
      expect(screen.getByLabelText(name)).toBeTruthy();
  });

  it('sound check is stored as "true"/"false" and reaches the engine', () => {
    renderView();
    const box = card('crossfade-card').getByLabelText('Volume Normalization (Sound Check)') as HTMLInputElement;
    expect(box.checked).toBe(false);
    fireEvent.click(box);
    expect(storage.data.get('tunova-sound-check')).toBe('true');
    expect(session.engine.isSoundCheckEnabled()).toBe(true);
    fireEvent.click(box);
    expect(storage.data.get('tunova-sound-check')).toBe('false');
  });

  it('sleep timer: countdown, end of song and cancel, with the status and the cancel button following', () => {
    vi.useFakeTimers();
    renderView();
    const c = card('sleep-timer-card');
    const status = () => screen.getByTestId('sleep-timer-status');
    expect(status().textContent).toBe('Inactive');
    expect(status().className).toContain('text-muted');
    expect(c.queryByText('Cancel Timer')).toBeNull();

    fireEvent.click(c.getByText('15 Minutes'));
    expect(status().textContent).toBe('Off in 15:00');
    expect(status().className).toContain('text-brand');
    act(() => void vi.advanceTimersByTime(61_000));
    expect(status().textContent).toBe('Off in 13:59');

    fireEvent.click(c.getByText('Stop at the end of current track'));
    expect(status().textContent).toBe('Will stop at the end of the current song');
    expect(c.getByText('✓ Active: End of track').getAttribute('aria-pressed')).toBe('true');
    act(() => void vi.advanceTimersByTime(5_000));
    expect(status().textContent).toBe('Will stop at the end of the current song');

    fireEvent.click(c.getByText('60 Minutes'));
    expect(status().textContent).toBe('Off in 60:00');
    expect(c.getByText('Stop at the end of current track')).toBeTruthy();

    fireEvent.click(c.getByText('Cancel Timer'));
    expect(status().textContent).toBe('Inactive');
    expect(c.queryByText('Cancel Timer')).toBeNull();
  });

  it('after a restart only language, theme and sound check are kept; the rest starts from its defaults', () => {
    storage.data.set('tunova-lang', 'en');
    storage.data.set('theme', 'light');
    renderView();
    move('speed', 2);
    move('pitch', 4);
    move('crossfade', 8);
    move('threshold', 90);
    fireEvent.click(card('crossfade-card').getByLabelText('Filter short tracks', { exact: false }));
    fireEvent.click(card('crossfade-card').getByLabelText('Volume Normalization (Sound Check)'));
    fireEvent.click(screen.getByText('Rock'));
    session.sound.onVolumeChange(0.3);
    fireEvent.click(card('sleep-timer-card').getByText('30 Minutes'));

    // The page goes away and starts again over the same storage.
    stop();
    startSession();
    expect(session.settings.getSnapshot()).toEqual({
      ...SETTINGS_DEFAULTS,
      lang: 'en',
      theme: 'light',
      soundCheck: true,
    });
    expect(session.sleepTimer.getSnapshot()).toEqual({ remaining: null, endOfSong: false });
    expect(session.engine.currentVolume).toBe(0.8);
    expect(session.engine.isSoundCheckEnabled()).toBe(true);
  });
});
