import { Profiler } from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { EngineSnapshot } from '../audio/engine';
import type { Track } from '../domain/track';
import type { RepeatMode } from './repeat';
import { formatTime } from './formatTime';
import { keyAction, seekTarget } from './keyboard';
import { PlayerBar, seekPercent, type PlayerBarEngine, type PlayerBarProps } from './PlayerBar';

function fakeEngine(position = 0, duration = 0) {
  let snapshot: EngineSnapshot = {
    activeElementIndex: 'A',
    isRadioActive: false,
    isInitialized: true,
    position,
    duration,
  };
  const listeners = new Set<() => void>();
  // `seek` stands in for the controller's seek, which moves the engine's position.
  const engine: PlayerBarEngine & { set(p: Partial<EngineSnapshot>): void; seek(s: number): void; seeks: number[] } = {
    seeks: [],
    getSnapshot: () => snapshot,
    subscribe: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    seek(s) {
      engine.seeks.push(s);
      engine.set({ position: s });
    },
    getCurrentTime: () => snapshot.position,
    getDuration: () => (snapshot.duration === 0 ? Number.NaN : snapshot.duration),
    set(p) {
      snapshot = { ...snapshot, ...p };
      listeners.forEach((l) => l());
    },
  };
  return engine;
}

const song: Track = {
  id: '/m/a.mp3',
  name: 'A Song',
  artist: 'An Artist',
  album: 'Al',
  duration: 200,
  size: 1,
  path: '/m/a.mp3',
};

function renderBar(overrides: Partial<PlayerBarProps> = {}) {
  const engine = (overrides.engine as ReturnType<typeof fakeEngine>) ?? fakeEngine();
  const props: PlayerBarProps = {
    currentTrack: song,
    isPlaying: true,
    shuffle: false,
    repeatMode: 'off',
    volume: 0.8,
    isMuted: false,
    isQueueOpen: false,
    onPlayPause: vi.fn(),
    onNext: vi.fn(),
    onPrev: vi.fn(),
    onToggleShuffle: vi.fn(),
    onCycleRepeatMode: vi.fn(),
    onSeek: (seconds) => engine.seek(seconds),
    onVolumeChange: vi.fn(),
    onToggleMute: vi.fn(),
    onToggleQueue: vi.fn(),
    lang: 'en',
    ...overrides,
    engine,
  };
  const view = render(<PlayerBar {...props} />);
  return {
    props,
    engine,
    view,
    rerender: (p: Partial<PlayerBarProps>) => view.rerender(<PlayerBar {...props} {...p} />),
  };
}

describe('formatTime', () => {
  it.each([
    [Number.NaN, '0:00'],
    [Infinity, '0:00'],
    [0, '0:00'],
    [9.99, '0:09'],
    [65.7, '1:05'],
    [3600, '60:00'],
    [3725, '62:05'],
  ])('%d s reads %s', (s, text) => {
    expect(formatTime(s)).toBe(text);
  });
});

describe('key map', () => {
  it.each([
    ['Space', false, { kind: 'playPause' }],
    ['Space', true, { kind: 'playPause' }],
    ['ArrowLeft', false, { kind: 'prev' }],
    ['ArrowLeft', true, { kind: 'seekBy', seconds: -5 }],
    ['ArrowRight', false, { kind: 'next' }],
    ['ArrowRight', true, { kind: 'seekBy', seconds: 5 }],
    ['KeyA', false, null],
  ])('%s with ctrl %s', (code, ctrl, action) => {
    expect(keyAction(code, ctrl, 0.5)).toEqual(action);
  });

  it.each([
    [0.98, 'ArrowUp', 1],
    [0.8, 'ArrowUp', 0.85],
    [0.03, 'ArrowDown', 0],
    [0.5, 'ArrowDown', 0.45],
  ])('from %d, %s gives %d', (volume, code, expected) => {
    expect(keyAction(code, false, volume)).toEqual({ kind: 'volume', value: expected });
  });

  it.each([
    [197, 200, 5, 200],
    [3, 200, -5, 0],
    [50, Number.NaN, 5, 0],
    [50, 200, -5, 45],
  ])('jump from %d of %d by %d lands on %d', (pos, dur, delta, expected) => {
    expect(seekTarget(pos, dur, delta)).toBe(expected);
  });
});

