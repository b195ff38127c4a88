// The playback controller: decides what plays and when, from the active
// queue, and drives the audio engine. It holds the transport state only
// (current track, playing flag, position, shuffle, repeat); the sound
// settings live in the settings store, which hands them to the engine itself.
// Plain TypeScript: views read it through useSyncExternalStore
// (getSnapshot/subscribe).
import type { EngineEvents, EngineSource, FadeCurve, PlayerId, PlayOptions } from '../audio/engine';
import { isLiveStream, withPatch, type Track } from '../domain/track';
import { SnapshotStore } from '../kit/snapshotStore';
import { entryAt, type PlayerView, type Queue } from '../queues/queueOps';
import type { QueuePlayer } from '../queues/queueStore';
import { nextRepeatMode, type RepeatMode } from './repeat';

/** A chain of failing tracks stops after this many at most. */
export const MAX_FAILURE_CHAIN = 10;
export const NO_TRACK_CONTENT = 'No track file content found';
/**
 * Without a crossfade, the track that follows is named to the engine this
 * many seconds before the current one ends, so it is decoded in time to join
 * on the sample (a long lossless file takes a few seconds on a slow machine).
 */
export const PREPARE_AHEAD_S = 30;

/**
 * The longest track that plays from memory for a gapless join. A decoded
 * track takes about 23 MB a minute (stereo at 48 kHz), and the current and the
 * next one are held together; a track known to be longer plays from its
 * player as with a crossfade, so a long mix never holds a gigabyte. A track
 * whose length is not known yet (a file just added) is decoded: the library's
 * tracks have their lengths from the scan.
 */
export const GAPLESS_LONGEST_S = 10 * 60;

function fitsInMemory(track: Track): boolean {
  return !(track.duration > GAPLESS_LONGEST_S);
}
/**
 * An overlap shorter than this is not started early: the current track is
 * as good as over, and its end starts the next one.
 */
export const MIN_OVERLAP_S = 0.1;

/**
 * How a station's start ended: it plays; it failed (logged, paused); the user
 * stopped it before it started; or something else started meanwhile.
 */
export type StationStart = 'started' | 'failed' | 'cancelled' | 'superseded';

export interface PlayerState {
  readonly currentTrack: Track | null;
  readonly isPlaying: boolean;
  readonly currentTime: number;
  readonly shuffle: boolean;
  readonly repeatMode: RepeatMode;
  /**
   * Stopped by the desktop's media controls: the current track stays, at its
   * start, until something plays or another track becomes current.
   */
  readonly stopped?: boolean;
  /**
   * A station is being joined: it is current and meant to play, but its
   * stream's sound does not flow yet. Cleared once it flows, and by anything
   * that pauses or makes another track current.
   */
  readonly connecting?: boolean;
}

/** The part of the audio engine the controller drives. */
export interface ControllerEngine {
  readonly activeElementIndex: PlayerId;
  readonly isRadioActive: boolean;
  /** The stream the radio player holds, or null once it was dropped or lost. */
  readonly streamUrl: string | null;
  playFile(source: EngineSource, options?: PlayOptions): Promise<void>;
  /** Names the track that follows the current one, for a join without a gap. */
  prepareNext?(source: EngineSource): Promise<void>;
  /** Forgets the track named by prepareNext. */
  cancelNext?(): void;
  playFileWithCrossfade(source: EngineSource, seconds: number, curve?: FadeCurve): Promise<void>;
  playStream(url: string): Promise<void>;
  preload(source: EngineSource): Promise<void>;
  play(): void;
  pause(): void;
  seek(seconds: number): void;
  getCurrentTime(): number;
  on<K extends keyof EngineEvents>(event: K, listener: (payload: EngineEvents[K]) => void): () => void;
}

/** The part of the queue store the controller reads and moves. */
export interface ControllerQueues {
  readonly activeQueue: Queue;
  setCurrentIndex(index: number): void;
  fillTrackDuration(trackId: string, seconds: number): void;
}

