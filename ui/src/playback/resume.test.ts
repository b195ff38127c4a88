import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { AudioEngine } from '../audio/engine';
import { defaultEqSettings } from '../audio/eq';
import { createFakeAudio, type FakeAudio } from '../audio/testing/fakeAudio';
import type { Track } from '../domain/track';
import { setHost } from '../host';
import { createFakeHost } from '../host/fake';
import { RESUME_STATE_KEY, resumeRecordFromJson } from './resume';
import { createPlaybackSession, type PlaybackSession } from './session';

const flush = () => new Promise((r) => setTimeout(r, 0));

const track = (path: string): Track => ({
  id: path,
  name: path,
  artist: 'X',
  album: 'Y',
  duration: 200,
  size: 1,
  path,
  metadataLoaded: true,
});

let data: Map<string, string>;
let audio: FakeAudio;
const running: { session: PlaybackSession; stop: () => void }[] = [];

function start(): PlaybackSession {
  audio = createFakeAudio();
  const storage = {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  };
  const session = createPlaybackSession({ engine: new AudioEngine(audio.deps), storage });
  running.push({ session, stop: session.start() });
  return session;
}

function end(session: PlaybackSession): void {
  // What the page does when it goes: the pending writes are made.
  window.dispatchEvent(new Event('pagehide'));
  const i = running.findIndex((r) => r.session === session);
  running[i].stop();
  session.engine.dispose();
  running.splice(i, 1);
}

/** A session that changes what the record keeps, then pauses 42 s into the second entry of queue 3. */
async function leaveSomewhere(resume: boolean): Promise<void> {
  const first = start();
  first.settings.set('resumeSession', resume);
  first.sound.onVolumeChange(0.4);
  first.sound.setSpeed(1.5);
  first.settings.set('exclusionThreshold', 60);
  first.sound.setEqSettings({ ...defaultEqSettings(), enabled: true, bands: [3, 0, 0, 0, 0, 0, 0, 0, 0, -2] });
  first.controller.setShuffle(true);
  first.controller.setRepeatMode('all');
  first.queues.onSwitchQueue(3);
  first.queues.onPlayTracks([track('/m/a.mp3'), track('/m/b.mp3')]);
  await flush();
  first.controller.onNext();
  await flush();
  first.controller.seek(42);
  first.controller.pause();
  end(first);
}

beforeEach(() => {
  setHost(createFakeHost());
  data = new Map();
});

afterEach(() => {
  for (const { session, stop } of running.splice(0)) {
    stop();
    session.engine.dispose();
  }
});

describe('continue where you left off', () => {
  it('brings back the settings, shuffle, repeat, the active queue and the paused place', async () => {
    await leaveSomewhere(true);
    const next = start();
    await flush();
    expect(next.settings.getSnapshot()).toMatchObject({
      resumeSession: true,
      volume: 0.4,
      speed: 1.5,
      exclusionThreshold: 60,
      eqSettings: { enabled: true, bands: [3, 0, 0, 0, 0, 0, 0, 0, 0, -2] },
    });
    expect(next.engine.currentVolume).toBe(0.4);
    expect(next.engine.getSpeed()).toBe(1.5);
    expect(next.controller.getSnapshot()).toMatchObject({
      shuffle: true,
      repeatMode: 'all',
      isPlaying: false,
      currentTime: 42,
    });
    expect(next.queues.getSnapshot().activeQueueId).toBe(3);
    // The entry is loaded, paused at its place: Play resumes it there.
    const current = next.controller.getSnapshot().currentTrack!;
    expect(next.queues.activeQueue.tracks[next.queues.activeQueue.currentIndex].id).toBe(current.id);
    expect(audio.media[0].currentTime).toBe(42);
    next.controller.onPlayPause();
    await flush();
    expect(audio.media[0].paused).toBe(false);
    expect(audio.media[0].currentTime).toBe(42);
  });

  it('starts as before when the choice is off: defaults, queue 1 active, nothing loaded', async () => {
    await leaveSomewhere(false);
    const next = start();
    await flush();
    expect(next.settings.getSnapshot()).toMatchObject({ resumeSession: false, volume: 0.8, speed: 1 });
    expect(next.controller.getSnapshot()).toMatchObject({ shuffle: false, repeatMode: 'off', currentTrack: null });
    expect(next.queues.getSnapshot().activeQueueId).toBe(0);
    expect(data.has(RESUME_STATE_KEY)).toBe(false);
  });

  it('drops the place when the current entry is another one than the record names', async () => {
    await leaveSomewhere(true);
    const record = JSON.parse(data.get(RESUME_STATE_KEY)!) as Record<string, unknown>;
    data.set(RESUME_STATE_KEY, JSON.stringify({ ...record, trackId: '/m/elsewhere.mp3' }));
    const next = start();
    await flush();
    expect(next.controller.getSnapshot()).toMatchObject({ isPlaying: false, currentTime: 0 });
    expect(next.controller.getSnapshot().currentTrack).not.toBeNull();
  });

  it.each<[string, unknown, Record<string, unknown>]>([
    ['not an object', [1, 2], {}],
    [
      'fields of the wrong kind or out of range',
      {
        settings: { volume: 7, speed: 'fast', pitch: 2.6, eqSettings: { bands: [1] }, theme: 'light' },
        shuffle: 'yes',
        repeatMode: 'sometimes',
        queueId: 20,
        trackId: 5,
        position: -3,
      },
      {
        settings: { volume: 1, pitch: 3 },
        shuffle: false,
        repeatMode: 'off',
        queueId: 0,
        trackId: null,
        position: 0,
      },
    ],
  ])('reads a stored record that is %s safely', (_, value, expected) => {
    const record = resumeRecordFromJson(value);
    if (Object.keys(expected).length === 0) expect(record).toBeNull();
    else expect(record).toEqual(expected);
  });
});
