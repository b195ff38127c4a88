// The audio engine: the one object through which the page makes sound.
//
// Two track players ("A" and "B") take turns so one can fade out while the
// other fades in; both feed one processing graph of stages (graph.ts), whose
// sound settings the engine holds and hands on. The radio player (radio.ts)
// plays streams outside the graph. The engine only carries out what the
// controller decides; it never starts a track on its own. It reports its
// players' events and a small snapshot (for React's useSyncExternalStore).
import { Emitter } from './emitter';
import { decodeMusic, readSourceBytes } from './gapless/decode';
import { GaplessDeck } from './gapless/deck';
import { EQ_FREQUENCIES, defaultEqSettings, type EqSettings } from './eq';
import { AudioGraph, type StageName, type StageOf } from './graph';
import { createPitchShifter } from './pitchShifter';
import { heardContextTime } from './outputClock';
import { RadioPlayer, type HlsLike, type HlsModule } from './radio';
import type { StreamLoss } from './streamGuard';
import type { FadeCurve } from './stages/fadePair';
import { outputLevel, type PitchShifterLike, type PlayerId, type SoundSettings } from './stages/stage';

export type { FadeCurve, HlsLike, HlsModule, PlayerId };
/** A text address the players can open, or an in-memory file object. */
export type EngineSource = string | Blob;

export interface EngineEvents {
  /** A track player's position moved. */
  timeupdate: { player: PlayerId };
  /** A track player reached its end. */
  ended: { player: PlayerId };
  /**
   * The prepared next track (prepareNext) took over on the sample after the
   * current one's last; `player` is now the active track player.
   */
  joined: { player: PlayerId; duration: number };
  /** A player learned its medium's duration; `current` tells whether it is `element`. */
  loadedmetadata: { player: PlayerId | 'radio'; current: boolean; duration: number };
  /**
   * The radio player lost a stream that had started (it failed, ended or
   * stalled too long); the stream has been dropped and the player is paused.
   */
  radiofailure: { url: string; reason: StreamLoss };
  /** The radio player started a stream (from a station's card, the player bar or anywhere else). */
  radiostarted: { url: string };
  /** The snapshot changed. */
  change: EngineSnapshot;
}

/** What views read from the engine. Replaced, never mutated. */
export interface EngineSnapshot {
  readonly activeElementIndex: PlayerId;
  readonly isRadioActive: boolean;
  readonly isInitialized: boolean;
  /** Position of the current player in seconds, as the player bar shows it. */
  readonly position: number;
  /** Duration the current player last reported (0 before any; Infinity for a live stream). */
  readonly duration: number;
}

/** The pitch shifter as the engine needs it. */
export type PitchStage = PitchShifterLike;

/** Everything the engine takes from the platform; tests pass fakes. */
export interface EngineDeps {
  createMediaElement(): HTMLMediaElement;
  createAudioContext(): AudioContext;
  createPitchStage(ctx: AudioContext): Promise<PitchStage>;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  loadHls(): Promise<HlsModule>;
  log(message: string, error?: unknown): void;
  /** Reads a source's bytes for decoding in memory; without it tracks play only from the players. */
  readBytes?(source: EngineSource): Promise<ArrayBuffer>;
}

/** How a track is to be started. */
export interface PlayOptions {
  /**
   * Decode the track into memory and play it on the audio clock, so that a
   * prepared next track joins it without a gap (prepareNext). Taken only at
   * speed 1 (a decoded track cannot keep its pitch at another rate); where
   * the track cannot be decoded it plays from its player as usual.
   */
  readonly gapless?: boolean;
}

/** How often a decoded track reports its position, as a media element about does. */
const DECODED_TIME_UPDATE_MS = 250;

/**
 * How long both track players stay quiet (paused, ended or stopped) before the
 * audio context is suspended. A running context renders silence through the
 * whole graph and keeps the sound output busy, which costs CPU all the time;
 * a short pause keeps it running, so playing on is immediate.
 */
export const QUIET_SUSPEND_MS = 10_000;

/** The most the heard position is taken to trail the player's (the output's latency is about 0.2 s). */
const MAX_HEARD_LAG_S = 1;

/** How long a playing track's level takes to follow a change of its loudness gain. */
export const TRACK_GAIN_GLIDE_S = 1.5;
/** Within this much of its start a track's gain changes in TRACK_START_GLIDE_S instead. */
const TRACK_START_S = 0.5;
const TRACK_START_GLIDE_S = 0.05;

/** Steps and step length of `fadeAndPause`: 40 × 250 ms = 10 s. */
export const FADE_STEPS = 40;
export const FADE_STEP_MS = 250;