export interface ControllerDeps {
  engine: ControllerEngine;
  queues: ControllerQueues;
  /** The crossfade length in seconds that Next uses while playing (0: none). */
  crossfadeSeconds(): number;
  /**
   * Whether the crossfade overlaps the ends: the next track starts that long
   * before the current one ends and the two cross with equal-power curves.
   */
  crossfadeOverlap?(): boolean;
  /** Whether the sleep timer's stop at the end of the current track is armed (asked without disarming it). */
  endOfTrackStopArmed?(): boolean;
  /** The address the players open for a file path. */
  mediaUrl(path: string): string;
  /** Reads a not-yet-enriched track's tags before it plays; resolves with the enriched track. */
  loadMetadata?(track: Track): Promise<Track>;
  stats?: { countPlay(path: string, now?: number): void; countSkip(path: string): void };
  /**
   * The sleep timer's stop at the end of the current track: when armed, it is
   * disarmed (its countdown cancelled too) and true is returned.
   */
  takeEndOfTrackStop?(): boolean;
  random?: () => number;
  now?: () => number;
  log?: (message: string, detail?: unknown) => void;
}

/**
 * What follows the current track by the repeat and shuffle rules: a queue
 * entry and its index, or a restart of the current entry (repeat "one",
 * index null).
 */
interface Following {
  readonly index: number | null;
  readonly entry: Track;
  readonly restart: boolean;
}

/** The folder part of a path (up to the last separator). */
export function folderOf(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut < 0 ? '' : path.slice(0, cut);
}

export function initialPlayerState(): PlayerState {
  return { currentTrack: null, isPlaying: false, currentTime: 0, shuffle: false, repeatMode: 'off' };
}

