import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import type { PlayerStateReport } from '../host/types';
import { initialPlayerState, type PlayerState } from './controller';
import { MIN_GAP_MS, playerReport, PlayerStateReporter, POSITION_REFRESH_MS, type SoundState } from './playerReport';

const song: Track = {
  id: '/m/a.mp3',
  name: 'Song',
  artist: 'Band',
  album: 'LP',
  duration: 200,
  size: 1,
  path: '/m/a.mp3',
};
const sound: SoundState = { volume: 0.8, isMuted: false, speed: 1 };

describe('the player state report', () => {
  it('describes the track, the status and the sound as the host reads them', () => {
    expect(playerReport(initialPlayerState(), sound)).toEqual({
      status: 'stopped',
      track: null,
      position: 0,
      volume: 0.8,
      speed: 1,
      shuffle: false,
      repeat: 'off',
      canSeek: false,
    });
    const state: PlayerState = {
      currentTrack: song,
      isPlaying: false,
      currentTime: 12.5,
      shuffle: true,
      repeatMode: 'folder',
    };
    expect(playerReport(state, { volume: 0.5, isMuted: true, speed: 1.5 })).toEqual({
      status: 'paused',
      track: { id: '/m/a.mp3', title: 'Song', artist: 'Band', album: 'LP', duration: 200, path: '/m/a.mp3' },
      position: 12.5,
      volume: 0,
      speed: 1.5,
      shuffle: true,
      repeat: 'folder',
      canSeek: true,
    });
    // Stopped by the media controls, the track stays on show.
    expect(playerReport({ ...state, currentTime: 0, stopped: true }, sound)).toMatchObject({
      status: 'stopped',
      track: { id: '/m/a.mp3' },
    });
  });

  it('leaves out placeholder names and gives a live stream no length, seeking or speed', () => {
    const station: Track = {
      ...song,
      id: 'https://radio.example/live',
      path: 'https://radio.example/live',
      artist: 'Unknown Artist',
      album: 'Unknown Album',
      duration: Infinity,
    };
    const report = playerReport(
      { ...initialPlayerState(), currentTrack: station, isPlaying: true },
      { ...sound, speed: 2 },
    );
    expect(report).toMatchObject({
      status: 'playing',
      track: { artist: '', album: '', duration: 0 },
      canSeek: false,
      speed: 1,
    });
    // Playing only once its sound flows; paused is paused, connecting or not.
    const connecting = { ...initialPlayerState(), currentTrack: station, isPlaying: true, connecting: true };
    expect(playerReport(connecting, sound).status).toBe('stopped');
    expect(playerReport({ ...connecting, isPlaying: false }, sound).status).toBe('paused');
  });
});

describe('reporting to the host', () => {
  let now: number;
  let state: PlayerState;
  let sent: PlayerStateReport[];
  let notify: () => void;
  let stop: () => void;

  /** Moves the clock and, while playing, the position with it (as time updates do). */
  const play = (ms: number, step = 250) => {
    for (let t = 0; t < ms; t += step) {
      now += step;
      vi.advanceTimersByTime(step);
      if (state.isPlaying) {
        state = { ...state, currentTime: state.currentTime + step / 1000 };
        notify();
      }
    }
  };
  const change = (patch: Partial<PlayerState>) => {
    state = { ...state, ...patch };
    notify();
  };

  beforeEach(() => {
    vi.useFakeTimers();
    now = 1_000_000;
    state = { ...initialPlayerState(), currentTrack: song, isPlaying: true };
    sent = [];
    stop = new PlayerStateReporter({
      read: () => playerReport(state, sound),
      subscribe: (listener) => {
        notify = listener;
        return () => (notify = () => {});
      },
      send: (report) => sent.push(report),
      now: () => now,
    }).start();
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
  });

  it('sends the position only now and then while nothing else changes', () => {
    expect(sent).toHaveLength(1);
    play(10_000);
    // 40 time updates in 10 s; a refresh every POSITION_REFRESH_MS.
    expect(sent).toHaveLength(1 + Math.floor(10_000 / POSITION_REFRESH_MS));
    expect(sent.every((r) => !r.seeked)).toBe(true);
    expect(sent.at(-1)?.position).toBeCloseTo(10, 5);
  });

  it('sends a change of status or track at once', () => {
    play(500);
    change({ isPlaying: false });
    expect(sent.at(-1)).toMatchObject({ status: 'paused' });
    play(MIN_GAP_MS);
    change({ currentTrack: { ...song, id: '/m/b.mp3' }, currentTime: 0, isPlaying: true });
    expect(sent.at(-1)).toMatchObject({ status: 'playing', track: { id: '/m/b.mp3' } });
    expect(sent.every((r) => !r.seeked)).toBe(true);
  });

  it('marks a jump as seeked, a restart of the same track too', () => {
    play(1000);
    change({ currentTime: 120 });
    expect(sent.at(-1)).toMatchObject({ position: 120, seeked: true });
    play(1000);
    // Playing on is no jump, though the position moved.
    expect(sent.filter((r) => r.seeked)).toHaveLength(1);
    change({ currentTime: 0 });
    play(MIN_GAP_MS);
    expect(sent.at(-1)).toMatchObject({ position: 0, seeked: true });
  });

  it('keeps MIN_GAP_MS between reports and sends the latest state when the gap is over', () => {
    play(1000);
    const before = sent.length;
    // A dragged position slider: a jump every 20 ms for a second.
    for (let k = 0; k < 50; k++) {
      now += 20;
      vi.advanceTimersByTime(20);
      change({ currentTime: 10 + k });
    }
    play(MIN_GAP_MS);
    const burst = sent.slice(before);
    expect(burst.length).toBeLessThanOrEqual(Math.ceil(1000 / MIN_GAP_MS) + 1);
    expect(burst.every((r) => r.seeked)).toBe(true);
    expect(burst.at(-1)?.position).toBeGreaterThanOrEqual(59);
  });

  it('sends nothing once stopped', () => {
    stop();
    change({ isPlaying: false });
    play(5000);
    expect(sent).toHaveLength(1);
  });
});