function isBlobUrl(url: string | null): url is string {
  return url !== null && url.startsWith('blob:');
}

export class AudioEngine extends Emitter<EngineEvents> {
  readonly elementA: HTMLMediaElement;
  readonly elementB: HTMLMediaElement;
  private readonly radio: RadioPlayer;
  private active: PlayerId = 'A';
  private radioActive = false;
  private initialized = false;
  private sound: SoundSettings = { volume: 0.8, muted: false, eq: defaultEqSettings(), soundCheck: false, pitch: 0 };
  /** Each track player's address while it has one (released when it gets the next). */
  private readonly urls: Record<PlayerId, string | null> = { A: null, B: null };
  /** The gain in dB each source should play at (the page's loudness levelling); none: every source at 0 dB. */
  private trackGainOf: ((url: string) => number) | null = null;

  private graph: AudioGraph | null = null;
  /** Decoded tracks and their joins; exists with the graph when sources can be read. */
  private deck: GaplessDeck | null = null;
  /** The addresses of the decoded tracks on each player (a dropped file's bytes have none). */
  private readonly deckUrls: Record<PlayerId, string | null> = { A: null, B: null };
  private deckClock: ReturnType<typeof setInterval> | null = null;
  private initPromise: Promise<void> | null = null;
  private speed = 1;
  /** Counts pauses, so a start still pending can tell that a pause overtook it. */
  private pauses = 0;
  /** Deferred stop of each player, owned by the crossfade that faded it out. */
  private readonly pendingStop: Record<PlayerId, ReturnType<typeof setTimeout> | null> = { A: null, B: null };
  private fadeTimer: ReturnType<typeof setInterval> | null = null;
  /** The wait before suspending the context, armed whenever a track player goes quiet. */
  private quietTimer: ReturnType<typeof setTimeout> | null = null;
  /** Increases at every pause or new source, so a play still waiting for the context to resume is dropped. */
  private playRequest = 0;
  private snapshot: EngineSnapshot;
  private readonly detach: (() => void)[] = [];

  constructor(private readonly deps: EngineDeps) {
    super();
    this.elementA = deps.createMediaElement();
    this.elementB = deps.createMediaElement();
    this.radio = new RadioPlayer(deps.createMediaElement(), {
      loadHls: deps.loadHls,
      log: deps.log,
      onLost: (url, reason) => this.emit('radiofailure', { url, reason }),
    });
    this.elementA.crossOrigin = 'anonymous';
    this.elementB.crossOrigin = 'anonymous';
    this.snapshot = {
      activeElementIndex: 'A',
      isRadioActive: false,
      isInitialized: false,
      position: 0,
      duration: 0,
    };
    this.watchTrackPlayer(this.elementA, 'A');
    this.watchTrackPlayer(this.elementB, 'B');
    this.listen(this.radioElement, 'loadedmetadata', () => this.onMetadata('radio'));
  }

  // ---- state, read-only -----------------------------------------------------

  get radioElement(): HTMLMediaElement {
    return this.radio.element;
  }

  /** The track player heard (or heard last, in radio mode). */
  get activeElementIndex(): PlayerId {
    return this.active;
  }

  get isRadioActive(): boolean {
    return this.radioActive;
  }

  /** Whether the graph has been built. */
  get isInitialized(): boolean {
    return this.initialized;
  }

  get currentVolume(): number {
    return this.sound.volume;
  }

  get userMute(): boolean {
    return this.sound.muted;
  }

  get currentEQSettings(): EqSettings {
    return this.sound.eq;
  }

  get soundCheckEnabled(): boolean {
    return this.sound.soundCheck;
  }

  /** Player A's address while it has one. */
  get activeUrlA(): string | null {
    return this.urls.A;
  }

  /** Player B's address while it has one. */
  get activeUrlB(): string | null {
    return this.urls.B;
  }

  /** A stage of the graph by name, or null before the graph exists; for diagnostics and tests. */
  stage<N extends StageName>(name: N): StageOf<N> | null {
    return this.graph?.stage(name) ?? null;
  }

  // ---- snapshot for views -------------------------------------------------

  getSnapshot = (): EngineSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => this.on('change', listener);

  private publish(patch: Partial<EngineSnapshot>): void {
    const next: EngineSnapshot = {
      ...this.snapshot,
      activeElementIndex: this.active,
      isRadioActive: this.radioActive,
      isInitialized: this.initialized,
      ...patch,
    };
    const prev = this.snapshot;
    if (
      prev.activeElementIndex === next.activeElementIndex &&
      prev.isRadioActive === next.isRadioActive &&
      prev.isInitialized === next.isInitialized &&
      Object.is(prev.position, next.position) &&
      Object.is(prev.duration, next.duration)
    ) {
      return;
    }
    this.snapshot = next;
    this.emit('change', next);
  }

