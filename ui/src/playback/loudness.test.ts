import { describe, expect, it, vi } from 'vitest';
import type { LoudnessRecord } from '../bridge/records';
import { levelledGainDb, LoudnessLevels, type LoudnessChoice } from './loudness';

const tags = (
  trackGain: number | null,
  trackPeak: number | null,
  albumGain: number | null = null,
  albumPeak: number | null = null,
): LoudnessRecord => ({
  source: 'tags',
  trackGain,
  trackPeak,
  albumGain,
  albumPeak,
});
const measured = (trackGain: number, trackPeak: number): LoudnessRecord => ({
  source: 'measured',
  trackGain,
  trackPeak,
  albumGain: null,
  albumPeak: null,
});
const NONE: LoudnessRecord = { source: 'none', trackGain: null, trackPeak: null, albumGain: null, albumPeak: null };
const choice = (mode: LoudnessChoice['mode'], preamp = 0, untaggedPreamp = 0): LoudnessChoice => ({
  mode,
  preamp,
  untaggedPreamp,
});

describe('the levelled gain', () => {
  it.each([
    ['off: every track at 0 dB', tags(-8, 0.5), choice('off', 3, 3), 0],
    ['track: the track gain', tags(-8, 0.5, -5, 0.9), choice('track'), -8],
    ['album: the album gain', tags(-8, 0.5, -5, 0.5), choice('album'), -5],
    ['album without album tags: the track gain', tags(-8, 0.5), choice('album'), -8],
    ['the tagged pre-amplifier for tagged tracks', tags(-8, 0.5), choice('track', 2, -4), -6],
    ['the untagged pre-amplifier for measured tracks', measured(-8, 0.5), choice('track', 2, -4), -12],
    ['nothing known yet: the untagged pre-amplifier alone', NONE, choice('track', 2, -4), -4],
    ['a boost is held so the peak stays at full scale', tags(8, 0.5), choice('track'), -20 * Math.log10(0.5)],
    ['a pre-amplifier is held the same way', tags(-1, 0.8), choice('track', 6), -20 * Math.log10(0.8)],
    ['album mode holds to the album peak', tags(2, 0.5, 4, 0.8), choice('album'), -20 * Math.log10(0.8)],
    ['no peak known: never above 0 dB', tags(5, null), choice('track'), 0],
    ['no peak known: a cut still applies', tags(-5, null), choice('track'), -5],
  ] as const)('%s', (_case, record, c, expected) => {
    expect(levelledGainDb(record, c)).toBeCloseTo(expected, 6);
  });
});

function levels(options: { mode?: LoudnessChoice['mode']; read?: Record<string, LoudnessRecord> } = {}) {
  let mode = options.mode ?? 'track';
  const measuring: { path: string; resolve: (r: LoudnessRecord) => void; reject: (e: unknown) => void }[] = [];
  const deps = {
    read: vi.fn((path: string) => Promise.resolve(options.read?.[path] ?? NONE)),
    measure: vi.fn(
      (path: string) => new Promise<LoudnessRecord>((resolve, reject) => measuring.push({ path, resolve, reject })),
    ),
    mediaUrl: (path: string) => `media://${path}`,
    choice: () => choice(mode),
    changed: vi.fn(),
    log: vi.fn(),
  };
  const subject = new LoudnessLevels(deps);
  return { subject, deps, measuring, setMode: (m: LoudnessChoice['mode']) => (mode = m) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the levels the page knows', () => {
  it('reads tagged tracks and answers their gain by address once known', async () => {
    const { subject, deps, measuring } = levels({ read: { '/a.flac': tags(-7, 0.5) } });
    expect(subject.gainForUrl('media:///a.flac')).toBe(0);
    subject.want(['/a.flac']);
    await settle();
    expect(subject.gainForUrl('media:///a.flac')).toBe(-7);
    expect(deps.changed).toHaveBeenCalledTimes(1);
    expect(measuring).toEqual([]);
    // Known: not asked again.
    subject.want(['/a.flac']);
    expect(deps.read).toHaveBeenCalledTimes(1);
  });

  it('measures untagged tracks one at a time, the most recently wanted first', async () => {
    const { subject, deps, measuring } = levels();
    subject.want(['/1.mp3', '/2.mp3', '/3.mp3']);
    await settle();
    expect(measuring.map((m) => m.path)).toEqual(['/1.mp3']);
    // The player moved on: 3 is wanted now, ahead of 2.
    subject.want(['/3.mp3']);
    measuring[0].resolve(measured(-9, 0.9));
    await settle();
    expect(subject.gainForUrl('media:///1.mp3')).toBe(-9);
    expect(deps.changed).toHaveBeenCalledTimes(1);
    expect(measuring.map((m) => m.path)).toEqual(['/1.mp3', '/3.mp3']);
    measuring[1].reject('cannot decode');
    await settle();
    expect(deps.log).toHaveBeenCalled();
    expect(measuring.map((m) => m.path)).toEqual(['/1.mp3', '/3.mp3', '/2.mp3']);
    // A failed one is not measured again.
    subject.want(['/3.mp3']);
    await settle();
    expect(deps.measure).toHaveBeenCalledTimes(3);
  });

  it('asks nothing while off, and drops the waiting measurements when stopped', async () => {
    const { subject, deps, measuring, setMode } = levels({ mode: 'off' });
    subject.want(['/1.mp3']);
    await settle();
    expect(deps.read).not.toHaveBeenCalled();
    setMode('album');
    subject.want(['/1.mp3', '/2.mp3']);
    await settle();
    subject.stop();
    measuring[0].resolve(measured(-3, 0.9));
    await settle();
    expect(measuring.map((m) => m.path)).toEqual(['/1.mp3']);
  });
});
