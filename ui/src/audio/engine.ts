// The audio engine: the one object through which the page makes sound.
//
// Two track players ("A" and "B") take turns so one can fade out while the
// other fades in; both feed one processing graph, built from stages
// (ui/src/audio/stages, one file each):
//
//   A ┐ fade pair → preamp → pitch → equalizer chain (10 peaking bands, low
//   B ┘ shelf, high shelf) → analyser tap → leveller (sound check) → output level
//
// The radio player never enters the graph. The engine only carries out what
// the controller decides; it never starts a track on its own. It reports its
// players' events and a small snapshot (for React's useSyncExternalStore).
import { Emitter } from './emitter';
import { isHlsAddress } from './streams';
import { StreamGuard, type StreamLoss } from './streamGuard';
import { EQ_FREQUENCIES, defaultEqSettings, type EqSettings } from './eq';
import { createPitchShifter } from './pitchShifter';
import { heardContextTime } from './outputClock';
import { AnalyserTap } from './stages/analyserTap';
import { EqualizerChain } from './stages/equalizer';
import { FadePair, type PlayerId } from './stages/fadePair';
import { Leveller } from './stages/leveller';
import { OutputLevel } from './stages/outputLevel';
import { PitchShift, type PitchShifterLike } from './stages/pitch';
import { Preamp } from './stages/preamp';
import { chainStages, type Stage } from './stages/stage';

export type { PlayerId };
/** A text address the players can open, or an in-memory file object. */
export type EngineSource = string | Blob;

export interface EngineEvents {
  /** A track player's position moved. */
  timeupdate: { player: PlayerId };
  /** A track player reached its end. */
  ended: { player: PlayerId };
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

/** The part of hls.js the radio player uses. */
export interface HlsLike {
  loadSource(url: string): void;
  attachMedia(media: HTMLMediaElement): void;
  on(event: string, handler: (event: string, data: { fatal?: boolean; details?: string }) => void): void;
  destroy(): void;
}
export interface HlsModule {
  isSupported(): boolean;
  create(): HlsLike;
  events: { MANIFEST_PARSED: string; ERROR: string };
}

/** Everything the engine takes from the platform; tests pass fakes. */
export interface EngineDeps {
  createMediaElement(): HTMLMediaElement;
  createAudioContext(): AudioContext;
  createPitchStage(ctx: AudioContext): Promise<PitchStage>;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  loadHls(): Promise<HlsModule>;
  log(message: string, error?: unknown): void;
}

/**
 * How long both track players stay quiet (paused, ended or stopped) before the
 * audio context is suspended. A running context renders silence through the
 * whole graph and keeps the sound output busy, which costs CPU all the time;
 * a short pause keeps it running, so playing on is immediate.
 */
export const QUIET_SUSPEND_MS = 10_000;

/** The most the heard position is taken to trail the player's (the output's latency is about 0.2 s). */
const MAX_HEARD_LAG_S = 1;

/** Steps and step length of `fadeAndPause`: 40 × 250 ms = 10 s. */
export const FADE_STEPS = 40;
export const FADE_STEP_MS = 250;

interface Graph {
  ctx: AudioContext;
  fade: FadePair;
  preamp: Preamp;
  pitch: PitchShift;
  equalizer: EqualizerChain;
  analyser: AnalyserTap;
  leveller: Leveller;
  output: OutputLevel;
}

function isBlobUrl(url: string | null): url is string {
  return url !== null && url.startsWith('blob:');
}

export class AudioEngine extends Emitter<EngineEvents> {
  readonly elementA: HTMLMediaElement;
  readonly elementB: HTMLMediaElement;
  readonly radioElement: HTMLMediaElement;
  activeElementIndex: PlayerId = 'A';
  isRadioActive = false;
  isInitialized = false;
  soundCheckEnabled = false;
  currentVolume = 0.8;
  userMute = false;
  currentEQSettings: EqSettings = defaultEqSettings();
  activeUrlA: string | null = null;
  activeUrlB: string | null = null;