  // ---- players --------------------------------------------------------------

  /** The current player: the radio player in radio mode, else the active track player. */
  get element(): HTMLMediaElement {
    if (this.radioActive) return this.radioElement;
    return this.player(this.active);
  }

  /** Position of the current player in seconds. */
  getCurrentTime(): number {
    if (this.playsDecoded) return this.deck?.position ?? 0;
    return this.element.currentTime || 0;
  }

  /** Whether the current track plays from memory (the gapless deck) rather than from its player. */
  private get playsDecoded(): boolean {
    return !this.radioActive && this.deck?.active === true;
  }

  /**
   * Seconds of the current track still on their way to the speaker: the
   * track player's position runs that far ahead of what is heard. 0 while
   * paused, for the radio (which plays outside the graph) and where the
   * context cannot tell.
   */
  getHeardLag(): number {
    const ctx = this.graph?.ctx;
    const paused = this.playsDecoded ? (this.deck?.paused ?? true) : this.element.paused;
    if (!ctx || this.radioActive || paused) return 0;
    const heard = heardContextTime(ctx, performance.now());
    if (heard === null) return 0;
    // A stamp from before a resume can put the heard time past the rendered one or far behind it.
    const rate = this.playsDecoded ? 1 : this.element.playbackRate;
    return Math.min(MAX_HEARD_LAG_S, Math.max(0, (ctx.currentTime - heard) * rate));
  }

  /** Position of the current player as heard (see getHeardLag), from its position now or `position`. */
  getHeardTime(position = this.getCurrentTime()): number {
    return Math.max(0, position - this.getHeardLag());
  }

  /** State of the audio context ("none" before the graph exists), for diagnostics and benchmarks. */
  get audioContextState(): AudioContextState | 'none' {
    return this.graph?.ctx.state ?? 'none';
  }

  /**
   * The context's latencies in seconds, or null before the graph exists: its
   * own buffering (`base`) and the output device's after it (`output`); for
   * diagnostics and benchmarks.
   */
  get latency(): { base: number; output: number } | null {
    const ctx = this.graph?.ctx;
    return ctx ? { base: ctx.baseLatency, output: ctx.outputLatency || 0 } : null;
  }

  /** Duration of the current player's medium (NaN before it is known). */
  getDuration(): number {
    if (this.playsDecoded) return this.deck?.duration ?? Number.NaN;
    return this.element.duration;
  }

  private player(id: PlayerId): HTMLMediaElement {
    return id === 'A' ? this.elementA : this.elementB;
  }

  private other(id: PlayerId): PlayerId {
    return id === 'A' ? 'B' : 'A';
  }

  private listen(target: HTMLMediaElement, type: string, handler: () => void): void {
    target.addEventListener(type, handler);
    this.detach.push(() => target.removeEventListener(type, handler));
  }

  private watchTrackPlayer(el: HTMLMediaElement, id: PlayerId): void {
    this.listen(el, 'timeupdate', () => {
      // The bar and the controller show the current player's position, so a
      // fading-out player's updates do not make the display jump back.
      if (!this.radioActive) this.publish({ position: this.element.currentTime || 0 });
      this.emit('timeupdate', { player: id });
    });
    this.listen(el, 'ended', () => {
      this.armQuietSpell();
      this.emit('ended', { player: id });
    });
    this.listen(el, 'pause', () => this.armQuietSpell());
    this.listen(el, 'play', () => this.cancelQuietSpell());
    this.listen(el, 'loadedmetadata', () => {
      // Loading a source resets the rate in this engine; keep the chosen speed.
      this.applySpeedTo(el);
      this.onMetadata(id);
    });
  }

  private onMetadata(id: PlayerId | 'radio'): void {
    const current = id === 'radio' ? this.radioActive : !this.radioActive && id === this.active;
    const duration = this.element.duration;
    if (!Number.isNaN(duration)) this.publish({ duration });
    const own = id === 'radio' ? this.radioElement : this.player(id);
    this.emit('loadedmetadata', { player: id, current, duration: own.duration });
  }

  private applySpeedTo(el: HTMLMediaElement): void {
    el.defaultPlaybackRate = this.speed;
    el.playbackRate = this.speed;
  }

  private keepPitch(el: HTMLMediaElement): void {
    const media = el as HTMLMediaElement & { preservesPitch?: boolean; webkitPreservesPitch?: boolean };
    media.preservesPitch = true;
    if ('webkitPreservesPitch' in media) media.webkitPreservesPitch = true;
  }