describe('PlayerBar', () => {
  it('without a track shows the placeholder and disables what needs one', () => {
    const { props } = renderBar({ currentTrack: null, isPlaying: false });
    expect(screen.getByText('No track playing')).toBeTruthy();
    for (const title of ['Previous Track (Arrow Left)', 'Play (Space)', 'Next Track (Arrow Right)']) {
      expect((screen.getByTitle(title) as HTMLButtonElement).disabled).toBe(true);
    }
    expect((screen.getByLabelText('Seek') as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByTestId('position').textContent).toBe('0:00');
    expect(screen.getByTestId('duration').textContent).toBe('0:00');
    fireEvent.click(screen.getByTitle('Shuffle Songs'));
    fireEvent.click(screen.getByTitle('Repeat: Off'));
    fireEvent.click(screen.getByTitle('Mute'));
    fireEvent.click(screen.getByTitle('Playback Queue'));
    expect(props.onToggleShuffle).toHaveBeenCalled();
    expect(props.onCycleRepeatMode).toHaveBeenCalled();
    expect(props.onToggleMute).toHaveBeenCalled();
    expect(props.onToggleQueue).toHaveBeenCalled();
  });

  it('shows the track with name and artist as tooltips, and the Hebrew texts by default', () => {
    renderBar({ lang: undefined });
    expect(screen.getByTitle('A Song').textContent).toBe('A Song');
    expect(screen.getByTitle('An Artist')).toBeTruthy();
    expect(screen.getByTitle('השהה (Space)')).toBeTruthy();
  });

  it('leaves the artist line out for a track that names none', () => {
    renderBar({ currentTrack: { ...song, artist: 'Unknown Artist' } });
    expect(screen.getByTitle('A Song')).toBeTruthy();
    expect(screen.queryByText('Unknown Artist')).toBeNull();
  });

  it('shows an empty track at 0:00 / 0:00 once nothing is current, though the engine keeps the last medium', () => {
    const engine = fakeEngine(50, 200);
    const { rerender } = renderBar({ engine });
    expect(screen.getByTestId('position').textContent).toBe('0:50');
    // The queue was cleared: the controller has no current track, the engine still its last position.
    rerender({ currentTrack: null, isPlaying: false });
    const seek = screen.getByLabelText('Seek') as HTMLInputElement;
    expect(screen.getByTestId('position').textContent).toBe('0:00');
    expect(screen.getByTestId('duration').textContent).toBe('0:00');
    expect(seek.style.getPropertyValue('--seek-pct')).toBe('0%');
    expect(seek.value).toBe('0');
    expect(seek.title).toBe('0:00 / 0:00');
  });

  it('redraws the time row only when the shown second changes, not at every position report', () => {
    const engine = fakeEngine(10.1, 200);
    const commits: number[] = [];
    const props = { ...renderBar({ engine }).props };
    // A second bar inside a profiler counts React's commits of it.
    const { container } = render(
      <Profiler id="bar" onRender={() => commits.push(engine.getSnapshot().position)}>
        <PlayerBar {...props} engine={engine} />
      </Profiler>,
    );
    const shown = () => container.querySelector('[data-testid="position"]')?.textContent;
    const seekBar = () => container.querySelector('input.seek-bar') as HTMLInputElement;
    commits.length = 0;
    act(() => engine.set({ position: 10.35 }));
    act(() => engine.set({ position: 10.6 }));
    act(() => engine.set({ position: 10.85 }));
    expect(commits).toEqual([]);
    expect(shown()).toBe('0:10');
    act(() => engine.set({ position: 11.1 }));
    expect(commits).toEqual([11.1]);
    expect(shown()).toBe('0:11');
    expect(seekBar().style.getPropertyValue('--seek-pct')).toBe(seekPercent(11, 200));
    // A seek within the same second changes nothing shown either.
    act(() => engine.set({ position: 11.9 }));
    expect(commits).toEqual([11.1]);
  });

  it('hides a cover picture that fails to load', () => {
    renderBar({ currentTrack: { ...song, coverUrl: 'data:bad' } });
    const img = screen.getByAltText('Album Cover') as HTMLImageElement;
    expect(img.style.visibility).toBe('');
    fireEvent.error(img);
    expect(img.style.visibility).toBe('hidden');
  });

  it.each([
    ['off', 'Repeat: Off', false],
    ['one', 'Repeat: One Song', false],
    ['all', 'Repeat: All Songs', false],
    ['folder', 'Repeat: Folder', true],
  ] as [RepeatMode, string, boolean][])('repeat %s shows "%s"', (mode, title, badge) => {
    renderBar({ repeatMode: mode });
    const button = screen.getByTitle(title);
    expect(!!screen.queryByTestId('folder-badge')).toBe(badge);
    expect(button.querySelector('.lucide-repeat-1') !== null).toBe(mode === 'one');
    expect(button.className.includes('text-brand')).toBe(mode !== 'off');
  });

  it('shows times, the played share and seeks the engine at once', () => {
    const engine = fakeEngine(50, 200);
    renderBar({ engine });
    expect(screen.getByTestId('position').textContent).toBe('0:50');
    expect(screen.getByTestId('duration').textContent).toBe('3:20');
    const seek = screen.getByLabelText('Seek') as HTMLInputElement;
    expect(seek.style.getPropertyValue('--seek-pct')).toBe('25.0%');
    expect(seek.title).toBe('0:50 / 3:20');
    fireEvent.change(seek, { target: { value: '120' } });
    expect(engine.seeks).toEqual([120]);
    expect(screen.getByTestId('position').textContent).toBe('2:00');
    expect(seekPercent(10, 0)).toBe('0%');
  });

  it('replaces the time row by the live badge while the duration is not finite', () => {
    const engine = fakeEngine(0, Infinity);
    renderBar({ engine });
    expect(screen.getByText('Live Stream')).toBeTruthy();
    expect(screen.queryByLabelText('Seek')).toBeNull();
    act(() => engine.set({ duration: 180 }));
    expect(screen.queryByText('Live Stream')).toBeNull();
    expect(screen.getByLabelText('Seek')).toBeTruthy();
  });

  it.each([
    [false, 0.8, '80%', 'Volume: 80%', 'lucide-volume-2', 'Mute'],
    [false, 0.3, '30%', 'Volume: 30%', 'lucide-volume-1', 'Mute'],
    [false, 0, '0%', 'Volume: 0%', 'lucide-volume-x', 'Mute'],
    [true, 0.8, '0%', 'Volume: 0%', 'lucide-volume-x', 'Unmute'],
  ])('muted %s at %d: slider %s, "%s", icon %s', (isMuted, volume, pct, label, icon, muteTitle) => {
    renderBar({ isMuted, volume });
    const slider = screen.getByLabelText('Volume') as HTMLInputElement;
    expect(slider.style.getPropertyValue('--vol-pct')).toBe(pct);
    expect(slider.title).toBe(label);
    const button = screen.getByTitle(muteTitle);
    expect(button.querySelector(`.${icon}`)).not.toBeNull();
    expect(button.querySelector('.text-red-500') !== null).toBe(isMuted);
  });

  it('moves the volume through onVolumeChange', () => {
    const { props } = renderBar();
    fireEvent.change(screen.getByLabelText('Volume'), { target: { value: '0.4' } });
    expect(props.onVolumeChange).toHaveBeenCalledWith(0.4);
  });
});

describe('PlayerBar keys', () => {
  it.each(['he', 'en'])('in %s, left is previous and right is next', (lang) => {
    const { props } = renderBar({ lang });
    fireEvent.keyDown(window, { code: 'ArrowLeft' });
    fireEvent.keyDown(window, { code: 'ArrowRight' });
    expect(props.onPrev).toHaveBeenCalledTimes(1);
    expect(props.onNext).toHaveBeenCalledWith(false);
  });

  it('handles Space and suppresses its default action', () => {
    const { props } = renderBar();
    const event = new KeyboardEvent('keydown', { code: 'Space', cancelable: true, bubbles: true });
    document.body.dispatchEvent(event);
    expect(props.onPlayPause).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    ['a text field', () => Object.assign(document.createElement('input'), { type: 'text' })],
    ['a slider', () => Object.assign(document.createElement('input'), { type: 'range' })],
    ['a text area', () => document.createElement('textarea')],
  ])('leaves keys going to %s alone', (_label, make) => {
    const { props } = renderBar();
    const field = make();
    document.body.appendChild(field);
    const event = new KeyboardEvent('keydown', { code: 'Space', cancelable: true, bubbles: true });
    field.dispatchEvent(event);
    fireEvent.keyDown(field, { code: 'ArrowLeft' });
    expect(props.onPlayPause).not.toHaveBeenCalled();
    expect(props.onPrev).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
    field.remove();
  });

  it('jumps 5 s with Ctrl within the track, and changes the volume with the vertical arrows', () => {
    const engine = fakeEngine(197, 200);
    const { props } = renderBar({ engine, volume: 0.98 });
    fireEvent.keyDown(window, { code: 'ArrowRight', ctrlKey: true });
    expect(engine.seeks).toEqual([200]);
    act(() => engine.set({ position: 3 }));
    fireEvent.keyDown(window, { code: 'ArrowLeft', ctrlKey: true });
    expect(engine.seeks).toEqual([200, 0]);
    fireEvent.keyDown(window, { code: 'ArrowUp' });
    expect(props.onVolumeChange).toHaveBeenCalledWith(1);
    expect(props.onPrev).not.toHaveBeenCalled();
  });

  it('stops listening when the bar goes away', () => {
    const { props, view } = renderBar();
    view.unmount();
    fireEvent.keyDown(window, { code: 'Space' });
    expect(props.onPlayPause).not.toHaveBeenCalled();
  });
});