export class PlaybackController extends SnapshotStore<PlayerState> implements QueuePlayer {
  private readonly detach: (() => void)[] = [];
  private started = false;
  /** Increases with every start request; an answer for an older one is dropped. */
  private playToken = 0;
  /** Consecutive tracks that failed to start. */
  private failures = 0;
  /** The track whose medium the engine was last given, and on which player. */
  private loaded: { track: Track; player: PlayerId } | null = null;
  /**
   * The track named to the engine to follow the current one (for the start
   * request `token`), with the random draw it was picked by, which the
   * advance then uses too.
   */
  private prepared: { token: number; following: Following; draw: number | undefined } | null = null;
  /** The start request whose track's end already began overlapping the next one. */
  private overlapFor = -1;
  /** The crossfade the next start takes instead of the set one (an overlap's length). */
  private nextFade: number | null = null;
  /** Wakes the overlap at its moment, which falls between two position reports. */
  private overlapTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly deps: ControllerDeps) {
    super(initialPlayerState());
  }

  // ---- reading ------------------------------------------------------------------

  private get state(): PlayerState {
    return this.getSnapshot();
  }

  view(): PlayerView {
    return { isPlaying: this.state.isPlaying, currentTrack: this.state.currentTrack, shuffle: this.state.shuffle };
  }

  private set(patch: Partial<PlayerState>): void {
    const next = { ...this.state, ...patch };
    const trackChanged = next.currentTrack?.id !== this.state.currentTrack?.id;
    if (next.stopped && (next.isPlaying || trackChanged)) next.stopped = false;
    if (next.connecting && !('connecting' in patch) && (!next.isPlaying || trackChanged)) next.connecting = false;
    this.setSnapshot(next);
  }

  private log(message: string, detail?: unknown): void {
    (this.deps.log ?? ((m: string, d?: unknown) => console.error(m, d)))(message, detail);
  }

  // ---- start-up -----------------------------------------------------------------------

  /**
   * Subscribes to the engine's players. Runs once; the returned function
   * undoes the subscriptions.
   */
  start(): () => void {
    if (this.started) return () => this.dispose();
    this.started = true;
    const { engine } = this.deps;

    this.detach.push(
      engine.on('ended', ({ player }) => {
        // Only the current track player's end counts; the other one is fading out or idle.
        if (!engine.isRadioActive && player === engine.activeElementIndex && this.state.currentTrack) {
          this.onNext(true);
        }
      }),
      engine.on('timeupdate', () => {
        const t = engine.getCurrentTime();
        if (t !== this.state.currentTime) this.set({ currentTime: t });
        this.prepareFollowing();
        this.overlapIfDue();
      }),
      engine.on('joined', ({ player, duration }) => this.onJoined(player, duration)),
      engine.on('loadedmetadata', ({ player, duration }) => this.fillDuration(player, duration)),
      // A station that fails or stalls after it started leaves its track
      // current, paused. A queue's stream entry that comes to its end (an
      // address of a whole file, not a broadcast) is followed by the next
      // entry, as a file's end is.
      engine.on('radiofailure', ({ url, reason }) => {
        const current = this.state.currentTrack;
        if (!current || !isLiveStream(current) || current.path !== url || !this.state.isPlaying) return;
        const queue = this.deps.queues.activeQueue;
        if (reason === 'ended' && entryAt(queue, queue.currentIndex)?.path === url) this.next(true, false);
        else this.set({ isPlaying: false });
      }),
    );
    return () => this.dispose();
  }

  dispose(): void {
    this.clearOverlapTimer();
    for (const off of this.detach.splice(0)) off();
    this.started = false;
  }

  // ---- playing ---------------------------------------------------------------------------

  private sourceOf(track: Track): EngineSource {
    if (track.file) return track.file;
    if (track.path) return this.deps.mediaUrl(track.path);
    throw new Error(NO_TRACK_CONTENT);
  }

  /**
   * Loads and starts a track now. Only `onNext` passes instant = false; then,
   * while something plays and a crossfade length is set, the new track fades in.
   */
  playTrack = async (track: Track, instant = false): Promise<void> => {
    if (isLiveStream(track)) {
      // A stream line of a playlist plays as a station does, on the radio
      // player; one that cannot start is passed over like a file that cannot.
      const outcome = await this.playStation(track);
      if (outcome === 'failed') this.failed();
      else if (outcome === 'started') this.failures = 0;
      return;
    }
    const token = ++this.playToken;
    const fadeOverride = this.nextFade;
    this.nextFade = null;
    try {
      const source = this.sourceOf(track);
      let playing = track;
      if (track.metadataLoaded !== true && this.deps.loadMetadata) {
        try {
          playing = await this.deps.loadMetadata(track);
        } catch (error) {
          this.log('Failed to parse metadata on demand:', error);
        }
        if (token !== this.playToken) return;
      }
      const { engine } = this.deps;
      const crossfade = this.deps.crossfadeSeconds();
      const overlap = crossfade > 0 && this.deps.crossfadeOverlap?.() === true;
      // Overlapping, a skip crosses over what is left of the current track at most.
      const length = fadeOverride ?? (overlap ? Math.min(crossfade, this.remaining() ?? crossfade) : crossfade);
      const fade = !instant && this.state.isPlaying && this.state.currentTrack !== null && length > 0;
      const player = fade ? (engine.activeElementIndex === 'A' ? 'B' : 'A') : engine.activeElementIndex;
      this.loaded = { track: playing, player };
      if (fade) await engine.playFileWithCrossfade(source, length, overlap ? 'equal-power' : 'linear');
      else await engine.playFile(source, { gapless: crossfade <= 0 && fitsInMemory(playing) });
      if (token !== this.playToken) return;
      this.failures = 0;
      // The length may have been learned while the start was pending.
      const known = this.loaded?.track.id === playing.id ? this.loaded.track : playing;
      this.set({ isPlaying: true, currentTrack: known, currentTime: 0 });
      this.prepareFollowing();
    } catch (error) {
      if (token !== this.playToken) return;
      this.log('Playback error:', error);
      this.failed();
    }
  };

  /** Advances past a track that could not start, unless the whole queue keeps failing. */
  private failed(): void {
    this.failures += 1;
    const n = this.deps.queues.activeQueue.tracks.length;
    const limit = Math.max(1, Math.min(n, MAX_FAILURE_CHAIN));
    if (this.failures >= limit) {
      this.log(`Playback stopped: ${this.failures} tracks in a row could not be played.`);
      this.failures = 0;
      this.pause();
      return;
    }
    // The failed start counted nothing, so the advance counts no statistics either.
    this.next(false, false);
  }

  /** Pauses the engine; the current track stays. */
  pause = (): void => {
    this.deps.engine.pause();
    if (this.state.isPlaying) this.set({ isPlaying: false });
  };

  /** Pauses and clears the current track (the queue store's stop). */
  stop = (): void => {
    this.playToken += 1;
    this.deps.engine.pause();
    this.set({ isPlaying: false, currentTrack: null, currentTime: 0 });
  };

  /**
   * The media controls' Stop: pauses and goes back to the start of the
   * current track, which stays current (so Play starts it again); the
   * player reports itself stopped until then.
   */
  stopAtStart = (): void => {
    if (!this.state.currentTrack) return;
    this.playToken += 1;
    this.deps.engine.pause();
    this.deps.engine.seek(0);
    this.set({ isPlaying: false, currentTime: 0, stopped: true });
  };

  /** Makes a track current and loads it at `position` (seconds, 0 by default) without playing, so play starts it there. */
  loadTrack = (track: Track, position = 0): void => {
    this.playToken += 1;
    const { engine } = this.deps;
    engine.pause();
    this.set({ isPlaying: false, currentTrack: track, currentTime: position });
    // A live stream cannot wait loaded: play joins it then (see onPlayPause).
    if (isLiveStream(track)) {
      this.loaded = null;
      return;
    }
    try {
      const source = this.sourceOf(track);
      this.loaded = { track, player: engine.activeElementIndex };
      void engine.preload(source).catch((error: unknown) => this.log('Playback error:', error));
      // A player without its metadata yet takes the time as where it starts.
      if (position > 0) engine.seek(position);
    } catch (error) {
      this.log('Playback error:', error);
    }
  };

  /**
   * Plays a live stream on the radio player: a station, outside every queue,
   * or a queue's stream entry (through playTrack). The track becomes current
   * and playing at once, connecting until the stream's sound flows (the
   * engine's start resolves then). A stream that cannot start is logged and
   * leaves the track current, paused.
   */
  playStation = async (station: Track): Promise<StationStart> => {
    const token = ++this.playToken;
    const { engine } = this.deps;
    engine.pause();
    this.loaded = null;
    this.set({ currentTrack: station, isPlaying: true, currentTime: 0, connecting: true });
    try {
      await engine.playStream(station.path);
      if (token !== this.playToken) return 'superseded';
      if (this.state.connecting) this.set({ connecting: false });
      return 'started';
    } catch (error) {
      if (token !== this.playToken) return 'superseded';
      // Paused before the stream came: the player gave the start up, nothing failed.
      if (!this.state.isPlaying) return 'cancelled';
      this.log('Radio play error:', error);
      this.set({ isPlaying: false });
      return 'failed';
    }
  };

  // ---- transport -------------------------------------------------------------------------

  /**
   * Plays: resumes the current track, or, with none (a restored queue, a
   * cleared player), starts the active queue's current entry (its first
   * when none is current) from its beginning. Does nothing while playing or
   * with an empty queue.
   */
  play = (): void => {
    if (this.state.currentTrack) {
      if (!this.state.isPlaying) this.onPlayPause();
      return;
    }
    const queue = this.deps.queues.activeQueue;
    const index = entryAt(queue, queue.currentIndex) ? queue.currentIndex : 0;
    const entry = entryAt(queue, index);
    if (!entry) return;
    if (index !== queue.currentIndex) this.deps.queues.setCurrentIndex(index);
    void this.playTrack(entry, true);
  };

  onPlayPause = (): void => {
    const current = this.state.currentTrack;
    if (!current) return;
    // A station whose stream was stopped before it came, failed or stalled
    // has nothing left to resume: it is joined anew.
    if (!this.state.isPlaying && isLiveStream(current) && this.deps.engine.streamUrl !== current.path) {
      void this.playStation(current);
      return;
    }
    if (this.state.isPlaying) {
      this.deps.engine.pause();
      this.set({ isPlaying: false });
    } else {
      this.deps.engine.play();
      this.set({ isPlaying: true });
    }
  };

  onNext = (automatic = false): void => {
    // Only a real `true` is a natural end: a click handler passing its event must not count a play.
    this.next(automatic === true, true);
  };

  private next(automatic: boolean, countStats: boolean): void {
    const queue = this.deps.queues.activeQueue;
    const n = queue.tracks.length;
    const current = this.state.currentTrack;
    if (n === 0) {
      // A track started outside the queue (a smart playlist's row) with the
      // queue empty: its natural end still counts as a play, and the player
      // stops, as nothing follows. A user's Next on an empty queue does nothing.
      if (automatic && current) {
        if (countStats) this.countStats(current, true);
        this.pause();
      }
      return;
    }

    if (current && countStats) this.countStats(current, automatic);

    if (this.deps.takeEndOfTrackStop?.()) {
      this.pause();
      return;
    }

    const prepared = this.prepared?.token === this.playToken ? this.prepared : null;
    this.dropPrepared();
    this.advanceTo(this.following(queue, current, prepared?.draw));
  }

  /** Starts what follows (a restart at once, another entry as Next does), or pauses at the end of the queue. */
  private advanceTo(following: Following | null): void {
    if (!following) {
      this.pause();
      return;
    }
    if (following.restart) {
      void this.playTrack(following.entry, true);
      return;
    }
    if (following.index !== null) this.deps.queues.setCurrentIndex(following.index);
    void this.playTrack(following.entry, false);
  }

  /**
   * What follows the current track in a queue of at least one entry, or
   * null at the end of the queue with repeat "off". `draw` is the random
   * number a shuffle picks by (a new one when not given).
   */
  private following(queue: Queue, current: Track | null, draw?: number): Following | null {
    const n = queue.tracks.length;
    const c = queue.currentIndex;
    const { repeatMode } = this.state;
    if (repeatMode === 'one') {
      const entry = entryAt(queue, c) ?? current;
      if (entry) return { index: null, entry, restart: true };
    }
    const random = () => draw ?? this.random();
    let i: number;
    const group = repeatMode === 'folder' ? this.folderGroup(queue) : null;
    if (group) {
      i = this.state.shuffle ? group[Math.floor(random() * group.length)] : stepInGroup(group, c, +1);
    } else if (this.state.shuffle) {
      i = Math.floor(random() * n);
    } else {
      i = c + 1;
      if (i >= n) {
        if (repeatMode !== 'all') return null;
        i = 0;
      }
    }
    return { index: i, entry: queue.tracks[i], restart: false };
  }

  /** Seconds left of the current track, or null while its length is unknown. */
  private remaining(): number | null {
    const current = this.state.currentTrack;
    if (!current || !(current.duration > 0)) return null;
    return Math.max(0, current.duration - this.state.currentTime);
  }

  // ---- crossfades that overlap the ends -------------------------------------------------------

  /**
   * With the overlap on, starts the next track the crossfade's length before
   * the current one ends (at most half of either track, so a short track
   * still plays mostly on its own), crossing over exactly what is left. The
   * current track's end is its natural end: its play is counted. Nothing
   * starts early at the end of the queue, on repeat "one" (a restart never
   * fades) or with the sleep timer's stop at the end of the track armed.
   */
  private overlapIfDue(): void {
    const seconds = this.deps.crossfadeSeconds();
    const current = this.state.currentTrack;
    if (!this.deps.crossfadeOverlap?.() || seconds <= 0 || !this.state.isPlaying || !current) return;
    if (isLiveStream(current) || this.overlapFor === this.playToken) return;
    const left = this.remaining();
    if (left === null || left < MIN_OVERLAP_S) return;
    const queue = this.deps.queues.activeQueue;
    if (queue.tracks.length === 0 || this.deps.endOfTrackStopArmed?.()) return;
    // One draw both picks the track and, if the overlap is due, is the advance's.
    const draw = this.state.shuffle ? this.random() : undefined;
    const following = this.following(queue, current, draw);
    if (!following || following.restart) return;
    const next = following.entry.duration;
    const overlap = Math.min(seconds, current.duration / 2, next > 0 ? next / 2 : seconds);
    if (left > overlap) {
      // Position reports come a quarter second apart: the last one before
      // the moment sets a timer for it (checked again when it fires, as the
      // speed may differ from 1).
      if (left - overlap < 1) this.armOverlapTimer(left - overlap);
      return;
    }
    this.clearOverlapTimer();
    this.overlapFor = this.playToken;
    this.countStats(current, true);
    this.nextFade = left;
    this.advanceTo(following);
  }

  private armOverlapTimer(seconds: number): void {
    this.clearOverlapTimer();
    this.overlapTimer = setTimeout(() => {
      this.overlapTimer = null;
      const t = this.deps.engine.getCurrentTime();
      if (t !== this.state.currentTime) this.set({ currentTime: t });
      this.overlapIfDue();
    }, seconds * 1000);
  }

  private clearOverlapTimer(): void {
    if (this.overlapTimer !== null) clearTimeout(this.overlapTimer);
    this.overlapTimer = null;
  }

  // ---- joins without a gap ------------------------------------------------------------------

  /**
   * Without a crossfade, names what follows to the engine once the current
   * track nears its end, and names it again when the queue or a mode changed
   * what follows. The engine joins it on the sample after the current
   * track's last (when the current track plays from memory).
   */
  private prepareFollowing(): void {
    const { engine } = this.deps;
    const current = this.state.currentTrack;
    if (!engine.prepareNext || this.deps.crossfadeSeconds() > 0 || !this.state.isPlaying || !current) {
      if (this.prepared) this.dropPrepared();
      return;
    }
    const remaining = current.duration - this.state.currentTime;
    if (isLiveStream(current) || !(current.duration > 0) || remaining > PREPARE_AHEAD_S) return;
    const queue = this.deps.queues.activeQueue;
    if (queue.tracks.length === 0) return;
    const before = this.prepared?.token === this.playToken ? this.prepared : null;
    const draw = before ? before.draw : this.state.shuffle ? this.random() : undefined;
    const following = this.following(queue, current, draw);
    if (before && sameFollowing(before.following, following)) return;
    if (before) this.dropPrepared();
    if (!following || isLiveStream(following.entry) || !fitsInMemory(following.entry)) return;
    let source: EngineSource;
    try {
      source = this.sourceOf(following.entry);
    } catch {
      return;
    }
    this.prepared = { token: this.playToken, following, draw };
    void engine.prepareNext(source);
  }

  private dropPrepared(): void {
    if (!this.prepared) return;
    this.prepared = null;
    this.deps.engine.cancelNext?.();
  }

  /**
   * The prepared track took over on `player`: the current track's natural
   * end (its play counted, the sleep timer's stop at the end honoured) and
   * the advance, without starting anything anew.
   */
  private onJoined(player: PlayerId, duration: number): void {
    const prepared = this.prepared?.token === this.playToken ? this.prepared : null;
    this.prepared = null;
    const queue = this.deps.queues.activeQueue;
    const current = this.state.currentTrack;
    if (current) this.countStats(current, true);
    if (this.deps.takeEndOfTrackStop?.()) {
      // As after a natural end, the finished track stays current; Play starts it again.
      if (current) this.loadTrack(current);
      else this.pause();
      return;
    }
    const following = queue.tracks.length > 0 ? this.following(queue, current, prepared?.draw) : null;
    if (!prepared || !sameFollowing(prepared.following, following) || !following) {
      // What follows changed at the very last moment: start it anew.
      this.playToken += 1;
      this.advanceTo(following);
      return;
    }
    this.playToken += 1;
    if (following.index !== null) this.deps.queues.setCurrentIndex(following.index);
    let track = following.entry;
    if (track.duration === 0 && duration > 0) {
      track = { ...track, duration };
      this.deps.queues.fillTrackDuration(track.id, duration);
    }
    this.loaded = { track, player };
    this.failures = 0;
    this.set({ isPlaying: true, currentTrack: track, currentTime: 0 });
    // A short track leaves little time to decode what follows it: named at once.
    this.prepareFollowing();
    if (track.metadataLoaded !== true && this.deps.loadMetadata) {
      const token = this.playToken;
      this.deps.loadMetadata(track).then(
        (enriched) => {
          if (token !== this.playToken) return;
          if (this.loaded?.track.id === enriched.id) this.loaded = { ...this.loaded, track: enriched };
          if (this.state.currentTrack?.id === enriched.id) this.set({ currentTrack: enriched });
        },
        (error: unknown) => this.log('Failed to parse metadata on demand:', error),
      );
    }
  }

  onPrev = (): void => {
    const queue = this.deps.queues.activeQueue;
    const n = queue.tracks.length;
    const c = queue.currentIndex;
    if (n === 0) return;
    let i: number;
    const group = this.state.repeatMode === 'folder' ? this.folderGroup(queue) : null;
    if (group) {
      i = stepInGroup(group, c, -1);
    } else {
      i = c - 1;
      if (i < 0) i = this.state.repeatMode === 'all' ? n - 1 : 0;
      // An index left past the end (after a restore) steps back onto the last entry.
      if (i >= n) i = n - 1;
    }
    this.deps.queues.setCurrentIndex(i);
    void this.playTrack(queue.tracks[i], true);
  };

  private countStats(track: Track, automatic: boolean): void {
    const stats = this.deps.stats;
    // A live stream is no file whose plays are counted.
    if (!stats || !track.path || isLiveStream(track)) return;
    if (automatic) {
      stats.countPlay(track.path, this.now());
      return;
    }
    const t = this.state.currentTime;
    const d = track.duration;
    // A skip is leaving a track of known length after its first 2 s and before 85 %.
    if (t > 2 && Number.isFinite(d) && d > 0 && t < 0.85 * d) stats.countSkip(track.path);
  }

  /**
   * Indices of the active queue's entries in the current track's folder, in
   * queue order; null when there is no current track to take the folder from.
   */
  private folderGroup(queue: Queue): number[] | null {
    const reference = entryAt(queue, queue.currentIndex) ?? this.state.currentTrack;
    if (!reference || !reference.path) return null;
    const folder = folderOf(reference.path);
    const group: number[] = [];
    queue.tracks.forEach((t, i) => {
      if (t.path && folderOf(t.path) === folder) group.push(i);
    });
    return group.length > 0 ? group : null;
  }

  private random(): number {
    return (this.deps.random ?? Math.random)();
  }

  private now(): number {
    return (this.deps.now ?? Date.now)();
  }

  private fillDuration(player: PlayerId | 'radio', duration: number): void {
    const loaded = this.loaded;
    if (player === 'radio' || !loaded || loaded.player !== player) return;
    if (!Number.isFinite(duration) || duration <= 0 || loaded.track.duration !== 0) return;
    const id = loaded.track.id;
    this.loaded = { ...loaded, track: { ...loaded.track, duration } };
    this.deps.queues.fillTrackDuration(id, duration);
    const current = this.state.currentTrack;
    if (current && current.id === id && current.duration === 0) this.set({ currentTrack: { ...current, duration } });
  }

  /**
   * Lays a patch over the current track when its id matches (the last step
   * of a track update: tags read, tag editor saved).
   */
  patchCurrentTrack = (trackId: string, patch: Partial<Track>): void => {
    const current = this.state.currentTrack;
    if (current && current.id === trackId) {
      const patched = withPatch(current, patch);
      if (patched !== current) this.set({ currentTrack: patched });
    }
    if (this.loaded && this.loaded.track.id === trackId) {
      this.loaded = { ...this.loaded, track: withPatch(this.loaded.track, patch) };
    }
  };

  // ---- modes ------------------------------------------------------------------------------

  // A change of mode changes what follows: the prepared track is named anew.

  onToggleShuffle = (): void => {
    this.dropPrepared();
    this.set({ shuffle: !this.state.shuffle });
  };

  setShuffle = (on: boolean): void => {
    if (this.state.shuffle === on) return;
    this.dropPrepared();
    this.set({ shuffle: on });
  };

  setRepeatMode = (mode: RepeatMode): void => {
    if (this.state.repeatMode === mode) return;
    this.dropPrepared();
    this.set({ repeatMode: mode });
  };

  onCycleRepeatMode = (): void => {
    this.dropPrepared();
    this.set({ repeatMode: nextRepeatMode(this.state.repeatMode) });
  };

  /** Seeks the current player; the position shows at once. */
  seek = (seconds: number): void => {
    this.deps.engine.seek(seconds);
    this.set({ currentTime: seconds });
  };
}

function sameFollowing(a: Following, b: Following | null): boolean {
  return b !== null && a.index === b.index && a.entry.id === b.entry.id && a.restart === b.restart;
}

/**
 * The next (+1) or previous (−1) index of a folder group after `from`, in
 * queue order, wrapping inside the group. `from` need not be in the group.
 */
export function stepInGroup(group: readonly number[], from: number, direction: 1 | -1): number {
  if (direction > 0) {
    for (const i of group) if (i > from) return i;
    return group[0];
  }
  for (let k = group.length - 1; k >= 0; k--) if (group[k] < from) return group[k];
  return group[group.length - 1];
}