  private clearSource(el: HTMLMediaElement): void {
    el.removeAttribute('src');
    el.load();
  }

  private cancelPendingStop(id: PlayerId): void {
    const timer = this.pendingStop[id];
    if (timer !== null) clearTimeout(timer);
    this.pendingStop[id] = null;
  }

  /** Releases the player's in-memory address, if it has one, and forgets it. */
  private releaseUrl(id: PlayerId): void {
    const url = this.urls[id];
    if (isBlobUrl(url)) this.deps.revokeObjectURL(url);
    this.urls[id] = null;
  }

  /** Gives a track player a new source: address, cross-origin mode, rate and pitch keeping. */
  private loadTrackPlayer(id: PlayerId, source: EngineSource): HTMLMediaElement {
    const el = this.player(id);
    // A new source supersedes the stop that an earlier crossfade armed for it.
    this.cancelPendingStop(id);
    this.releaseUrl(id);
    const url = typeof source === 'string' ? source : this.deps.createObjectURL(source);
    this.urls[id] = url;
    // Before the player makes a sound: its track is heard at its level from the first sample.
    this.graph?.stage('loudness').set(id, this.trackGainDb(url));
    el.crossOrigin = 'anonymous';
    el.src = url;
    this.applySpeedTo(el);
    this.keepPitch(el);
    return el;
  }

  private makeDeck(graph: AudioGraph): GaplessDeck | null {
    const readBytes = this.deps.readBytes;
    if (!readBytes) return null;
    const fade = graph.stage('fade');
    const loudness = graph.stage('loudness');
    return new GaplessDeck({
      ctx: graph.ctx,
      // Decoded tracks enter where the players do, ahead of their loudness gain.
      input: (id) => loudness.players[id],
      gain: (id) => fade.gain(id),
      decode: async (source) => decodeMusic(graph.ctx, await readBytes(source)),
      ended: (id) => {
        this.stopDeckClock();
        this.armQuietSpell();
        this.emit('ended', { player: id });
      },
      placed: (id, source) => {
        const url = typeof source === 'string' ? source : null;
        this.deckUrls[id] = url;
        loudness.set(id, url === null ? 0 : this.trackGainDb(url));
      },
      joined: (id, duration) => {
        this.active = id;
        this.publish({ position: 0, duration });
        this.emit('joined', { player: id, duration });
      },
    });
  }

  /** Reports a decoded track's position while it plays, as its player's time updates would. */
  private startDeckClock(): void {
    this.stopDeckClock();
    this.cancelQuietSpell();
    this.deckClock = setInterval(() => {
      if (!this.playsDecoded) return;
      this.publish({ position: this.getCurrentTime() });
      this.emit('timeupdate', { player: this.active });
    }, DECODED_TIME_UPDATE_MS);
  }

  private stopDeckClock(): void {
    if (this.deckClock !== null) clearInterval(this.deckClock);
    this.deckClock = null;
  }

  /** Stops a decoded track, if one plays, so the players take over again. */
  private leaveDeck(): void {
    if (!this.deck?.active) return;
    this.stopDeckClock();
    this.deck.drop();
  }

  private leaveRadio(): void {
    if (!this.radioActive) return;
    this.radioActive = false;
    this.radio.drop();
  }

  /** The address of the stream the radio player holds (started or starting), or null. */
  get streamUrl(): string | null {
    return this.radio.streamUrl;
  }

  private async prepareContext(): Promise<void> {
    await this.initContext();
    const ctx = this.graph?.ctx;
    if (ctx && ctx.state === 'suspended') await ctx.resume();
  }

  /** (Re)starts the wait after which a context left without sound is suspended. */
  private armQuietSpell(): void {
    this.cancelQuietSpell();
    this.quietTimer = setTimeout(() => {
      this.quietTimer = null;
      void this.suspendWhileIdle();
    }, QUIET_SUSPEND_MS);
  }

  private cancelQuietSpell(): void {
    if (this.quietTimer !== null) clearTimeout(this.quietTimer);
    this.quietTimer = null;
  }

  /** Suspends the context if it runs while neither track player plays (the radio plays outside it). */
  private async suspendWhileIdle(): Promise<void> {
    const ctx = this.graph?.ctx;
    const deckPlays = this.deck?.active === true && !this.deck.paused;
    if (!ctx || ctx.state !== 'running' || !this.elementA.paused || !this.elementB.paused || deckPlays) return;
    await ctx.suspend().catch((error: unknown) => this.deps.log('Could not suspend the idle audio context:', error));
  }

  // ---- graph ----------------------------------------------------------------

