import { afterEach, describe, expect, it, vi } from 'vitest';
import { probeOggPlayback, type ProbeMedia } from './ogg-probe';

/** A media element stand-in whose behaviour each test scripts. */
function fakeMedia(canPlay: string, onPlay: (media: FakeMedia) => void) {
  const listeners = new Map<string, Set<() => void>>();
  const media = {
    muted: false,
    preload: '',
    src: '',
    currentTime: 0,
    released: false,
    canPlayType: () => canPlay,
    play: () => {
      onPlay(media);
      return Promise.resolve();
    },
    pause: () => {},
    removeAttribute: (name: string) => {
      if (name === 'src') media.released = true;
    },
    load: () => {},
    addEventListener: (type: string, fn: () => void) => {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type)!.add(fn);
    },
    removeEventListener: (type: string, fn: () => void) => listeners.get(type)?.delete(fn),
    fire: (type: string) => [...(listeners.get(type) ?? [])].forEach((fn) => fn()),
    listenerCount: () => [...listeners.values()].reduce((n, set) => n + set.size, 0),
  };
  return media;
}
type FakeMedia = ReturnType<typeof fakeMedia>;

afterEach(() => {
  vi.useRealTimers();
});

describe('probeOggPlayback', () => {
  it('says yes once playback time advances, and lets go of the element', async () => {
    const media = fakeMedia('probably', (m) => {
      m.currentTime = 0.05;
      m.fire('timeupdate');
    });
    await expect(probeOggPlayback('tunova://app/probe/vorbis.ogg', 1000, () => media as ProbeMedia)).resolves.toBe(
      true,
    );
    expect(media.muted).toBe(true);
    expect(media.released).toBe(true);
    expect(media.listenerCount()).toBe(0);
  });

  it('says no when the engine reports an error after claiming support', async () => {
    const media = fakeMedia('maybe', (m) => m.fire('error'));
    await expect(probeOggPlayback('x', 1000, () => media as ProbeMedia)).resolves.toBe(false);
    expect(media.released).toBe(true);
  });

  it('says no without loading anything when canPlayType is empty', async () => {
    const media = fakeMedia('', () => {
      throw new Error('must not play');
    });
    await expect(probeOggPlayback('x', 1000, () => media as ProbeMedia)).resolves.toBe(false);
    expect(media.src).toBe('');
  });

  it('says no when nothing happens before the timeout', async () => {
    vi.useFakeTimers();
    const media = fakeMedia('probably', () => {});
    const result = probeOggPlayback('x', 3000, () => media as ProbeMedia);
    vi.advanceTimersByTime(3000);
    await expect(result).resolves.toBe(false);
  });

  it('ignores a timeupdate at time zero', async () => {
    vi.useFakeTimers();
    const media = fakeMedia('probably', (m) => m.fire('timeupdate'));
    const result = probeOggPlayback('x', 500, () => media as ProbeMedia);
    vi.advanceTimersByTime(500);
    await expect(result).resolves.toBe(false);
  });
});
