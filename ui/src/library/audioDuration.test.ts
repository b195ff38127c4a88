import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DURATION_PROBE_TIMEOUT_MS, getAudioDuration, type DurationProbeMedia } from './audioDuration';

/** An audio element stand-in: the test fires its events by hand. */
function fakeMedia(duration = Number.NaN) {
  const listeners = new Map<string, Set<() => void>>();
  const media = {
    preload: '',
    src: '',
    duration,
    srcRemoved: false,
    addEventListener: (type: string, fn: () => void) => {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type)!.add(fn);
    },
    removeEventListener: (type: string, fn: () => void) => listeners.get(type)?.delete(fn),
    removeAttribute: (name: string) => {
      if (name === 'src') media.srcRemoved = true;
    },
    load: vi.fn(),
    fire: (type: string) => [...(listeners.get(type) ?? [])].forEach((fn) => fn()),
    listenerCount: () => [...listeners.values()].reduce((n, set) => n + set.size, 0),
  };
  return media;
}

function probe(media: ReturnType<typeof fakeMedia>) {
  const revokeObjectUrl = vi.fn();
  const createObjectUrl = vi.fn(() => 'blob:probe-1');
  const result = getAudioDuration(new Blob([new Uint8Array(8)]), {
    createMedia: () => media as DurationProbeMedia,
    createObjectUrl,
    revokeObjectUrl,
  });
  return { result, revokeObjectUrl, createObjectUrl };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('getAudioDuration', () => {
  it.each([
    ['the length the element reports', 183.25, 183.25],
    ['0 when it reports none', Number.NaN, 0],
    ['0 for an endless length', Number.POSITIVE_INFINITY, 0],
  ])('gives %s once metadata has loaded', async (_label, duration, expected) => {
    const media = fakeMedia(duration);
    const { result, revokeObjectUrl } = probe(media);
    expect(media.src).toBe('blob:probe-1');
    expect(media.preload).toBe('metadata');
    media.fire('loadedmetadata');
    await expect(result).resolves.toBe(expected);
    // The element lets go of the file and the address is released, once.
    expect(media.srcRemoved).toBe(true);
    expect(media.load).toHaveBeenCalled();
    expect(revokeObjectUrl).toHaveBeenCalledExactlyOnceWith('blob:probe-1');
    expect(media.listenerCount()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('gives 0 when the element reports an error, and ignores later events', async () => {
    const media = fakeMedia(200);
    const { result, revokeObjectUrl } = probe(media);
    media.fire('error');
    media.fire('loadedmetadata');
    await expect(result).resolves.toBe(0);
    expect(revokeObjectUrl).toHaveBeenCalledTimes(1);
  });

  it('gives 0 when nothing has happened within 1.5 seconds', async () => {
    const media = fakeMedia(200);
    const { result, revokeObjectUrl } = probe(media);
    let settled: number | undefined;
    void result.then((value) => (settled = value));
    await vi.advanceTimersByTimeAsync(DURATION_PROBE_TIMEOUT_MS - 1);
    expect(settled).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(0);
    expect(media.srcRemoved).toBe(true);
    expect(revokeObjectUrl).toHaveBeenCalledTimes(1);
    // Metadata that arrives after the limit changes nothing.
    media.fire('loadedmetadata');
    expect(revokeObjectUrl).toHaveBeenCalledTimes(1);
  });

  it('gives 0 when no address can be made for the file', async () => {
    await expect(
      getAudioDuration(new Blob([]), {
        createMedia: () => fakeMedia(5) as DurationProbeMedia,
        createObjectUrl: () => {
          throw new Error('no addresses');
        },
      }),
    ).resolves.toBe(0);
  });
});