  /**
   * Builds the graph once, as a promise that every caller shares; settings
   * given in the meantime are stored and applied when the graph comes up. The
   * pitch processor is loaded only when a transposition is first set.
   */
  initContext(): Promise<void> {
    this.initPromise ??= this.buildGraph();
    return this.initPromise;
  }

  private async buildGraph(): Promise<void> {
    let ctx: AudioContext;
    try {
      ctx = this.deps.createAudioContext();
    } catch (error) {
      // Without a context the players still play straight to the output.
      this.deps.log('Failed to initialize Web Audio API Context', error);
      return;
    }
    let graph: AudioGraph;
    try {
      const sources = {
        A: ctx.createMediaElementSource(this.elementA),
        B: ctx.createMediaElementSource(this.elementB),
      };
      graph = new AudioGraph(ctx, {
        sources,
        active: this.active,
        settings: this.sound,
        loadPitchShifter: () => this.deps.createPitchStage(ctx),
        log: this.deps.log,
      });
      this.graph = graph;
      this.deck = this.makeDeck(graph);
      this.applyLevelToPlayers();
      this.refreshTrackGains(0);
      this.initialized = true;
      this.publish({});
    } catch (error) {
      this.deps.log('Failed to initialize Web Audio API Context', error);
      return;
    }
    await graph.settled;
  }

  /** Stores changed sound settings and hands them to the graph; resolves once its stages have taken them. */
  private changeSound(patch: Partial<SoundSettings>): Promise<void> {
    this.sound = { ...this.sound, ...patch };
    return this.graph?.follow(this.sound) ?? Promise.resolve();
  }

  // ---- playing ----------------------------------------------------------------

  /** Plays a source on the active track player at once, without a fade. */
  async playFile(source: EngineSource, options: PlayOptions = {}): Promise<void> {
    const request = ++this.playRequest;
    this.leaveRadio();
    await this.prepareContext();
    if (options.gapless && this.speed === 1 && this.deck && (await this.playDecoded(source, request))) return;
    this.leaveDeck();
    const id = this.active;
    const el = this.loadTrackPlayer(id, source);
    // A crossfade still running is cut: its outgoing player goes silent at
    // once and its own deferred stop pauses it.
    this.graph?.stage('fade').set(id);
    this.publish({ position: 0 });
    await el.play();
  }

  /**
   * Decodes a source and plays it from memory on the active track player.
   * False (nothing changed) when it cannot be decoded; the caller then plays
   * it from the player. A later request overtaking the decoding rejects.
   */
  private async playDecoded(source: EngineSource, request: number): Promise<boolean> {
    const deck = this.deck;
    if (!deck) return false;
    const id = this.active;
    const el = this.player(id);
    try {
      await deck.load(id, source);
    } catch (error) {
      if (request !== this.playRequest) throw new DOMException('A later start overtook this one', 'AbortError');
      this.deps.log('Gapless decoding failed; the track plays from its player:', error);
      return false;
    }
    if (request !== this.playRequest) {
      deck.drop();
      throw new DOMException('A later start overtook this one', 'AbortError');
    }
    // The player gives up what it held: the decoded track is heard in its place.
    this.cancelPendingStop(id);
    el.pause();
    this.clearSource(el);
    this.releaseUrl(id);
    this.graph?.stage('fade').set(id);
    this.publish({ position: 0, duration: deck.duration });
    this.emit('loadedmetadata', { player: id, current: true, duration: deck.duration });
    deck.start();
    this.startDeckClock();
    return true;
  }

  /**
   * Names the track that follows the current one. When the current track
   * plays from memory, the next is decoded and set to start on the sample
   * after its last (then "joined" is reported instead of "ended"); otherwise
   * nothing happens and the current track ends as usual.
   */
  async prepareNext(source: EngineSource): Promise<void> {
    if (!this.playsDecoded || !this.deck) return;
    try {
      await this.deck.prepare(source);
    } catch (error) {
      this.deps.log('Could not prepare the next track:', error);
    }
  }

  /** Forgets the next track named by prepareNext. */
  cancelNext(): void {
    this.deck?.cancelNext();
  }