  private graph: Graph | null = null;
  private initPromise: Promise<void> | null = null;
  private speed = 1;
  private pitch = 0;
  private hls: HlsLike | null = null;
  /** Bounds the radio player's start and its stalls, so a dead station never leaves it hanging. */
  private readonly streamGuard: StreamGuard;
  /** The stream the radio player holds; null when it holds none (never started, dropped or lost). */
  private stream: string | null = null;
  /** Counts stream starts, so a start that was overtaken leaves the newer stream alone. */
  private streamStarts = 0;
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
    this.radioElement = deps.createMediaElement();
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
    this.streamGuard = new StreamGuard(this.radioElement, { onLost: (reason) => this.onStreamLost(reason) });
  }

  // ---- snapshot for views -------------------------------------------------

  getSnapshot = (): EngineSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => this.on('change', listener);

  private publish(patch: Partial<EngineSnapshot>): void {
    const next: EngineSnapshot = {
      ...this.snapshot,
      activeElementIndex: this.activeElementIndex,
      isRadioActive: this.isRadioActive,
      isInitialized: this.isInitialized,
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
    if (this.isRadioActive) return this.radioElement;
    return this.activeElementIndex === 'A' ? this.elementA : this.elementB;
  }

  /** Position of the current player in seconds. */
  getCurrentTime(): number {
    return this.element.currentTime || 0;
  }

  /**
   * Seconds of the current track still on their way to the speaker: the
   * track player's position runs that far ahead of what is heard. 0 while
   * paused, for the radio (which plays outside the graph) and where the
   * context cannot tell.
   */
  getHeardLag(): number {
    const ctx = this.graph?.ctx;
    const el = this.element;
    if (!ctx || this.isRadioActive || el.paused) return 0;
    const heard = heardContextTime(ctx, performance.now());
    if (heard === null) return 0;
    // A stamp from before a resume can put the heard time past the rendered one or far behind it.
    return Math.min(MAX_HEARD_LAG_S, Math.max(0, (ctx.currentTime - heard) * el.playbackRate));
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
      if (!this.isRadioActive) this.publish({ position: this.element.currentTime || 0 });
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
    const current = id === 'radio' ? this.isRadioActive : !this.isRadioActive && id === this.activeElementIndex;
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

  private rememberedUrl(id: PlayerId): string | null {
    return id === 'A' ? this.activeUrlA : this.activeUrlB;
  }

  private remember(id: PlayerId, url: string | null): void {
    if (id === 'A') this.activeUrlA = url;
    else this.activeUrlB = url;
  }

  /** Releases the player's in-memory address, if it has one, and forgets it. */
  private releaseUrl(id: PlayerId): void {
    const url = this.rememberedUrl(id);
    if (isBlobUrl(url)) this.deps.revokeObjectURL(url);
    this.remember(id, null);
  }

  /** Gives a track player a new source: address, cross-origin mode, rate and pitch keeping. */
  private loadTrackPlayer(id: PlayerId, source: EngineSource): HTMLMediaElement {
    const el = this.player(id);
    // A new source supersedes the stop that an earlier crossfade armed for it.
    this.cancelPendingStop(id);
    this.releaseUrl(id);
    const url = typeof source === 'string' ? source : this.deps.createObjectURL(source);
    this.remember(id, url);
    el.crossOrigin = 'anonymous';
    el.src = url;
    this.applySpeedTo(el);
    this.keepPitch(el);
    return el;
  }

  private leaveRadio(): void {
    if (!this.isRadioActive) return;
    this.isRadioActive = false;
    this.dropStream();
  }

  /** Stops the radio player and lets its stream go (the connection is closed). */
  private dropStream(): void {
    this.streamGuard.stop();
    this.stream = null;
    this.radioElement.pause();
    this.destroyHls();
    this.clearSource(this.radioElement);
  }

  private onStreamLost(reason: StreamLoss): void {
    const url = this.stream;
    if (url === null) return;
    this.deps.log('Radio stream lost:', reason);
    this.dropStream();
    this.emit('radiofailure', { url, reason });
  }

  /** The address of the stream the radio player holds (started or starting), or null. */
  get streamUrl(): string | null {
    return this.stream;
  }

  private destroyHls(): void {
    if (this.hls) {
      this.hls.destroy();
      this.hls = null;
    }
  }

  private async start(el: HTMLMediaElement): Promise<void> {
    await el.play();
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
    if (!ctx || ctx.state !== 'running' || !this.elementA.paused || !this.elementB.paused) return;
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
    try {
      const sources = {
        A: ctx.createMediaElementSource(this.elementA),
        B: ctx.createMediaElementSource(this.elementB),
      };
      const fade = new FadePair(ctx, sources, this.activeElementIndex);
      const preamp = new Preamp(ctx);
      // Without its processor the pitch stage stays a plain connection; the rest of the chain still works.
      const pitch = new PitchShift(ctx, () => this.deps.createPitchStage(ctx), this.deps.log);
      const equalizer = new EqualizerChain(ctx);
      const analyser = new AnalyserTap(ctx);
      const leveller = new Leveller(ctx);
      const output = new OutputLevel(ctx, this.outputLevel());
      const chain: Stage[] = [preamp, pitch, equalizer, analyser, leveller, output];
      fade.connect(preamp.input);
      chainStages(chain, ctx.destination);
      this.graph = { ctx, fade, preamp, pitch, equalizer, analyser, leveller, output };
      this.applySoundCheckSettings();
      this.isInitialized = true;
      this.applyAllEQSettings();
      this.publish({});
    } catch (error) {
      this.deps.log('Failed to initialize Web Audio API Context', error);
      return;
    }
    await this.graph.pitch.set(this.pitch);
  }

  /** The main gain's level: the volume, or 0 while muted. */
  private outputLevel(): number {
    return this.userMute ? 0 : this.currentVolume;
  }

  // ---- playing ----------------------------------------------------------------

  /** Plays a source on the active track player at once, without a fade. */
  async playFile(source: EngineSource): Promise<void> {
    this.playRequest += 1;
    this.leaveRadio();
    await this.prepareContext();
    const id = this.activeElementIndex;
    const el = this.loadTrackPlayer(id, source);
    const graph = this.graph;
    // A crossfade still running is cut: its outgoing player goes silent at
    // once and its own deferred stop pauses it.
    graph?.fade.set(id);
    this.publish({ position: 0 });
    await this.start(el);
  }

  /** Plays a source on the other track player and crossfades over `seconds`. */
  async playFileWithCrossfade(source: EngineSource, seconds: number): Promise<void> {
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
    const graph = this.graph;
    if (!graph || seconds <= 0) {
      await this.playFile(source);
      return;
    }
    const outgoing = this.activeElementIndex;
    const incoming = this.other(outgoing);
    const incomingEl = this.loadTrackPlayer(incoming, source);
    graph.fade.silence(incoming);
    await this.start(incomingEl);
    if (pauses !== this.pauses) {
      incomingEl.pause();
      throw abandoned();
    }
    // Both ramps start from where the gains are now, also mid-way through an
    // earlier fade, and are linear: each player is at 0.5 half-way.
    graph.fade.crossfade(incoming, seconds);

    this.activeElementIndex = incoming;
    this.publish({ position: incomingEl.currentTime || 0, duration: this.durationOf(incomingEl) });

    this.cancelPendingStop(outgoing);
    const outgoingEl = this.player(outgoing);
    this.pendingStop[outgoing] = setTimeout(
      () => {
        this.pendingStop[outgoing] = null;
        outgoingEl.pause();
        this.clearSource(outgoingEl);
        // Its address is released when it gets its next source.
      },
      seconds * 1000 + 100,
    );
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
    for (const id of ['A', 'B'] as const) {
      this.cancelPendingStop(id);
      const el = this.player(id);
      el.pause();
      this.clearSource(el);
      this.releaseUrl(id);
    }
    this.isRadioActive = true;
    this.dropStream();
    this.stream = url;
    const start = ++this.streamStarts;
    const radio = this.radioElement;
    radio.volume = this.currentVolume;
    radio.muted = this.userMute;
    // A live stream has no end; the bar shows it as live from the start.
    this.publish({ position: 0, duration: Infinity });
    try {
      await this.streamGuard.start(async () => {
        if (isHlsAddress(url)) {
          const Hls = await this.deps.loadHls();
          if (start !== this.streamStarts) throw new Error('The stream was replaced before it started');
          if (Hls.isSupported()) {
            await this.attachHls(Hls, url);
          } else {
            radio.src = url;
          }
        } else {
          radio.src = url;
        }
        radio.playbackRate = 1;
        await this.start(radio);
      });
      this.emit('radiostarted', { url });
    } catch (error) {
      // A newer stream or a track may have taken the player meanwhile; only this start's own stream is dropped.
      if (start === this.streamStarts && this.stream !== null) this.dropStream();
      throw error;
    }
  }

  private attachHls(Hls: HlsModule, url: string): Promise<void> {
    const hls = Hls.create();
    this.hls = hls;
    return new Promise<void>((resolve, reject) => {
      let settled = false;
      hls.on(Hls.events.MANIFEST_PARSED, () => {
        if (!settled) {
          settled = true;
          resolve();
        }
      });
      hls.on(Hls.events.ERROR, (_event, data) => {
        if (!data.fatal || this.hls !== hls) return;
        if (!settled) {
          settled = true;
          reject(new Error(`HLS stream failed: ${data.details ?? 'unknown error'}`));
        } else {
          this.deps.log('Radio stream error:', data.details);
          this.streamGuard.lose('error');
        }
      });
      hls.attachMedia(this.radioElement);
      hls.loadSource(url);
    });
  }

  /**
   * Starts the current player. A track player whose context was suspended
   * after a quiet spell starts once the context runs again: started earlier,
   * its first moments would go to an output that is not yet running.
   */
  play(): void {
    this.cancelQuietSpell();
    const el = this.element;
    if (!this.isRadioActive) this.applySpeedTo(el);
    const request = this.playRequest;
    const ctx = this.graph?.ctx;
    const ready =
      !this.isRadioActive && ctx && ctx.state === 'suspended'
        ? ctx.resume().catch((error: unknown) => this.deps.log('Could not resume the audio context:', error))
        : null;
    const start = () => el.play().catch((error: unknown) => this.deps.log('Playback error:', error));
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
    this.element.pause();
  }

  seek(seconds: number): void {
    if (!Number.isFinite(seconds)) return;
    this.element.currentTime = seconds;
    this.publish({ position: seconds });
  }

  /**
   * Gives the current player a source at time 0 without playing it, so that
   * play starts it (used when a queue is loaded or switched while paused).
   */
  async preload(source: EngineSource): Promise<void> {
    this.playRequest += 1;
    this.leaveRadio();
    const id = this.activeElementIndex;
    const el = this.loadTrackPlayer(id, source);
    el.currentTime = 0;
    const graph = this.graph;
    graph?.fade.set(id);
    this.publish({ position: 0 });
  }

  // ---- levels -----------------------------------------------------------------

  setVolume(value: number): void {
    const v = Number.isNaN(value) ? 0 : Math.min(1, Math.max(0, value));
    this.currentVolume = v;
    if (this.graph && !this.userMute) this.graph.output.set(v);
    // Track players get it a second time as their own volume: the heard level
    // follows the square of the slider. The radio player gets it once.
    this.elementA.volume = v;
    this.elementB.volume = v;
    this.radioElement.volume = v;
  }

  setMute(muted: boolean): void {
    this.userMute = muted;
    this.graph?.output.set(this.outputLevel());
    this.elementA.muted = muted;
    this.elementB.muted = muted;
    this.radioElement.muted = muted;
  }

  /** Sets the rate of both track players, for this and every later source; radio stays at 1. */
  setSpeed(rate: number): void {
    if (!Number.isFinite(rate) || rate <= 0) return;
    this.speed = rate;
    this.applySpeedTo(this.elementA);
    this.applySpeedTo(this.elementB);
  }

  getSpeed(): number {
    return this.speed;
  }

  async setPitch(semitones: number): Promise<void> {
    this.pitch = semitones;
    // The controller sets the pitch while the page starts, which builds the
    // graph before anything plays. The context then waits suspended until the
    // first playback resumes it, so an idle player runs no audio thread (an
    // engine may start a new context running).
    this.initPromise ??= this.buildGraph().then(() => this.suspendWhileIdle());
    await this.initPromise;
    const stage = this.graph?.pitch;
    if (stage) {
      await stage.set(semitones);
      this.pitch = stage.pitch ?? this.pitch;
    }
  }

  getPitch(): number {
    return this.graph?.pitch?.pitch ?? this.pitch;
  }

  // ---- equalizer ----------------------------------------------------------------

  /** Takes a whole equalizer record: each band, the pre-amplifier, both shelves, then on/off. */
  setEqSettings(eq: EqSettings): void {
    eq.bands.forEach((gain, i) => this.setEQBand(i, gain));
    this.setPreamp(eq.preamp);
    this.setBassBoost(eq.bassBoost);
    this.setTrebleBoost(eq.trebleBoost);
    this.setEQEnabled(eq.enabled);
  }

  setEQBand(index: number, gainDb: number): void {
    if (index < 0 || index >= EQ_FREQUENCIES.length) return;
    const bands = this.currentEQSettings.bands.slice();
    bands[index] = gainDb;
    this.currentEQSettings = { ...this.currentEQSettings, bands };
    if (this.graph && this.currentEQSettings.enabled) {
      this.graph.equalizer.setBand(index, gainDb);
    }
  }

  setPreamp(db: number): void {
    this.currentEQSettings = { ...this.currentEQSettings, preamp: db };
    // Heard at once, also while the equalizer is off (as the panel's knob always was).
    this.graph?.preamp.set(db, true);
  }

  setBassBoost(percent: number): void {
    this.currentEQSettings = { ...this.currentEQSettings, bassBoost: percent };
    this.graph?.equalizer.setBass(percent);
  }

  setTrebleBoost(percent: number): void {
    this.currentEQSettings = { ...this.currentEQSettings, trebleBoost: percent };
    this.graph?.equalizer.setTreble(percent);
  }

  setEQEnabled(enabled: boolean): void {
    this.currentEQSettings = { ...this.currentEQSettings, enabled };
    this.applyAllEQSettings();
  }

  /** Applies the stored record to the filters, or neutral values while disabled. */
  applyAllEQSettings(): void {
    const graph = this.graph;
    if (!graph) return;
    const eq = this.currentEQSettings;
    graph.equalizer.set(eq);
    graph.preamp.set(eq.preamp, eq.enabled);
  }

  /** 128 bytes of frequency data from the analyser, or null before the graph exists. */
  getAnalyserData(): Uint8Array | null {
    return this.graph?.analyser.read() ?? null;
  }

  // ---- sound check ------------------------------------------------------------------

  applySoundCheckSettings(): void {
    this.graph?.leveller.set(this.soundCheckEnabled);
  }

  setSoundCheck(enabled: boolean): void {
    this.soundCheckEnabled = enabled;
    this.applySoundCheckSettings();
  }

  isSoundCheckEnabled(): boolean {
    return this.soundCheckEnabled;
  }

  // ---- fade-out -------------------------------------------------------------------

  /** Fades the main gain to 0 over 40 × 250 ms, pauses, restores the level, then calls `done`. */
  fadeAndPause(done: () => void): void {
    const graph = this.graph;
    if (this.isRadioActive || !graph) {
      this.pause();
      done();
      return;
    }
    this.cancelFade();
    const start = this.userMute ? 0 : this.currentVolume;
    let step = 0;
    this.fadeTimer = setInterval(() => {
      step += 1;
      graph.output.set(start * (1 - step / FADE_STEPS));
      if (step >= FADE_STEPS) {
        this.cancelFade();
        this.pause();
        graph.output.set(this.outputLevel());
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
    this.graph?.output.set(this.outputLevel());
  }

  private cancelFade(): void {
    if (this.fadeTimer !== null) clearInterval(this.fadeTimer);
    this.fadeTimer = null;
  }

  /** Stops timers and listeners and takes the graph apart; the engine lives as long as the page, so this serves tests. */
  dispose(): void {
    this.cancelFade();
    this.cancelQuietSpell();
    this.cancelPendingStop('A');
    this.cancelPendingStop('B');
    this.destroyHls();
    this.streamGuard.dispose();
    for (const off of this.detach.splice(0)) off();
    const graph = this.graph;
    if (graph)
      for (const stage of [
        graph.fade,
        graph.preamp,
        graph.pitch,
        graph.equalizer,
        graph.analyser,
        graph.leveller,
        graph.output,
      ])
        stage?.dispose();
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
