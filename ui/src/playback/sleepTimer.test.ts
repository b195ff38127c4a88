import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { formatClock } from './formatTime';
import { isSleepTimerActive, SleepTimer } from './sleepTimer';

/** A fade that completes when the test says so, as the engine's 10 s fade does. */
function setup() {
  const log: string[] = [];
  let finishFade: (() => void) | null = null;
  const timer = new SleepTimer({
    fadeAndPause: (done) => {
      log.push('fade');
      finishFade = done;
    },
    cancelFade: () => log.push('cancel fade'),
    onFadedOut: () => log.push('paused'),
  });
  const finish = () => {
    const done = finishFade;
    finishFade = null;
    done?.();
  };
  return { timer, log, finish };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('sleep timer', () => {
  it('counts down once a second, fades out at 0 (reading 0 during the fade), then pauses and clears', () => {
    const { timer, log, finish } = setup();
    timer.startMinutes(15);
    expect(timer.getSnapshot()).toEqual({ remaining: 900, endOfSong: false });
    vi.advanceTimersByTime(999);
    expect(timer.getSnapshot().remaining).toBe(900);
    vi.advanceTimersByTime(1);
    expect(timer.getSnapshot().remaining).toBe(899);
    vi.advanceTimersByTime(899_000);
    expect(timer.getSnapshot().remaining).toBe(0);
    expect(log).toEqual(['fade']);
    // The fade takes its 10 s; the countdown stays at 0 and starts no second fade.
    vi.advanceTimersByTime(10_000);
    expect(timer.getSnapshot().remaining).toBe(0);
    expect(log).toEqual(['fade']);
    finish();
    expect(log).toEqual(['fade', 'paused']);
    expect(timer.getSnapshot()).toEqual({ remaining: null, endOfSong: false });
    vi.advanceTimersByTime(60_000);
    expect(log).toEqual(['fade', 'paused']);
  });

  it.each([
    [
      'a duration over the end-of-song stop',
      (t: SleepTimer) => (t.toggleEndOfSong(), t.startMinutes(30)),
      { remaining: 1800, endOfSong: false },
    ],
    [
      'end of song over a countdown',
      (t: SleepTimer) => (t.startMinutes(60), t.toggleEndOfSong()),
      { remaining: null, endOfSong: true },
    ],
    [
      'end of song pressed twice',
      (t: SleepTimer) => (t.toggleEndOfSong(), t.toggleEndOfSong()),
      { remaining: null, endOfSong: false },
    ],
    [
      'cancel after a countdown',
      (t: SleepTimer) => (t.startMinutes(15), t.cancel()),
      { remaining: null, endOfSong: false },
    ],
    [
      'cancel after end of song',
      (t: SleepTimer) => (t.toggleEndOfSong(), t.cancel()),
      { remaining: null, endOfSong: false },
    ],
  ])('%s', (_name, act, expected) => {
    const { timer, log } = setup();
    act(timer);
    expect(timer.getSnapshot()).toEqual(expected);
    // A cleared countdown never ticks on.
    vi.advanceTimersByTime(3_600_000 + 5_000);
    expect(log).toEqual(expected.remaining === null ? [] : ['fade']);
  });

  it('restarts the one-second step on every change, so a new duration is counted from its press', () => {
    const { timer } = setup();
    timer.startMinutes(15);
    vi.advanceTimersByTime(700);
    timer.startMinutes(30);
    vi.advanceTimersByTime(700);
    expect(timer.getSnapshot().remaining).toBe(1800);
    vi.advanceTimersByTime(300);
    expect(timer.getSnapshot().remaining).toBe(1799);
  });

  it('hands the end-of-track stop to the controller once, and cancels a countdown only through it', () => {
    const { timer } = setup();
    expect(timer.takeEndOfTrackStop()).toBe(false);
    timer.startMinutes(15);
    expect(timer.takeEndOfTrackStop()).toBe(false);
    expect(timer.getSnapshot().remaining).toBe(900);
    timer.toggleEndOfSong();
    expect(timer.takeEndOfTrackStop()).toBe(true);
    expect(timer.getSnapshot()).toEqual({ remaining: null, endOfSong: false });
    expect(timer.takeEndOfTrackStop()).toBe(false);
  });

  it.each([
    ['cancel', (t: SleepTimer) => t.cancel(), null],
    ['a new duration', (t: SleepTimer) => t.startMinutes(15), 900],
    ['end of song', (t: SleepTimer) => t.toggleEndOfSong(), null],
  ])('%s during the fade stops the fade and keeps playing', (_name, act, remaining) => {
    const { timer, log, finish } = setup();
    timer.startCountdown(2);
    vi.advanceTimersByTime(2000);
    expect(log).toEqual(['fade']);
    act(timer);
    expect(log).toEqual(['fade', 'cancel fade']);
    expect(timer.getSnapshot().remaining).toBe(remaining);
    // A completion that still arrives belongs to the stopped fade and changes nothing.
    finish();
    expect(log).toEqual(['fade', 'cancel fade']);
    expect(timer.getSnapshot().remaining).toBe(remaining);
  });

  it('clears at once when the fade completes at once (radio, or no audio graph)', () => {
    const paused: string[] = [];
    const timer = new SleepTimer({
      fadeAndPause: (done) => done(),
      cancelFade: () => paused.push('cancel'),
      onFadedOut: () => paused.push('paused'),
    });
    const heard = vi.fn();
    timer.subscribe(heard);
    timer.startCountdown(1);
    vi.advanceTimersByTime(1000);
    expect(paused).toEqual(['paused']);
    expect(timer.getSnapshot()).toEqual({ remaining: null, endOfSong: false });
    expect(heard).toHaveBeenCalledTimes(3);
  });

  it('stops everything on dispose', () => {
    const { timer, log } = setup();
    timer.startCountdown(1);
    vi.advanceTimersByTime(1000);
    timer.dispose();
    expect(log).toEqual(['fade', 'cancel fade']);
    timer.startMinutes(15);
    timer.dispose();
    vi.advanceTimersByTime(3_600_000);
    expect(log).toEqual(['fade', 'cancel fade']);
    expect(timer.getSnapshot()).toEqual({ remaining: null, endOfSong: false });
  });

  it.each([
    [{ remaining: null, endOfSong: false }, false],
    [{ remaining: 0, endOfSong: false }, true],
    [{ remaining: null, endOfSong: true }, true],
  ])('%j is active: %s', (state, active) => {
    expect(isSleepTimerActive(state)).toBe(active);
  });
});

describe('formatClock', () => {
  it.each([
    [0, '00:00'],
    [5, '00:05'],
    [65, '01:05'],
    [899, '14:59'],
    [3600, '60:00'],
    [75 * 60 + 3, '75:03'],
    [6001, '100:01'],
    [59.9, '00:59'],
    [-3, '00:00'],
    [Number.NaN, '00:00'],
    [Number.POSITIVE_INFINITY, '00:00'],
  ])('%d s reads %s', (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });
});