  /** Plays a source on the other track player and crossfades over `seconds`. */
  async playFileWithCrossfade(source: EngineSource, seconds: number, curve: FadeCurve = 'linear'): Promise<void> {
    this.playRequest += 1;
    this.leaveRadio();
    // A pause while the context resumes or the incoming player starts gives
    // the crossfade up, as a pause gives up a plain start (its play() is
    // aborted): the pause only reached the outgoing player, so the incoming
    // one must not go on to sound.
    const pauses = this.pauses;
    const abandoned = () => new DOMException('The crossfade was interrupted by a pause', 'AbortError');
    await this.prepareContext();
    if (pauses !== this.pauses) throw abandoned();
    const fade = this.graph?.stage('fade');
    if (!fade || seconds <= 0) {
      await this.playFile(source);
      return;
    }
    const outgoing = this.active;
    const incoming = this.other(outgoing);
    // A track playing from memory fades out as a player would and stops with it.
    const clock = this.graph?.ctx;
    // When a track playing from memory ends, on the audio clock.
    const decodedEnd =
      this.playsDecoded && this.deck && clock ? clock.currentTime + this.deck.duration - this.deck.position : null;
    const stopDecoded = this.playsDecoded && this.deck ? this.deck.release() : null;
    this.stopDeckClock();
    const incomingEl = this.loadTrackPlayer(incoming, source);
    fade.silence(incoming);
    await incomingEl.play();
    if (pauses !== this.pauses) {
      incomingEl.pause();
      throw abandoned();
    }
    // An overlap of the ends crosses over what is left of the outgoing track
    // once the incoming one has started, so the old one is faded out fully
    // by its last sample.
    const outgoingLeft =
      decodedEnd !== null && clock ? Math.max(0.01, decodedEnd - clock.currentTime) : this.timeLeft(outgoing);
    const length = curve === 'equal-power' && outgoingLeft !== null ? Math.min(seconds, outgoingLeft) : seconds;
    // Both fades start from where the gains are now, also mid-way through an
    // earlier fade; linear ones put each player at 0.5 half-way.
    fade.crossfade(incoming, length, curve);

    this.active = incoming;
    this.publish({ position: incomingEl.currentTime || 0, duration: this.durationOf(incomingEl) });

    this.cancelPendingStop(outgoing);
    const outgoingEl = this.player(outgoing);
    this.pendingStop[outgoing] = setTimeout(
      () => {
        this.pendingStop[outgoing] = null;
        stopDecoded?.();
        outgoingEl.pause();
        this.clearSource(outgoingEl);
        // Its address is released when it gets its next source.
      },
      seconds * 1000 + 100,
    );
  }

  /** Seconds of sound left on a playing track player, or null when its length is unknown. */
  private timeLeft(id: PlayerId): number | null {
    const el = this.player(id);
    if (!Number.isFinite(el.duration) || el.paused) return null;
    return Math.max(0.01, (el.duration - el.currentTime) / (el.playbackRate || 1));
  }

  private durationOf(el: HTMLMediaElement): number {
    return Number.isNaN(el.duration) ? this.snapshot.duration : el.duration;
  }

  /**
   * Switches to the radio player and plays a stream; `.m3u8` goes through
   * hls.js. Fails when the stream cannot start, also when it does not start
   * within the guard's limit; the stream is then dropped.
   */
  async playStream(url: string): Promise<void> {
    this.playRequest += 1;
    this.leaveDeck();
    for (const id of ['A', 'B'] as const) {
      this.cancelPendingStop(id);
      const el = this.player(id);
      el.pause();
      this.clearSource(el);
      this.releaseUrl(id);
    }
    this.radioActive = true;
    // A live stream has no end; the bar shows it as live from the start.
    this.publish({ position: 0, duration: Infinity });
    await this.radio.play(url, this.sound.volume, this.sound.muted);
    this.emit('radiostarted', { url });
  }

  /**
   * Starts the current player. A track player whose context was suspended
   * after a quiet spell starts once the context runs again: started earlier,
   * its first moments would go to an output that is not yet running.
   */
  play(): void {
    this.cancelQuietSpell();
    const el = this.element;
    const decoded = this.playsDecoded;
    if (!this.radioActive && !decoded) this.applySpeedTo(el);
    const request = this.playRequest;
    const ctx = this.graph?.ctx;
    const ready =
      !this.radioActive && ctx && ctx.state === 'suspended'
        ? ctx.resume().catch((error: unknown) => this.deps.log('Could not resume the audio context:', error))
        : null;
    const start = decoded
      ? async () => {
          this.deck?.start();
          this.startDeckClock();
        }
      : () => el.play().catch((error: unknown) => this.deps.log('Playback error:', error));
    if (!ready) {
      void start();
      return;
    }
    // A pause given while the context resumes wins.
    void ready.then(() => (request === this.playRequest ? start() : undefined));
  }

  pause(): void {
    this.pauses += 1;
    this.playRequest += 1;
    if (this.playsDecoded) {
      this.deck?.pause();
      this.stopDeckClock();
      this.armQuietSpell();
      return;
    }
    this.element.pause();
  }

