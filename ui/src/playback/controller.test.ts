import { describe, expect, it, vi } from 'vitest';
import { Emitter } from '../audio/emitter';
import type { EngineEvents, EngineSource, PlayerId } from '../audio/engine';
import type { Track } from '../domain/track';
import { QueueStore } from '../queues/queueStore';
import {
  GAPLESS_LONGEST_S,
  PREPARE_AHEAD_S,
  PlaybackController,
  stepInGroup,
  type ControllerEngine,
} from './controller';
import { controllerMediaTarget, followMediaActions } from './mediaActions';
import type { RepeatMode } from './repeat';

/** Records what the controller asks of the engine; starts fail for refused sources. */
class FakeEngine extends Emitter<EngineEvents> implements ControllerEngine {
  activeElementIndex: PlayerId = 'A';
  isRadioActive = false;
  streamUrl: string | null = null;
  /** Rejects the stream start in progress, as the player does when it is paused before the stream came. */
  abortStream: (() => void) | null = null;
  /** Lets the stream start in progress succeed, as the player does once the sound flows. */
  releaseStream: (() => void) | null = null;
  /** Stream addresses whose start waits until `abortStream` or `releaseStream`. */
  slow = new Set<string>();
  calls: string[] = [];
  refused = new Set<string>();
  time = 0;
  private label(s: EngineSource) {
    return typeof s === 'string' ? s : 'blob';
  }
  private check(s: EngineSource) {
    if (this.refused.has(this.label(s))) return Promise.reject(new Error(`cannot open ${this.label(s)}`));
    return Promise.resolve();
  }
  async playFile(s: EngineSource) {
    this.calls.push(`playFile ${this.label(s)}`);
    await this.check(s);
  }
  async playFileWithCrossfade(s: EngineSource, seconds: number, curve = 'linear') {
    this.calls.push(`crossfade ${this.label(s)} ${seconds}${curve === 'linear' ? '' : ` ${curve}`}`);
    await this.check(s);
    this.activeElementIndex = this.activeElementIndex === 'A' ? 'B' : 'A';
  }
  async playStream(url: string) {
    this.calls.push(`stream ${url}`);
    this.isRadioActive = true;
    this.streamUrl = url;
    try {
      if (this.slow.has(url))
        await new Promise<void>((resolve, reject) => {
          this.abortStream = () => reject(new Error('AbortError'));
          this.releaseStream = resolve;
        });
      await this.check(url);
    } catch (error) {
      this.streamUrl = null;
      throw error;
    }
  }
  async preload(s: EngineSource) {
    this.calls.push(`preload ${this.label(s)}`);
  }
  play() {
    this.calls.push('play');
  }
  pause() {
    this.calls.push('pause');
    this.abortStream?.();
    this.abortStream = null;
  }
  seek(s: number) {
    this.calls.push(`seek ${s}`);
  }
  async prepareNext(s: EngineSource) {
    this.calls.push(`prepareNext ${this.label(s)}`);
  }
  cancelNext() {
    this.calls.push('cancelNext');
  }
  getCurrentTime() {
    return this.time;
  }
  fire<K extends keyof EngineEvents>(event: K, payload: EngineEvents[K]) {
    this.emit(event, payload);
  }
}

