import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioEngine } from '../audio/engine';
import { createFakeAudio, FakeMedia, type FakeAudio } from '../audio/testing/fakeAudio';
import { setHost } from '../host';
import { createFakeHost, type FakeHost } from '../host/fake';
import type { Track } from '../domain/track';
import { createPlaybackSession, type PlaybackSession } from './session';

const flush = () => new Promise((r) => setTimeout(r, 0));

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

const track = (path: string, duration = 200): Track => ({
  id: path, name: path, artist: 'X', album: 'Y', duration, size: 1, path, metadataLoaded: true,
});

let host: FakeHost;
let audio: FakeAudio;
let session: PlaybackSession;
let stop: () => void;
let storage: ReturnType<typeof memoryStorage>;

beforeEach(() => {
  host = createFakeHost();
  setHost(host);
  audio = createFakeAudio();
  storage = memoryStorage({
    'tunova-queues': JSON.stringify([{ id: 0, name: 'Mine', currentIndex: 1, trackMeta: [{ id: '/m/a.mp3' }, { id: '/m/b.mp3' }] }]),
    'tunova-sound-check': 'true',
  });
  session = createPlaybackSession({ engine: new AudioEngine(audio.deps), storage });
  stop = session.start();
});

afterEach(() => {
  stop();
  session.engine.dispose();
});

describe('playback session', () => {
  it('starts with the stored queues, nothing current, and the engine set up', async () => {
    expect(session.queues.activeQueue).toMatchObject({ name: 'Mine', currentIndex: 1 });
    expect(session.controller.getSnapshot()).toMatchObject({ currentTrack: null, isPlaying: false });
    expect(session.settings.getSnapshot().soundCheck).toBe(true);
    expect(session.engine.currentVolume).toBe(0.8);
    expect(session.engine.isSoundCheckEnabled()).toBe(true);
    await flush();
    expect(session.engine.isInitialized).toBe(true); // the start-up pitch built the graph
    expect(storage.data.get('tunova-track-stats')).toBe('{}');
    expect(storage.data.get('tunova-bookmarks')).toBe('{}');
  });

  it('plays through the host address and follows the tray actions', async () => {
    session.queues.onPlayTracks([track('/m/x y.mp3'), track('/m/z.mp3')]);
    await flush();
    const [A] = audio.media;
    expect(A.src).toBe(host.mediaUrl('/m/x y.mp3'));
    expect(session.controller.getSnapshot()).toMatchObject({ isPlaying: true, currentTrack: { id: '/m/x y.mp3' } });
    host.emit('media-action', 'play-pause');
    expect(A.paused).toBe(true);
    host.emit('media-action', 'next');
    await flush();
    expect(session.queues.activeQueue.currentIndex).toBe(1);
    expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/z.mp3');
    host.emit('media-action', 'prev');
    await flush();
    expect(session.queues.activeQueue.currentIndex).toBe(0);
  });

  it('counts a play at the natural end of the current player and moves on', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3'), track('/m/b.mp3')]);
    await flush();
    const [A] = audio.media;
    A.dispatchEvent(new Event('ended'));
    await flush();
    const stats = JSON.parse(storage.data.get('tunova-track-stats')!);
    expect(stats['/m/a.mp3'].playCount).toBe(1);
    expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/b.mp3');
  });

  it('fills an unknown duration when the player learns it', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3', 0)]);
    await flush();
    (audio.media[0] as FakeMedia).metadata(123);
    expect(session.controller.getSnapshot().currentTrack?.duration).toBe(123);
    expect(JSON.parse(storage.data.get('tunova-queues')!)[0].trackMeta[0].id).toBe('/m/a.mp3');
    expect(session.queues.activeQueue.tracks[0].duration).toBe(123);
  });

  it('stops listening to the host when stopped', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3'), track('/m/b.mp3')]);
    await flush();
    stop();
    host.emit('media-action', 'next');
    await flush();
    expect(session.queues.activeQueue.currentIndex).toBe(0);
  });

  it('stops at the end of the current track when the sleep timer says so, once', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3'), track('/m/b.mp3'), track('/m/c.mp3')]);
    await flush();
    session.sleepTimer.toggleEndOfSong();
    const [A] = audio.media;
    A.dispatchEvent(new Event('ended'));
    await flush();
    // The play is counted, then the player stops on the same entry.
    expect(JSON.parse(storage.data.get('tunova-track-stats')!)['/m/a.mp3'].playCount).toBe(1);
    expect(session.controller.getSnapshot()).toMatchObject({ isPlaying: false, currentTrack: { id: '/m/a.mp3' } });
    expect(session.queues.activeQueue.currentIndex).toBe(0);
    expect(A.paused).toBe(true);
    expect(session.sleepTimer.getSnapshot()).toEqual({ remaining: null, endOfSong: false });
    // Disarmed: the next Next goes on.
    session.controller.onNext();
    await flush();
    expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/b.mp3');
  });

  it('pauses the controller when the sleep timer has faded out', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3')]);
    await flush();
    vi.useFakeTimers();
    try {
      session.sleepTimer.startCountdown(2);
      vi.advanceTimersByTime(2000 + 10_000 - 1);
      expect(session.controller.getSnapshot().isPlaying).toBe(true);
      expect(session.sleepTimer.getSnapshot().remaining).toBe(0);
      vi.advanceTimersByTime(1);
      expect(session.controller.getSnapshot().isPlaying).toBe(false);
      expect(audio.media[0].paused).toBe(true);
      expect(session.sleepTimer.getSnapshot().remaining).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});