  seek(seconds: number): void {
    if (!Number.isFinite(seconds)) return;
    if (this.playsDecoded) this.deck?.seek(seconds);
    else this.element.currentTime = seconds;
    this.publish({ position: seconds });
  }

  /**
   * Gives the current player a source at time 0 without playing it, so that
   * play starts it (used when a queue is loaded or switched while paused).
   */
  async preload(source: EngineSource): Promise<void> {
    this.playRequest += 1;
    this.leaveRadio();
    this.leaveDeck();
    const id = this.active;
    const el = this.loadTrackPlayer(id, source);
    el.currentTime = 0;
    this.graph?.stage('fade').set(id);
    this.publish({ position: 0 });
  }

  // ---- sound settings ------------------------------------------------------------

  setVolume(value: number): void {
    const v = Number.isNaN(value) ? 0 : Math.min(1, Math.max(0, value));
    void this.changeSound({ volume: v });
    this.applyLevelToPlayers();
    this.radio.setVolume(v);
  }

  setMute(muted: boolean): void {
    void this.changeSound({ muted });
    this.applyLevelToPlayers();
    this.radio.setMuted(muted);
  }

  /**
   * The track players' own volume and mute. In the graph they play at full
   * level and its player-volume and output stages carry both, after the
   * analyser (the visualizer shows the music whatever the volume); without a
   * graph the players play straight to the output and carry them themselves.
   */
  private applyLevelToPlayers(): void {
    for (const el of [this.elementA, this.elementB]) {
      el.volume = this.graph ? 1 : this.sound.volume;
      el.muted = this.graph ? false : this.sound.muted;
    }
  }

  /** Sets the rate of both track players, for this and every later source; radio stays at 1. */
  setSpeed(rate: number): void {
    if (!Number.isFinite(rate) || rate <= 0) return;
    this.speed = rate;
    this.applySpeedTo(this.elementA);
    this.applySpeedTo(this.elementB);
    if (rate !== 1) this.moveDecodedToPlayer();
  }

  /**
   * A track playing from memory cannot keep its pitch at another rate: it
   * goes on from its player, at the same position (its next track then
   * follows on the player's end, as with a crossfade).
   */
  private moveDecodedToPlayer(): void {
    const deck = this.deck;
    const source = deck?.currentSource;
    if (!deck || !source || !this.playsDecoded) return;
    const position = deck.position;
    const paused = deck.paused;
    this.leaveDeck();
    const id = this.active;
    const el = this.loadTrackPlayer(id, source);
    el.currentTime = position;
    this.graph?.stage('fade').set(id);
    if (!paused) void el.play().catch((error: unknown) => this.deps.log('Playback error:', error));
  }

  getSpeed(): number {
    return this.speed;
  }

  /** Sets the transposition; resolves once it is heard. */
  async setPitch(semitones: number): Promise<void> {
    const heard = this.changeSound({ pitch: semitones });
    // The controller sets the pitch while the page starts, which builds the
    // graph before anything plays. The context then waits suspended until the
    // first playback resumes it, so an idle player runs no audio thread (an
    // engine may start a new context running).
    this.initPromise ??= this.buildGraph().then(() => this.suspendWhileIdle());
    await this.initPromise;
    await heard;
  }

  /** The transposition the pitch stage took (it limits the range), else the one last asked for. */
  getPitch(): number {
    return this.graph?.stage('pitch').pitch ?? this.sound.pitch;
  }

  /**
   * Takes a whole equalizer record: each band (of the first ten given), the
   * pre-amplifier, both shelves and on/off. While it is off the filters and
   * the pre-amplifier are neutral; its values are kept for when it is on again.
   */
  setEqSettings(eq: EqSettings): void {
    const bands = this.sound.eq.bands.slice();
    eq.bands.forEach((gain, i) => {
      if (i < EQ_FREQUENCIES.length) bands[i] = gain;
    });
    const { enabled, bassBoost, trebleBoost, preamp } = eq;
    void this.changeSound({ eq: { enabled, bands, bassBoost, trebleBoost, preamp } });
  }

  /** 128 bytes of frequency data from the analyser, or null before the graph exists. */
  getAnalyserData(): Uint8Array | null {
    return this.graph?.stage('analyser').read() ?? null;
  }

  setSoundCheck(enabled: boolean): void {
    void this.changeSound({ soundCheck: enabled });
  }

  isSoundCheckEnabled(): boolean {
    return this.sound.soundCheck;
  }

  // ---- loudness -------------------------------------------------------------------