function track(path: string, extra: Partial<Track> = {}): Track {
  return {
    id: path,
    name: path,
    artist: 'X',
    album: 'Y',
    duration: 240,
    size: 1,
    path,
    metadataLoaded: true,
    ...extra,
  };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

function setup(options: { random?: () => number } = {}) {
  const engine = new FakeEngine();
  let crossfade = 3;
  const queues = new QueueStore({ storage: null });
  queues.restoreQueues();
  const stats = { countPlay: vi.fn(), countSkip: vi.fn() };
  const logs: unknown[][] = [];
  let mediaHandler: ((a: unknown) => void) | null = null;
  const extras = { setVolume: vi.fn(), setSpeed: vi.fn(), open: vi.fn() };
  let endStop = false;
  let overlap = false;
  const controller = new PlaybackController({
    engine,
    queues,
    crossfadeSeconds: () => crossfade,
    crossfadeOverlap: () => overlap,
    endOfTrackStopArmed: () => endStop,
    mediaUrl: (p) => `url:${p}`,
    stats,
    random: options.random ?? (() => 0.99),
    now: () => 1234,
    log: (...args) => logs.push(args),
    takeEndOfTrackStop: () => {
      const armed = endStop;
      endStop = false;
      return armed;
    },
  });
  queues.attachPlayer(controller);
  controller.start();
  // The media actions reach the controller as the session wires them.
  followMediaActions(
    (h) => {
      mediaHandler = h;
      return () => (mediaHandler = null);
    },
    { ...controllerMediaTarget(controller), ...extras },
  );
  engine.calls.length = 0;
  /** Plays a list from the start and waits for it to be reported started. */
  const playList = async (tracks: Track[], index = 0) => {
    queues.onPlayTracks(tracks);
    await flush();
    if (index !== 0) {
      queues.onPlayTrackAtIndex(index);
      await flush();
    }
    engine.calls.length = 0;
  };
  return {
    engine,
    queues,
    controller,
    stats,
    logs,
    playList,
    setCrossfade: (seconds: number) => (crossfade = seconds),
    setOverlap: (on: boolean) => (overlap = on),
    media: (a: unknown) => mediaHandler?.(a),
    extras,
    armEndStop: () => (endStop = true),
    state: () => controller.getSnapshot(),
    index: () => queues.activeQueue.currentIndex,
    setRepeat: (mode: RepeatMode) => {
      while (controller.getSnapshot().repeatMode !== mode) controller.onCycleRepeatMode();
    },
  };
}

const [t1, t2, t3] = ['/m/1.mp3', '/m/2.mp3', '/m/3.mp3'].map((p) => track(p));

describe('next and previous', () => {
  it('does nothing on an empty queue, also with repeat all', () => {
    const { controller, setRepeat, engine, stats } = setup();
    setRepeat('all');
    controller.onNext();
    controller.onPrev();
    expect(engine.calls).toEqual([]);
    expect(stats.countSkip).not.toHaveBeenCalled();
  });

  it('counts the natural end of a track started outside an empty queue, and pauses', async () => {
    const { controller, engine, stats, state, queues } = setup();
    await controller.playTrack(t1, true);
    engine.calls.length = 0;
    engine.fire('ended', { player: 'A' });
    expect(stats.countPlay).toHaveBeenCalledWith(t1.path, 1234);
    expect(engine.calls).toEqual(['pause']);
    expect(state()).toMatchObject({ currentTrack: t1, isPlaying: false });
    expect(queues.activeQueue.tracks).toEqual([]);
  });

  it.each([
    ['off', 'pauses on the last entry', null],
    ['all', 'starts the first entry', 0],
    ['folder', 'wraps inside the folder', 0],
  ] as const)('on the last entry with repeat %s %s', async (mode, _label, expectedIndex) => {
    const s = setup();
    await s.playList([t1, t2, t3], 2);
    s.setRepeat(mode);
    s.controller.onNext();
    await flush();
    if (expectedIndex === null) {
      expect(s.engine.calls).toEqual(['pause']);
      expect(s.index()).toBe(2);
      expect(s.state().isPlaying).toBe(false);
    } else {
      expect(s.index()).toBe(expectedIndex);
      expect(s.state().currentTrack?.id).toBe(t1.id);
    }
  });

  it('crossfades on Next while playing and starts at once while paused', async () => {
    const s = setup();
    await s.playList([t1, t2, t3]);
    s.controller.onNext();
    await flush();
    expect(s.engine.calls).toEqual(['crossfade url:/m/2.mp3 3']);
    s.controller.onPlayPause(); // pause
    s.engine.calls.length = 0;
    s.controller.onNext();
    await flush();
    expect(s.engine.calls).toEqual(['playFile url:/m/3.mp3']);
    expect(s.state()).toMatchObject({ isPlaying: true, currentTime: 0 });
  });

  it('changes tracks at once with crossfade 0', async () => {
    const s = setup();
    await s.playList([t1, t2]);
    s.setCrossfade(0);
    s.controller.onNext();
    await flush();
    expect(s.engine.calls).toEqual(['playFile url:/m/2.mp3']);
  });

  it('restarts the current entry from 0 without crossfade on repeat one, by Next and at the end', async () => {
    const s = setup();
    await s.playList([t1, t2], 1);
    s.setRepeat('one');
    s.controller.onNext();
    await flush();
    s.engine.fire('ended', { player: s.engine.activeElementIndex });
    await flush();
    expect(s.engine.calls).toEqual(['playFile url:/m/2.mp3', 'playFile url:/m/2.mp3']);
    expect(s.index()).toBe(1);
  });

  it('restarts the current track itself on repeat one when no queue entry is current', async () => {
    const s = setup();
    await s.playList([t1, t2]);
    s.queues.setCurrentIndex(-1);
    s.setRepeat('one');
    s.controller.onNext();
    await flush();
    expect(s.engine.calls).toEqual(['playFile url:/m/1.mp3']);
  });

  it.each([
    ['off', 0, 0],
    ['all', 0, 2],
    ['off', 2, 1],
  ] as const)('Previous with repeat %s from %i goes to %i, instantly, counting nothing', async (mode, from, to) => {
    const s = setup();
    await s.playList([t1, t2, t3], from);
    s.setRepeat(mode);
    s.engine.time = 100;
    s.controller.onPrev();
    await flush();
    expect(s.index()).toBe(to);
    expect(s.engine.calls).toEqual([`playFile url:${[t1, t2, t3][to].path}`]);
    expect(s.stats.countSkip).not.toHaveBeenCalled();
  });

  it('picks a random entry with shuffle, which may be the current one', async () => {
    let r = 0.5;
    const s = setup({ random: () => r });
    await s.playList([t1, t2, t3, track('/m/4.mp3')]);
    s.controller.onToggleShuffle();
    s.controller.onNext();
    await flush();
    expect(s.index()).toBe(2);
    r = 0.6;
    s.controller.onNext();
    await flush();
    expect(s.index()).toBe(2);
  });

  it('moves only among the current folder with repeat folder, both ways', async () => {
    const list = ['/a/1.mp3', '/b/1.mp3', '/a/2.mp3', '/b/2.mp3', '/a/3.mp3'].map((p) => track(p));
    const s = setup();
    await s.playList(list, 2);
    s.setRepeat('folder');
    const seen: number[] = [];
    for (let k = 0; k < 3; k++) {
      s.controller.onNext();
      await flush();
      seen.push(s.index());
    }
    s.controller.onPrev();
    await flush();
    seen.push(s.index());
    expect(seen).toEqual([4, 0, 2, 0]);
  });

  it.each([
    [[1, 4, 7], 4, 1, 7],
    [[1, 4, 7], 7, 1, 1],
    [[1, 4, 7], 1, -1, 7],
    [[1, 4, 7], 5, -1, 4],
    [[3], 3, 1, 3],
  ])('stepInGroup(%j, from %i, %i) = %i', (group, from, dir, expected) => {
    expect(stepInGroup(group, from, dir as 1 | -1)).toBe(expected);
  });
});

describe('statistics', () => {
  it.each([
    [60, 240, true],
    [210, 240, false],
    [2, 240, false],
    [60, 0, false],
  ])("a user's Next at %i s of a %i s track counts a skip: %s", async (time, duration, skip) => {
    const s = setup();
    await s.playList([track('/m/x.mp3', { duration }), t2]);
    s.engine.time = time;
    s.engine.fire('timeupdate', { player: 'A' });
    s.controller.onNext();
    expect(s.stats.countSkip).toHaveBeenCalledTimes(skip ? 1 : 0);
    expect(s.stats.countPlay).not.toHaveBeenCalled();
  });

  it('counts a play with the time at a natural end, never a skip', async () => {
    const s = setup();
    await s.playList([t1, t2]);
    s.engine.time = 100;
    s.engine.fire('timeupdate', { player: 'A' });
    s.engine.fire('ended', { player: 'A' });
    expect(s.stats.countPlay).toHaveBeenCalledWith('/m/1.mp3', 1234);
    expect(s.stats.countSkip).not.toHaveBeenCalled();
  });

  it('ignores the end of the other track player', async () => {
    const s = setup();
    await s.playList([t1, t2]);
    s.engine.fire('ended', { player: 'B' });
    expect(s.stats.countPlay).not.toHaveBeenCalled();
    expect(s.engine.calls).toEqual([]);
  });

  it('pauses instead of advancing when the end-of-track stop is armed, after counting', async () => {
    const s = setup();
    await s.playList([t1, t2]);
    s.armEndStop();
    s.engine.time = 60;
    s.engine.fire('timeupdate', { player: 'A' });
    s.controller.onNext();
    expect(s.engine.calls).toEqual(['pause']);
    expect(s.state().isPlaying).toBe(false);
    expect(s.stats.countSkip).toHaveBeenCalledTimes(1);
    s.controller.onPlayPause();
    s.controller.onNext(); // disarmed now: advances
    await flush();
    expect(s.index()).toBe(1);
  });
});

describe('failures', () => {
  it('logs a failed start and moves on to the next entry', async () => {
    const s = setup();
    s.engine.refused.add('url:/m/2.mp3');
    await s.playList([t1, t2, t3]);
    s.controller.onNext();
    await flush();
    await flush();
    expect(s.logs.some(([m]) => m === 'Playback error:')).toBe(true);
    expect(s.index()).toBe(2);
    expect(s.state().currentTrack?.id).toBe(t3.id);
  });

  it('fails a track with neither file nor path with the fixed error', async () => {
    const s = setup();
    await s.playList([t1, track('', { id: 'drop-x' }), t3]);
    s.controller.onNext();
    await flush();
    await flush();
    const err = s.logs.find(([m]) => m === 'Playback error:')?.[1] as Error;
    expect(err.message).toBe('No track file content found');
    expect(s.state().currentTrack?.id).toBe(t3.id);
  });

  it.each([
    [3, 3],
    [15, 10],
  ])('stops a chain of failures in a queue of %i after %i attempts, with repeat all', async (n, attempts) => {
    const s = setup();
    const list = Array.from({ length: n }, (_, i) => track(`/bad/${i}.mp3`));
    list.forEach((t) => s.engine.refused.add(`url:${t.path}`));
    s.setRepeat('all');
    s.queues.onPlayTracks(list);
    for (let k = 0; k < 40; k++) await flush();
    const starts = s.engine.calls.filter((c) => c.startsWith('playFile') || c.startsWith('crossfade'));
    expect(starts).toHaveLength(attempts);
    expect(s.engine.calls[s.engine.calls.length - 1]).toBe('pause');
    expect(s.logs.some(([m]) => String(m).startsWith('Playback stopped'))).toBe(true);
    expect(s.state().isPlaying).toBe(false);
  });
});

describe('media actions and the player state', () => {
  it('handles the tray actions exactly like the buttons', async () => {
    const s = setup();
    await s.playList([t1, t2]);
    s.engine.time = 60;
    s.engine.fire('timeupdate', { player: 'A' });
    s.media('next');
    await flush();
    expect(s.engine.calls).toEqual(['crossfade url:/m/2.mp3 3']);
    expect(s.stats.countSkip).toHaveBeenCalledTimes(1);
    s.media('play-pause');
    expect(s.state().isPlaying).toBe(false);
    s.media('prev');
    await flush();
    expect(s.index()).toBe(0);
    s.media('bogus');
  });

  it("carries out the desktop media controls' requests on the transport", async () => {
    const s = setup();
    await s.playList([t1, t2, t3]);
    s.media('pause');
    s.media('pause');
    expect(s.state().isPlaying).toBe(false);
    s.media('play');
    s.media('play');
    expect(s.state().isPlaying).toBe(true);
    // A second play does not start the track again.
    expect(s.engine.calls.filter((c) => c !== 'pause')).toEqual(['play']);
    s.engine.calls.length = 0;

    // Seeking by an offset, held at the start; past the end is the next track.
    s.engine.time = 100;
    s.engine.fire('timeupdate', { player: 'A' });
    s.media({ action: 'seek', offset: 20 });
    s.media({ action: 'seek', offset: -500 });
    expect(s.engine.calls).toEqual(['seek 120', 'seek 0']);
    s.media({ action: 'set-position', position: 30, track: t1.id });
    // Meant for a track that is no longer current, or beyond this one's end: dropped.
    s.media({ action: 'set-position', position: 31, track: t2.id });
    s.media({ action: 'set-position', position: 241, track: t1.id });
    expect(s.engine.calls.slice(2)).toEqual(['seek 30']);
    s.media({ action: 'seek', offset: 300 });
    await flush();
    expect(s.index()).toBe(1);

    s.media({ action: 'shuffle', shuffle: true });
    s.media({ action: 'repeat', repeat: 'folder' });
    expect(s.state()).toMatchObject({ shuffle: true, repeatMode: 'folder' });
    s.media({ action: 'volume', volume: 0.25 });
    s.media({ action: 'speed', speed: 9 });
    s.media({ action: 'open', path: '/m/new.mp3' });
    expect(s.extras.setVolume).toHaveBeenCalledWith(0.25);
    expect(s.extras.setSpeed).toHaveBeenCalledWith(2.5);
    expect(s.extras.open).toHaveBeenCalledWith('/m/new.mp3');
  });

  it('stops at the start of the current track and plays it from there', async () => {
    const s = setup();
    await s.playList([t1, t2]);
    s.controller.onNext();
    await flush();
    s.engine.time = 50;
    s.engine.fire('timeupdate', { player: 'A' });
    s.engine.calls.length = 0;
    s.media('stop');
    expect(s.engine.calls).toEqual(['pause', 'seek 0']);
    expect(s.state()).toMatchObject({ currentTrack: t2, isPlaying: false, currentTime: 0, stopped: true });
    s.media('play');
    expect(s.engine.calls.slice(2)).toEqual(['play']);
    expect(s.state()).toMatchObject({ currentTrack: t2, isPlaying: true, stopped: false });
    // Another track current ends the stop too.
    s.media('stop');
    s.media('prev');
    await flush();
    expect(s.state()).toMatchObject({ currentTrack: t1, stopped: false });
  });

  it("plays the queue's entry when nothing is current, and nothing from an empty queue", async () => {
    const s = setup();
    s.queues.loadLibraryIntoQueue([t1, t2, t3]);
    // The queue store's stop (as after clearing) leaves no current track.
    s.controller.stop();
    expect(s.state().currentTrack).toBeNull();
    s.media('play');
    await flush();
    expect(s.state()).toMatchObject({ currentTrack: t1, isPlaying: true });
    s.queues.onClearQueue();
    s.engine.calls.length = 0;
    s.media('play');
    s.media('stop');
    s.media({ action: 'seek', offset: 5 });
    await flush();
    expect(s.engine.calls).toEqual([]);
  });

  it('does not seek a live stream', async () => {
    const s = setup();
    await s.controller.playStation(track('http://radio.example/stream', { duration: 0 }));
    s.engine.calls.length = 0;
    s.media({ action: 'seek', offset: 10 });
    s.media({ action: 'set-position', position: 3, track: 'http://radio.example/stream' });
    expect(s.engine.calls).toEqual([]);
  });

  it('does nothing on play/pause without a current track', () => {
    const s = setup();
    s.controller.onPlayPause();
    expect(s.engine.calls).toEqual([]);
  });

  it('cycles repeat off → one → all → folder → off', () => {
    const s = setup();
    const seen = [];
    for (let k = 0; k < 4; k++) {
      s.controller.onCycleRepeatMode();
      seen.push(s.state().repeatMode);
    }
    expect(seen).toEqual(['one', 'all', 'folder', 'off']);
  });

  it('fills an unknown duration into the current track and the active queue', async () => {
    const s = setup();
    await s.playList([track('/m/u.mp3', { duration: 0 }), t2]);
    s.engine.fire('loadedmetadata', { player: 'A', current: true, duration: 187.3 });
    expect(s.state().currentTrack?.duration).toBe(187.3);
    expect(s.queues.activeQueue.tracks[0].duration).toBe(187.3);
    s.engine.fire('loadedmetadata', { player: 'A', current: true, duration: 99 });
    expect(s.state().currentTrack?.duration).toBe(187.3);
  });

  it('fills the duration learned while a crossfade start is still pending', async () => {
    const s = setup();
    await s.playList([t1, track('/m/u.mp3', { duration: 0 })]);
    s.controller.onNext();
    // The incoming player (B) reports before the start is confirmed.
    s.engine.fire('loadedmetadata', { player: 'B', current: false, duration: 55 });
    await flush();
    expect(s.state().currentTrack).toMatchObject({ id: '/m/u.mp3', duration: 55 });
    expect(s.queues.activeQueue.tracks[1].duration).toBe(55);
  });

  it('reads tags on demand before playing and plays unenriched when that fails', async () => {
    const engine = new FakeEngine();
    const queues = new QueueStore();
    const logs: unknown[][] = [];
    let fail = false;
    const controller = new PlaybackController({
      engine,
      queues,
      crossfadeSeconds: () => 3,
      mediaUrl: (p) => p,
      log: (...a) => logs.push(a),
      loadMetadata: async (t) => {
        if (fail) throw 'bad tag';
        return { ...t, name: 'Tagged', metadataLoaded: true };
      },
    });
    queues.attachPlayer(controller);
    await controller.playTrack(track('/m/n.mp3', { metadataLoaded: false }), true);
    expect(controller.getSnapshot().currentTrack?.name).toBe('Tagged');
    fail = true;
    await controller.playTrack(track('/m/o.mp3', { metadataLoaded: false }), true);
    expect(controller.getSnapshot().currentTrack?.name).toBe('/m/o.mp3');
    expect(logs).toContainEqual(['Failed to parse metadata on demand:', 'bad tag']);
  });

  it('seeks the engine and shows the position at once', () => {
    const s = setup();
    s.controller.seek(42);
    expect(s.engine.calls).toEqual(['seek 42']);
    expect(s.state().currentTime).toBe(42);
  });
});

describe('track updates', () => {
  it('patches the current track only when its id matches', async () => {
    const engine = new FakeEngine();
    const controller = new PlaybackController({
      engine,
      queues: new QueueStore(),
      crossfadeSeconds: () => 3,
      mediaUrl: String,
    });
    await controller.playTrack(track('/m/p.mp3'), true);
    controller.patchCurrentTrack('/m/other.mp3', { name: 'Other' });
    expect(controller.getSnapshot().currentTrack?.name).toBe('/m/p.mp3');
    controller.patchCurrentTrack('/m/p.mp3', { name: 'Tagged', artist: 'Someone' });
    expect(controller.getSnapshot().currentTrack).toMatchObject({
      name: 'Tagged',
      artist: 'Someone',
      path: '/m/p.mp3',
    });
  });
});

describe('stations', () => {
  const station = track('https://radio.test/live', {
    name: 'תחנה',
    artist: 'שידור חי',
    album: '102.5 FM',
    duration: Infinity,
    size: 0,
  });

  it('makes the station current and playing at once, outside the queue, and Next goes on in the queue', async () => {
    const t = setup();
    await t.playList([t1, t2, t3], 1);
    const starting = t.controller.playStation(station);
    // Current and playing before the stream has answered.
    expect(t.state()).toMatchObject({ currentTrack: station, isPlaying: true, currentTime: 0 });
    expect(await starting).toBe('started');
    expect(t.engine.calls).toEqual(['pause', 'stream https://radio.test/live']);
    expect(t.index()).toBe(1);
    expect(t.queues.activeQueue.tracks).toEqual([t1, t2, t3]);

    t.controller.onNext();
    await flush();
    expect(t.state().currentTrack).toBe(t3);
    // Leaving a live stream counts neither a play nor a skip for it.
    expect(t.stats.countPlay).not.toHaveBeenCalled();
    expect(t.stats.countSkip).not.toHaveBeenCalled();
  });

  it('is connecting until the stream sounds; a pause, a failure or another track ends that', async () => {
    const t = setup();
    t.engine.slow.add(station.path);
    const starting = t.controller.playStation(station);
    expect(t.state()).toMatchObject({ currentTrack: station, isPlaying: true, connecting: true });
    t.engine.releaseStream?.();
    expect(await starting).toBe('started');
    expect(t.state()).toMatchObject({ isPlaying: true, connecting: false });

    const cases: [string, () => Promise<unknown>, Record<string, unknown>][] = [
      ['paused', async () => t.controller.onPlayPause(), { isPlaying: false, connecting: false }],
      ['failed', async () => t.engine.abortStream?.(), { isPlaying: false, connecting: false }],
      ['overtaken by a track', () => t.playList([t1]), { currentTrack: t1, isPlaying: true, connecting: false }],
    ];
    for (const [what, end, after] of cases) {
      const next = t.controller.playStation(station);
      expect(t.state().connecting, what).toBe(true);
      await end();
      t.engine.abortStream?.();
      await next;
      expect(t.state(), what).toMatchObject(after);
    }
  });

  it('logs a stream that cannot start and leaves its track current, paused', async () => {
    const t = setup();
    t.engine.refused.add(station.path);
    expect(await t.controller.playStation(station)).toBe('failed');
    expect(t.state()).toMatchObject({ currentTrack: station, isPlaying: false });
    expect(t.logs).toEqual([['Radio play error:', new Error(`cannot open ${station.path}`)]]);
  });

  it('treats a pause before the stream came as a stop, not a failure, and Play joins the station anew', async () => {
    const t = setup();
    t.engine.slow.add(station.path);
    const starting = t.controller.playStation(station);
    t.controller.onPlayPause();
    expect(await starting).toBe('cancelled');
    expect(t.logs).toEqual([]);
    expect(t.state()).toMatchObject({ currentTrack: station, isPlaying: false });

    t.engine.slow.clear();
    t.engine.calls.length = 0;
    t.controller.onPlayPause();
    await flush();
    expect(t.engine.calls).toEqual(['pause', `stream ${station.path}`]);
    expect(t.state().isPlaying).toBe(true);
    // While the stream is held, pause and play resume the same player.
    t.controller.onPlayPause();
    t.controller.onPlayPause();
    expect(t.engine.calls.slice(-2)).toEqual(['pause', 'play']);
  });

  it('drops the answer of a station that another start overtook', async () => {
    const t = setup();
    t.engine.slow.add(station.path);
    const first = t.controller.playStation(station);
    await t.playList([t1]);
    t.engine.abortStream?.();
    expect(await first).toBe('superseded');
    expect(t.state()).toMatchObject({ currentTrack: t1, isPlaying: true });
    expect(t.logs).toEqual([]);
  });

  it('pauses when the playing station is lost, and only for that station', async () => {
    const t = setup();
    await t.controller.playStation(station);
    t.engine.fire('radiofailure', { url: 'https://radio.test/other', reason: 'error' });
    expect(t.state().isPlaying).toBe(true);
    t.engine.fire('radiofailure', { url: station.path, reason: 'stalled' });
    expect(t.state()).toMatchObject({ currentTrack: station, isPlaying: false });
  });
});

describe('stream entries of a queue', () => {
  // As a playlist's stream line becomes a queue entry: its address as id and path, no length.
  const entry = track('http://radio.test/stream.mp3', { name: 'Live', duration: 0, size: 0 });

  it('plays on the radio player, never as a file, and Next goes on in the queue', async () => {
    const t = setup();
    await t.playList([t1, entry, t3]);
    t.controller.onNext();
    await flush();
    expect(t.engine.calls).toEqual(['pause', `stream ${entry.path}`]);
    expect(t.state()).toMatchObject({ currentTrack: entry, isPlaying: true });

    t.controller.onNext();
    await flush();
    expect(t.state().currentTrack).toBe(t3);
    expect(t.engine.calls.some((c) => c.includes(`url:${entry.path}`))).toBe(false);
    expect(t.stats.countPlay).not.toHaveBeenCalled();
    expect(t.stats.countSkip).not.toHaveBeenCalled();
  });

  it('passes over an entry whose stream cannot start, as over a file that cannot', async () => {
    const t = setup();
    t.engine.refused.add(entry.path);
    await t.playList([t1, entry, t3]);
    t.controller.onNext();
    for (let k = 0; k < 4; k++) await flush();
    expect(t.logs.map(([m]) => m)).toEqual(['Radio play error:']);
    expect(t.state()).toMatchObject({ currentTrack: t3, isPlaying: true });
    expect(t.index()).toBe(2);
  });

  it('loads nothing for an entry made current while paused; Play joins its stream', async () => {
    const t = setup();
    t.controller.loadTrack(entry);
    expect(t.engine.calls).toEqual(['pause']);
    t.controller.onPlayPause();
    await flush();
    expect(t.engine.calls).toEqual(['pause', 'pause', `stream ${entry.path}`]);
    expect(t.state()).toMatchObject({ currentTrack: entry, isPlaying: true });
  });

  it.each([
    ['ended', t3, true],
    ['stalled', entry, false],
  ] as const)('after a loss by "%s" the current track is as expected', async (reason, current, playing) => {
    const t = setup();
    await t.playList([t1, entry, t3], 1);
    t.engine.fire('radiofailure', { url: entry.path, reason });
    await flush();
    expect(t.state()).toMatchObject({ currentTrack: current, isPlaying: playing });
    expect(t.stats.countPlay).not.toHaveBeenCalled();
  });
});

describe('joins without a gap (crossfade off)', () => {
  /** Plays [t1, t2, t3] from `index` without a crossfade and moves the current track near its end. */
  async function nearEnd(options: { index?: number; repeat?: RepeatMode; random?: () => number } = {}) {
    const s = setup({ random: options.random });
    s.setCrossfade(0);
    await s.playList([t1, t2, t3], options.index ?? 0);
    if (options.repeat) s.setRepeat(options.repeat);
    s.engine.time = t1.duration - PREPARE_AHEAD_S + 1;
    s.engine.fire('timeupdate', { player: 'A' });
    return s;
  }

  it('starts tracks for decoding only while no crossfade is set', async () => {
    const s = setup();
    await s.controller.playTrack(t1, true);
    s.setCrossfade(0);
    await s.controller.playTrack(t2, true);
    expect(s.engine.calls).toEqual(['playFile url:/m/1.mp3', 'playFile url:/m/2.mp3']);
    const options = vi.spyOn(s.engine, 'playFile');
    await s.controller.playTrack(t3, true);
    expect(options).toHaveBeenCalledWith('url:/m/3.mp3', { gapless: true });
  });

  it('a track too long to hold in memory plays from its player and is never named', async () => {
    const s = setup();
    s.setCrossfade(0);
    const options = vi.spyOn(s.engine, 'playFile');
    const long = { ...t1, duration: GAPLESS_LONGEST_S + 1 };
    const unknown = { ...t2, duration: 0 };
    await s.controller.playTrack(long, true);
    await s.controller.playTrack(unknown, true);
    expect(options.mock.calls).toEqual([
      ['url:/m/1.mp3', { gapless: false }],
      ['url:/m/2.mp3', { gapless: true }],
    ]);
    await s.playList([t1, long]);
    s.engine.time = t1.duration - PREPARE_AHEAD_S + 1;
    s.engine.fire('timeupdate', { player: 'A' });
    expect(s.engine.calls.filter((c) => c.startsWith('prepareNext'))).toEqual([]);
  });

  it.each<[string, { index?: number; repeat?: RepeatMode }, string | null]>([
    ['the next entry', {}, 'url:/m/2.mp3'],
    ['the same entry on repeat one', { repeat: 'one' }, 'url:/m/1.mp3'],
    ['the first entry after the last on repeat all', { index: 2, repeat: 'all' }, 'url:/m/1.mp3'],
    ['nothing after the last with repeat off', { index: 2, repeat: 'off' }, null],
  ])('names %s to the engine once the track nears its end', async (_case, options, expected) => {
    const s = await nearEnd(options);
    const named = s.engine.calls.filter((c) => c.startsWith('prepareNext'));
    expect(named).toEqual(expected ? [`prepareNext ${expected}`] : []);
    // Later position reports name it no second time.
    s.engine.fire('timeupdate', { player: 'A' });
    expect(s.engine.calls.filter((c) => c.startsWith('prepareNext'))).toEqual(named);
  });

  it('names nothing while the track is far from its end, or with a crossfade', async () => {
    const s = setup();
    s.setCrossfade(0);
    await s.playList([t1, t2]);
    s.engine.time = 10;
    s.engine.fire('timeupdate', { player: 'A' });
    s.setCrossfade(3);
    s.engine.time = t1.duration - 1;
    s.engine.fire('timeupdate', { player: 'A' });
    expect(s.engine.calls).toEqual([]);
  });

  it('on the join, counts the play and advances without starting anything anew', async () => {
    const s = await nearEnd();
    s.engine.calls.length = 0;
    s.engine.activeElementIndex = 'B';
    s.engine.fire('joined', { player: 'B', duration: 240 });
    expect(s.stats.countPlay).toHaveBeenCalledWith(t1.path, 1234);
    expect(s.index()).toBe(1);
    expect(s.state()).toMatchObject({ currentTrack: t2, isPlaying: true, currentTime: 0 });
    expect(s.engine.calls).toEqual([]);
    // Its own end is the next track's natural end, as usual.
    s.engine.fire('ended', { player: 'B' });
    await flush();
    expect(s.index()).toBe(2);
  });

  it('on repeat one the join restarts the entry in place', async () => {
    const s = await nearEnd({ repeat: 'one' });
    s.engine.calls.length = 0;
    s.engine.fire('joined', { player: 'B', duration: 240 });
    expect(s.index()).toBe(0);
    expect(s.state()).toMatchObject({ currentTrack: t1, isPlaying: true, currentTime: 0 });
    expect(s.engine.calls).toEqual([]);
  });

  it('names the track anew when a mode changes what follows; the join then follows the new choice', async () => {
    const s = await nearEnd();
    s.engine.calls.length = 0;
    s.setRepeat('one');
    s.engine.fire('timeupdate', { player: 'A' });
    expect(s.engine.calls).toEqual(['cancelNext', 'prepareNext url:/m/1.mp3']);
  });

  it('with shuffle, the track named is the one the advance takes (one draw for both)', async () => {
    const draws = [0.5, 0.1, 0.9];
    const s = setup({ random: () => draws.shift() ?? 0 });
    s.setCrossfade(0);
    await s.playList([t1, t2, t3]);
    s.controller.onToggleShuffle();
    s.engine.time = t1.duration - 1;
    s.engine.fire('timeupdate', { player: 'A' });
    expect(s.engine.calls.filter((c) => c.startsWith('prepareNext'))).toEqual(['prepareNext url:/m/2.mp3']);
    s.engine.fire('joined', { player: 'B', duration: 240 });
    expect(s.index()).toBe(1);
  });

  it('the stop at the end of the track pauses on the join and keeps the finished track current', async () => {
    const s = await nearEnd();
    s.armEndStop();
    s.engine.calls.length = 0;
    s.engine.fire('joined', { player: 'B', duration: 240 });
    expect(s.stats.countPlay).toHaveBeenCalledWith(t1.path, 1234);
    expect(s.index()).toBe(0);
    expect(s.state()).toMatchObject({ currentTrack: t1, isPlaying: false });
    expect(s.engine.calls).toEqual(['pause', 'preload url:/m/1.mp3']);
  });
});

describe('a crossfade that overlaps the ends', () => {
  /** Plays a list with the overlap on (crossfade 3 s) and reports the position `left` seconds before the end. */
  async function at(left: number, tracks = [t1, t2, t3], index = 0) {
    const s = setup();
    s.setOverlap(true);
    await s.playList(tracks, index);
    s.engine.time = tracks[index].duration - left;
    s.engine.fire('timeupdate', { player: 'A' });
    await flush();
    return s;
  }

  it('starts the next track when the crossfade’s length is left, crossing over exactly what is left', async () => {
    const early = await at(3.5);
    expect(early.engine.calls).toEqual([]);
    const s = await at(2.75);
    expect(s.engine.calls).toEqual(['crossfade url:/m/2.mp3 2.75 equal-power']);
    expect(s.stats.countPlay).toHaveBeenCalledWith(t1.path, 1234);
    expect(s.stats.countSkip).not.toHaveBeenCalled();
    expect(s.index()).toBe(1);
    // The old player's own end comes later and changes nothing.
    s.engine.fire('ended', { player: 'A' });
    await flush();
    expect(s.index()).toBe(1);
  });

  it.each([
    ['a short current track: at most half of it', [track('/m/s.mp3', { duration: 4 }), t2], 2.5, 1.875],
    ['a short next track: at most half of that', [t1, track('/m/s.mp3', { duration: 3 })], 2, 1.375],
  ])('shortens the overlap for %s', async (_case, tracks, before, due) => {
    const waiting = await at(before, tracks);
    expect(waiting.engine.calls).toEqual([]);
    const s = await at(due, tracks);
    expect(s.engine.calls).toEqual([`crossfade ${`url:${tracks[1].path}`} ${due} equal-power`]);
  });

  it('between two position reports, starts at the moment itself', async () => {
    const s = setup();
    s.setOverlap(true);
    await s.playList([t1, t2]);
    vi.useFakeTimers();
    try {
      s.engine.time = 236.5;
      s.engine.fire('timeupdate', { player: 'A' });
      expect(s.engine.calls).toEqual([]);
      s.engine.time = 237;
      await vi.advanceTimersByTimeAsync(499);
      expect(s.engine.calls).toEqual([]);
      await vi.advanceTimersByTimeAsync(1);
      expect(s.engine.calls).toEqual(['crossfade url:/m/2.mp3 3 equal-power']);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a skip crosses over what is left of the current track, at most the set length', async () => {
    // Before a 2 s track the overlap is 1 s, so 2 s before the end nothing has started yet.
    const s = await at(60, [t1, t2, track('/m/s.mp3', { duration: 2 })]);
    s.controller.onNext();
    await flush();
    s.engine.time = 238;
    s.engine.fire('timeupdate', { player: 'B' });
    s.controller.onNext();
    await flush();
    expect(s.engine.calls).toEqual(['crossfade url:/m/2.mp3 3 equal-power', 'crossfade url:/m/s.mp3 2 equal-power']);
  });

  it.each<[string, (s: ReturnType<typeof setup>) => void]>([
    ['at the end of the queue', (s) => s.setRepeat('off')],
    ['on repeat one', (s) => s.setRepeat('one')],
    ['with the stop at the end of the track armed', (s) => s.armEndStop()],
    ['with the overlap off (the described fade-in after the end)', (s) => s.setOverlap(false)],
  ])('starts nothing early %s', async (_case, arrange) => {
    const s = setup();
    s.setOverlap(true);
    await s.playList([t1, t2], 1);
    arrange(s);
    s.engine.time = t2.duration - 1;
    s.engine.fire('timeupdate', { player: 'A' });
    await flush();
    expect(s.engine.calls).toEqual([]);
  });
});
