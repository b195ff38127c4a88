// The audio engine: the one object through which the page makes sound.
//
// Two track players ("A" and "B") take turns so one can fade out while the
// other fades in; both feed one processing graph:
//
//   A → fadeGainA ┐
//   B → fadeGainB ┴→ preamp → pitch shifter → 10 peaking bands → low shelf →
//   high shelf → analyser → compressor (sound check) → mainGain → output
//
// The radio player never enters the graph. The engine only carries out what
// the controller decides; it never starts a track on its own. It reports its
// players' events and a small snapshot (for React's useSyncExternalStore).
import { Emitter } from './emitter';
import { isHlsAddress } from './streams';
import {
  EQ_FREQUENCIES,
  SOUND_CHECK_OFF,
  SOUND_CHECK_ON,
  defaultEqSettings,
  preampLinear,
  shelfGainDb,
  type EqSettings,
} from './eq';
import { createPitchShifter } from './pitchShifter';

export type PlayerId = 'A' | 'B';
/** A text address the players can open, or an in-memory file object. */
export type EngineSource = string | Blob;

export interface EngineEvents {
  /** A track player's position moved. */
  timeupdate: { player: PlayerId };
  /** A track player reached its end. */
  ended: { player: PlayerId };
  /** A player learned its medium's duration; `current` tells whether it is `element`. */
  loadedmetadata: { player: PlayerId | 'radio'; current: boolean; duration: number };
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

/** The pitch stage as the engine needs it. */
export interface PitchStage {
  readonly node: AudioNode;
  pitch: number;
  setPitch(semitones: number): void;
}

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

/** Steps and step length of `fadeAndPause`: 40 × 250 ms = 10 s. */
export const FADE_STEPS = 40;
export const FADE_STEP_MS = 250;

interface Graph {
  ctx: AudioContext;
  sourceNodeA: MediaElementAudioSourceNode;
  sourceNodeB: MediaElementAudioSourceNode;
  fadeGainA: GainNode;
  fadeGainB: GainNode;
  preampGain: GainNode;
  pitchShifter: PitchStage | null;
  eqFilters: BiquadFilterNode[];
  bassFilter: BiquadFilterNode;
  trebleFilter: BiquadFilterNode;
  analyser: AnalyserNode;
  compressorNode: DynamicsCompressorNode;
  mainGain: GainNode;
}

function isBlobUrl(url: string | null): url is string {
  return url !== null && url.startsWith('blob:');
}

/** Sets an audio parameter now, dropping anything scheduled after now. */
function setNow(param: AudioParam, value: number, at: number): void {
  param.cancelScheduledValues(at);
  param.setValueAtTime(value, at);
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
  /** Deferred stop of each player, owned by the crossfade that faded it out. */
  private readonly pendingStop: Record<PlayerId, ReturnType<typeof setTimeout> | null> = { A: null, B: null };
  private fadeTimer: ReturnType<typeof setInterval> | null = null;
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
    this.listen(el, 'ended', () => this.emit('ended', { player: id }));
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
    this.radioElement.pause();
    this.destroyHls();
    this.clearSource(this.radioElement);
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

  private async suspendWhileIdle(): Promise<void> {
    const ctx = this.graph?.ctx;
    if (!ctx || ctx.state !== 'running' || !this.elementA.paused || !this.elementB.paused) return;
    await ctx.suspend().catch((error: unknown) => this.deps.log('Could not suspend the idle audio context:', error));
  }

  // ---- graph ----------------------------------------------------------------

  /**
   * Builds the graph once. The pitch processor's module loads asynchronously,
   * so building is a promise that every caller shares; settings given in the
   * meantime are stored and applied when the graph comes up.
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
    let pitchShifter: PitchStage | null = null;
    try {
      pitchShifter = await this.deps.createPitchStage(ctx);
    } catch (error) {
      // The rest of the chain is still worth having; the stage is then a plain link.
      this.deps.log('Failed to load the pitch shifter:', error);
    }
    try {
      const now = ctx.currentTime;
      const sourceNodeA = ctx.createMediaElementSource(this.elementA);
      const sourceNodeB = ctx.createMediaElementSource(this.elementB);
      const fadeGainA = ctx.createGain();
      const fadeGainB = ctx.createGain();
      fadeGainA.gain.setValueAtTime(this.activeElementIndex === 'A' ? 1 : 0, now);
      fadeGainB.gain.setValueAtTime(this.activeElementIndex === 'B' ? 1 : 0, now);
      sourceNodeA.connect(fadeGainA);
      sourceNodeB.connect(fadeGainB);
      const preampGain = ctx.createGain();
      preampGain.gain.setValueAtTime(1, now);
      fadeGainA.connect(preampGain);
      fadeGainB.connect(preampGain);
      let tail: AudioNode = preampGain;
      if (pitchShifter) {
        preampGain.connect(pitchShifter.node);
        pitchShifter.setPitch(this.pitch);
        tail = pitchShifter.node;
      }
      const eqFilters = EQ_FREQUENCIES.map((frequency) => {
        const filter = ctx.createBiquadFilter();
        filter.type = 'peaking';
        filter.frequency.setValueAtTime(frequency, now);
        filter.Q.setValueAtTime(1, now);
        filter.gain.setValueAtTime(0, now);
        tail.connect(filter);
        tail = filter;
        return filter;
      });
      const bassFilter = ctx.createBiquadFilter();
      bassFilter.type = 'lowshelf';
      bassFilter.frequency.setValueAtTime(150, now);
      bassFilter.gain.setValueAtTime(0, now);
      tail.connect(bassFilter);
      const trebleFilter = ctx.createBiquadFilter();
      trebleFilter.type = 'highshelf';
      trebleFilter.frequency.setValueAtTime(6000, now);
      trebleFilter.gain.setValueAtTime(0, now);
      bassFilter.connect(trebleFilter);
      const analyser = ctx.createAnalyser();
      analyser.fftSize = 256;
      trebleFilter.connect(analyser);
      const compressorNode = ctx.createDynamicsCompressor();
      analyser.connect(compressorNode);
      const mainGain = ctx.createGain();
      mainGain.gain.setValueAtTime(this.userMute ? 0 : this.currentVolume, now);
      compressorNode.connect(mainGain);
      mainGain.connect(ctx.destination);
      this.graph = {
        ctx,
        sourceNodeA,
        sourceNodeB,
        fadeGainA,
        fadeGainB,
        preampGain,
        pitchShifter,
        eqFilters,
        bassFilter,
        trebleFilter,
        analyser,
        compressorNode,
        mainGain,
      };
      this.applySoundCheckSettings();
      this.isInitialized = true;
      this.applyAllEQSettings();
      this.publish({});
    } catch (error) {
      this.deps.log('Failed to initialize Web Audio API Context', error);
    }
  }

  private fadeGain(id: PlayerId): GainNode | null {
    if (!this.graph) return null;
    return id === 'A' ? this.graph.fadeGainA : this.graph.fadeGainB;
  }

  // ---- playing ----------------------------------------------------------------

  /** Plays a source on the active track player at once, without a fade. */
  async playFile(source: EngineSource): Promise<void> {
    this.leaveRadio();
    await this.prepareContext();
    const id = this.activeElementIndex;
    const el = this.loadTrackPlayer(id, source);
    const graph = this.graph;
    if (graph) {
      const now = graph.ctx.currentTime;
      setNow(this.fadeGain(id)!.gain, 1, now);
      // A crossfade still running is cut: its outgoing player goes silent at
      // once and its own deferred stop pauses it.
      setNow(this.fadeGain(this.other(id))!.gain, 0, now);
    }
    this.publish({ position: 0 });
    await this.start(el);
  }

  /** Plays a source on the other track player and crossfades over `seconds`. */
  async playFileWithCrossfade(source: EngineSource, seconds: number): Promise<void> {
    this.leaveRadio();
    await this.prepareContext();
    const graph = this.graph;
    if (!graph || seconds <= 0) {
      await this.playFile(source);
      return;
    }
    const outgoing = this.activeElementIndex;
    const incoming = this.other(outgoing);
    const incomingEl = this.loadTrackPlayer(incoming, source);
    const inGain = this.fadeGain(incoming)!.gain;
    const outGain = this.fadeGain(outgoing)!.gain;
    setNow(inGain, 0, graph.ctx.currentTime);
    await this.start(incomingEl);

    const t0 = graph.ctx.currentTime;
    // Both ramps start from where the gains are now, also mid-way through an
    // earlier fade, and are linear: each player is at 0.5 half-way.
    const held = outGain.value;
    outGain.cancelScheduledValues(t0);
    outGain.setValueAtTime(held, t0);
    outGain.linearRampToValueAtTime(0, t0 + seconds);
    inGain.cancelScheduledValues(t0);
    inGain.setValueAtTime(0, t0);
    inGain.linearRampToValueAtTime(1, t0 + seconds);

    this.activeElementIndex = incoming;
    this.publish({ position: incomingEl.currentTime || 0, duration: this.durationOf(incomingEl) });

    this.cancelPendingStop(outgoing);
    const outgoingEl = this.player(outgoing);
    this.pendingStop[outgoing] = setTimeout(() => {
      this.pendingStop[outgoing] = null;
      outgoingEl.pause();
      this.clearSource(outgoingEl);
      // Its address is released when it gets its next source.
    }, seconds * 1000 + 100);
  }

  private durationOf(el: HTMLMediaElement): number {
    return Number.isNaN(el.duration) ? this.snapshot.duration : el.duration;
  }

  /** Switches to the radio player and plays a stream; `.m3u8` goes through hls.js. */
  async playStream(url: string): Promise<void> {
    for (const id of ['A', 'B'] as const) {
      this.cancelPendingStop(id);
      const el = this.player(id);
      el.pause();
      this.clearSource(el);
      this.releaseUrl(id);
    }
    this.isRadioActive = true;
    this.destroyHls();
    const radio = this.radioElement;
    radio.volume = this.currentVolume;
    radio.muted = this.userMute;
    this.publish({ position: 0 });
    if (isHlsAddress(url)) {
      const Hls = await this.deps.loadHls();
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
        if (!data.fatal) return;
        if (!settled) {
          settled = true;
          reject(new Error(`HLS stream failed: ${data.details ?? 'unknown error'}`));
        } else {
          this.deps.log('Radio stream error:', data.details);
        }
      });
      hls.attachMedia(this.radioElement);
      hls.loadSource(url);
    });
  }

  /** Resumes a suspended context (without waiting) and starts the current player. */
  play(): void {
    const ctx = this.graph?.ctx;
    if (ctx && ctx.state === 'suspended') void ctx.resume().catch(() => undefined);
    const el = this.element;
    if (!this.isRadioActive) this.applySpeedTo(el);
    void el.play().catch((error: unknown) => this.deps.log('Playback error:', error));
  }

  pause(): void {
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
    this.leaveRadio();
    const id = this.activeElementIndex;
    const el = this.loadTrackPlayer(id, source);
    el.currentTime = 0;
    const graph = this.graph;
    if (graph) {
      const now = graph.ctx.currentTime;
      setNow(this.fadeGain(id)!.gain, 1, now);
      setNow(this.fadeGain(this.other(id))!.gain, 0, now);
    }
    this.publish({ position: 0 });
  }

  // ---- levels -----------------------------------------------------------------

  setVolume(value: number): void {
    const v = Number.isNaN(value) ? 0 : Math.min(1, Math.max(0, value));
    this.currentVolume = v;
    if (this.graph && !this.userMute) setNow(this.graph.mainGain.gain, v, this.graph.ctx.currentTime);
    // Track players get it a second time as their own volume: the heard level
    // follows the square of the slider. The radio player gets it once.
    this.elementA.volume = v;
    this.elementB.volume = v;
    this.radioElement.volume = v;
  }

  setMute(muted: boolean): void {
    this.userMute = muted;
    if (this.graph) setNow(this.graph.mainGain.gain, muted ? 0 : this.currentVolume, this.graph.ctx.currentTime);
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
    const shifter = this.graph?.pitchShifter;
    if (shifter) {
      shifter.setPitch(semitones);
      this.pitch = shifter.pitch;
    }
  }

  getPitch(): number {
    return this.graph?.pitchShifter?.pitch ?? this.pitch;
  }

  // ---- equalizer ----------------------------------------------------------------

  setEQBand(index: number, gainDb: number): void {
    if (index < 0 || index >= EQ_FREQUENCIES.length) return;
    const bands = this.currentEQSettings.bands.slice();
    bands[index] = gainDb;
    this.currentEQSettings = { ...this.currentEQSettings, bands };
    if (this.graph && this.currentEQSettings.enabled) {
      setNow(this.graph.eqFilters[index].gain, gainDb, this.graph.ctx.currentTime);
    }
  }

  setPreamp(db: number): void {
    this.currentEQSettings = { ...this.currentEQSettings, preamp: db };
    if (this.graph) setNow(this.graph.preampGain.gain, preampLinear(db), this.graph.ctx.currentTime);
  }

  setBassBoost(percent: number): void {
    this.currentEQSettings = { ...this.currentEQSettings, bassBoost: percent };
    if (this.graph) setNow(this.graph.bassFilter.gain, shelfGainDb(percent), this.graph.ctx.currentTime);
  }

  setTrebleBoost(percent: number): void {
    this.currentEQSettings = { ...this.currentEQSettings, trebleBoost: percent };
    if (this.graph) setNow(this.graph.trebleFilter.gain, shelfGainDb(percent), this.graph.ctx.currentTime);
  }

  setEQEnabled(enabled: boolean): void {
    this.currentEQSettings = { ...this.currentEQSettings, enabled };
    this.applyAllEQSettings();
  }

  /** Applies the stored record to the filters, or neutral values while disabled. */
  applyAllEQSettings(): void {
    const graph = this.graph;
    if (!graph) return;
    const now = graph.ctx.currentTime;
    const eq = this.currentEQSettings;
    graph.eqFilters.forEach((filter, i) => setNow(filter.gain, eq.enabled ? (eq.bands[i] ?? 0) : 0, now));
    setNow(graph.preampGain.gain, eq.enabled ? preampLinear(eq.preamp) : 1, now);
    setNow(graph.bassFilter.gain, eq.enabled ? shelfGainDb(eq.bassBoost) : 0, now);
    setNow(graph.trebleFilter.gain, eq.enabled ? shelfGainDb(eq.trebleBoost) : 0, now);
  }

  /** 128 bytes of frequency data from the analyser, or null before the graph exists. */
  getAnalyserData(): Uint8Array | null {
    const analyser = this.graph?.analyser;
    if (!analyser) return null;
    const data = new Uint8Array(analyser.frequencyBinCount);
    analyser.getByteFrequencyData(data);
    return data;
  }

  // ---- sound check ------------------------------------------------------------------

  applySoundCheckSettings(): void {
    const graph = this.graph;
    if (!graph) return;
    const c = graph.compressorNode;
    const now = graph.ctx.currentTime;
    const s = this.soundCheckEnabled ? SOUND_CHECK_ON : SOUND_CHECK_OFF;
    c.threshold.setValueAtTime(s.threshold, now);
    c.knee.setValueAtTime(s.knee, now);
    c.ratio.setValueAtTime(s.ratio, now);
    c.attack.setValueAtTime(s.attack, now);
    c.release.setValueAtTime(s.release, now);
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
      setNow(graph.mainGain.gain, start * (1 - step / FADE_STEPS), graph.ctx.currentTime);
      if (step >= FADE_STEPS) {
        this.cancelFade();
        this.pause();
        setNow(graph.mainGain.gain, this.userMute ? 0 : this.currentVolume, graph.ctx.currentTime);
        done();
      }
    }, FADE_STEP_MS);
  }

  private cancelFade(): void {
    if (this.fadeTimer !== null) clearInterval(this.fadeTimer);
    this.fadeTimer = null;
  }

  /** Stops timers and listeners; the engine lives as long as the page, so this serves tests. */
  dispose(): void {
    this.cancelFade();
    this.cancelPendingStop('A');
    this.cancelPendingStop('B');
    this.destroyHls();
    for (const off of this.detach.splice(0)) off();
  }
}

// ---- the page's single instance ------------------------------------------------

function browserDeps(): EngineDeps {
  return {
    createMediaElement: () => new Audio(),
    createAudioContext: () => new AudioContext(),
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