  /**
   * How loud each source plays: `gainOf` gives the gain in dB for a source's
   * address (null: every source at 0 dB). The players' present sources take
   * it at once.
   */
  setTrackGains(gainOf: ((url: string) => number) | null): void {
    this.trackGainOf = gainOf;
    this.refreshTrackGains(0);
  }

  /**
   * Asks the gains again for the sources the players hold (a track's loudness
   * became known, or its settings changed) and glides each to its new value
   * over `glideSeconds`, so a playing track changes level without a step.
   */
  refreshTrackGains(glideSeconds = TRACK_GAIN_GLIDE_S): void {
    const stage = this.graph?.stage('loudness');
    if (!stage) return;
    for (const id of ['A', 'B'] as const) {
      const url = this.playsDecoded ? this.deckUrls[id] : this.urls[id];
      // A track that has only just started (its gain answered a moment after
      // it was asked) takes its gain almost at once, before much is heard.
      const glide = Math.min(
        glideSeconds,
        this.player(id).currentTime < TRACK_START_S ? TRACK_START_GLIDE_S : glideSeconds,
      );
      stage.set(id, url === null ? 0 : this.trackGainDb(url), glide);
    }
  }

  private trackGainDb(url: string): number {
    const db = this.trackGainOf?.(url) ?? 0;
    return Number.isFinite(db) ? db : 0;
  }

  // ---- fade-out -------------------------------------------------------------------

  /** Fades the main gain to 0 over 40 × 250 ms, pauses, restores the level, then calls `done`. */
  fadeAndPause(done: () => void): void {
    const output = this.graph?.stage('output');
    if (this.radioActive || !output) {
      this.pause();
      done();
      return;
    }
    this.cancelFade();
    const start = outputLevel(this.sound);
    let step = 0;
    this.fadeTimer = setInterval(() => {
      step += 1;
      output.set(start * (1 - step / FADE_STEPS));
      if (step >= FADE_STEPS) {
        this.cancelFade();
        this.pause();
        output.set(outputLevel(this.sound));
        done();
      }
    }, FADE_STEP_MS);
  }

  /**
   * Stops a running `fadeAndPause` without pausing or completing it, and puts
   * the main gain back at the volume (0 while muted): the sleep timer calls
   * this when the user cancels or restarts it during the fade.
   */
  cancelFadeAndPause(): void {
    if (this.fadeTimer === null) return;
    this.cancelFade();
    this.graph?.stage('output').set(outputLevel(this.sound));
  }

  private cancelFade(): void {
    if (this.fadeTimer !== null) clearInterval(this.fadeTimer);
    this.fadeTimer = null;
  }

  /** Stops timers and listeners and takes the graph apart; the engine lives as long as the page, so this serves tests. */
  dispose(): void {
    this.cancelFade();
    this.leaveDeck();
    this.cancelQuietSpell();
    this.cancelPendingStop('A');
    this.cancelPendingStop('B');
    this.radio.dispose();
    for (const off of this.detach.splice(0)) off();
    this.graph?.dispose();
  }
}

// ---- the page's single instance ------------------------------------------------

function browserDeps(): EngineDeps {
  return {
    createMediaElement: () => new Audio(),
    // Music playback needs no low latency. Asking for about 50 ms of buffer
    // (the "playback" hint gives about 20) wakes the audio threads half as
    // often, and with them the sound server's client: about 1.5 points of a
    // core less while playing on the reference machine. Sound then reaches the
    // speaker about 0.2 s after the graph renders it, as with other desktop
    // players; volume and pause answer that much later, and the visualizer
    // and the lyrics follow the sound as heard (outputClock.ts).
    createAudioContext: () => new AudioContext({ latencyHint: 0.05 }),
    createPitchStage: (ctx) => createPitchShifter(ctx),
    createObjectURL: (blob) => URL.createObjectURL(blob),
    revokeObjectURL: (url) => URL.revokeObjectURL(url),
    loadHls: async () => {
      // The light build is enough for an audio stream (no subtitles or DRM) and keeps the chunk small.
      const { default: Hls } = await import('hls.js/light');
      return {
        isSupported: () => Hls.isSupported(),
        create: () => new Hls() as unknown as HlsLike,
        events: { MANIFEST_PARSED: Hls.Events.MANIFEST_PARSED, ERROR: Hls.Events.ERROR },
      };
    },
    log: (message, error) => console.error(message, error),
    readBytes: readSourceBytes,
  };
}

let instance: AudioEngine | null = null;

/** The one engine of the page, created on first use. */
export function getInstance(): AudioEngine {
  instance ??= new AudioEngine(browserDeps());
  return instance;
}

/** Replaces the page's engine (tests only). */
export function setInstance(engine: AudioEngine | null): void {
  instance = engine;
}
