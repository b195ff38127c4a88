// Fakes of the media elements and the Web Audio nodes the engine uses, for
// tests. Audio parameters keep their automation events and compute the value
// at any time, so gain laws and ramps can be checked exactly.
import type { AudioEngine, EngineDeps, HlsLike, HlsModule, PitchStage } from '../engine';
import type { StageName } from '../graph';

type ParamEvent = { kind: 'set' | 'ramp'; value: number; time: number };

export class FakeParam {
  events: ParamEvent[] = [];
  constructor(
    private readonly clock: { currentTime: number },
    private initial: number,
  ) {}
  get value(): number {
    return this.valueAt(this.clock.currentTime);
  }
  set value(v: number) {
    this.initial = v;
    this.events = [];
  }
  setValueAtTime(value: number, time: number) {
    this.events.push({ kind: 'set', value, time });
    this.events.sort((a, b) => a.time - b.time);
    return this;
  }
  linearRampToValueAtTime(value: number, time: number) {
    this.events.push({ kind: 'ramp', value, time });
    this.events.sort((a, b) => a.time - b.time);
    return this;
  }
  /** A curve is linear between its points: a set at its start and a ramp to each further point. */
  setValueCurveAtTime(values: ArrayLike<number>, time: number, duration: number) {
    this.setValueAtTime(values[0], time);
    for (let i = 1; i < values.length; i++) {
      this.linearRampToValueAtTime(values[i], time + (duration * i) / (values.length - 1));
    }
    return this;
  }
  cancelScheduledValues(time: number) {
    this.events = this.events.filter((e) => e.time < time);
    return this;
  }
  /** Drops what is scheduled from `time` on and holds the value it had reached then. */
  cancelAndHoldAtTime(time: number) {
    const held = this.valueAt(time);
    this.events = this.events.filter((e) => e.time < time);
    this.events.push({ kind: 'set', value: held, time });
    return this;
  }
  /** Value under the Web Audio automation rules for set and linear-ramp events. */
  valueAt(t: number): number {
    let value = this.initial;
    let prevTime = 0;
    for (const e of this.events) {
      if (e.time > t) {
        if (e.kind === 'ramp') {
          const span = e.time - prevTime;
          return span <= 0 ? e.value : value + ((e.value - value) * (t - prevTime)) / span;
        }
        break;
      }
      value = e.value;
      prevTime = e.time;
    }
    return value;
  }
}

export class FakeNode {
  readonly outputs: FakeNode[] = [];
  constructor(readonly kind: string) {}
  connect(target: FakeNode) {
    this.outputs.push(target);
    return target;
  }
  /** Drops every output, or only the one to `target`. */
  disconnect(target?: FakeNode) {
    if (!target) {
      this.outputs.length = 0;
      return;
    }
    const at = this.outputs.indexOf(target);
    if (at < 0) throw new Error('not connected');
    this.outputs.splice(at, 1);
  }
}

export class FakeAnalyser extends FakeNode {
  fftSize = 2048;
  constructor() {
    super('analyser');
  }
  get frequencyBinCount() {
    return this.fftSize / 2;
  }
  getByteFrequencyData(data: Uint8Array) {
    data.fill(7);
  }
}

export class FakeContext {
  currentTime = 0;
  state: 'suspended' | 'running' = 'suspended';
  readonly destination = new FakeNode('destination');
  readonly created: FakeNode[] = [];
  resumeCalls = 0;
  suspendCalls = 0;
  /** While set, resume() waits for `finishResume()`, as a real output takes a moment to start. */
  slowResume = false;
  private pendingResume: (() => void) | null = null;
  async resume() {
    this.resumeCalls += 1;
    if (this.slowResume) await new Promise<void>((done) => (this.pendingResume = done));
    this.state = 'running';
  }
  /** Completes a resume held by `slowResume`. */
  finishResume() {
    this.pendingResume?.();
    this.pendingResume = null;
  }
  async suspend() {
    this.suspendCalls += 1;
    this.state = 'suspended';
  }
  private make<T extends FakeNode>(node: T): T {
    this.created.push(node);
    return node;
  }
  /** Buffer sources made, in order; `finish()` ends one as the audio thread would. */
  readonly bufferSources: FakeBufferSource[] = [];
  createBufferSource() {
    const node = this.make(new FakeBufferSource());
    this.bufferSources.push(node);
    return node;
  }
  createBuffer(channels: number, length: number, rate: number) {
    return new FakeBuffer(channels, length, rate);
  }
  /** A fake decoder: every byte of the file is 10 ms of sound at 48 kHz. */
  async decodeAudioData(bytes: ArrayBuffer) {
    return new FakeBuffer(2, bytes.byteLength * 480, 48000);
  }
  createMediaElementSource(el: FakeMedia) {
    return this.make(Object.assign(new FakeNode('source'), { mediaElement: el }));
  }
  createGain() {
    return this.make(Object.assign(new FakeNode('gain'), { gain: new FakeParam(this, 1) }));
  }
  createBiquadFilter() {
    return this.make(
      Object.assign(new FakeNode('biquad'), {
        type: 'lowpass',
        frequency: new FakeParam(this, 350),
        Q: new FakeParam(this, 1),
        gain: new FakeParam(this, 0),
      }),
    );
  }
  createAnalyser() {
    return this.make(new FakeAnalyser());
  }
  createDynamicsCompressor() {
    return this.make(
      Object.assign(new FakeNode('compressor'), {
        threshold: new FakeParam(this, -24),
        knee: new FakeParam(this, 30),
        ratio: new FakeParam(this, 12),
        attack: new FakeParam(this, 0.003),
        release: new FakeParam(this, 0.25),
      }),
    );
  }
}

export class FakeBuffer {
  private readonly data: Float32Array[];
  constructor(
    readonly numberOfChannels: number,
    readonly length: number,
    readonly sampleRate: number,
  ) {
    this.data = Array.from({ length: numberOfChannels }, () => new Float32Array(0));
  }
  get duration() {
    return this.length / this.sampleRate;
  }
  getChannelData(ch: number) {
    return this.data[ch];
  }
  copyToChannel(source: Float32Array, ch: number) {
    this.data[ch] = source.slice();
  }
}

export class FakeBufferSource extends FakeNode {
  buffer: FakeBuffer | null = null;
  onended: (() => void) | null = null;
  /** When and from where it was started, and whether it was stopped. */
  started: { when: number; offset: number } | null = null;
  stopped = false;
  constructor() {
    super('bufferSource');
  }
  start(when: number, offset: number) {
    this.started = { when, offset };
  }
  stop() {
    this.stopped = true;
    queueMicrotask(() => this.onended?.());
  }
  /** Test helper: it played to its end. */
  finish() {
    this.onended?.();
  }
}

/** A media element that starts when asked, unless its address is in `refused`. */
export class FakeMedia extends EventTarget {
  src = '';
  crossOrigin: string | null = null;
  currentTime = 0;
  duration = Number.NaN;
  paused = true;
  volume = 1;
  muted = false;
  playbackRate = 1;
  defaultPlaybackRate = 1;
  preservesPitch = false;
  loads = 0;
  static refused = new Set<string>();
  /** Addresses whose start never completes (a server that accepts and sends nothing). */
  static hanging = new Set<string>();
  private abortPending: (() => void) | null = null;
  removeAttribute(name: string) {
    if (name === 'src') this.src = '';
  }
  load() {
    this.loads += 1;
    // Like the real element: loading resets the rate to the default rate and aborts a pending start.
    this.playbackRate = this.defaultPlaybackRate;
    this.abort();
  }
  /** Times play() was asked for and allowed. */
  plays = 0;
  async play() {
    if (!this.src || FakeMedia.refused.has(this.src)) {
      throw new Error('NotSupportedError: no supported source');
    }
    this.plays += 1;
    if (!this.paused) return;
    this.paused = false;
    this.dispatchEvent(new Event('play'));
    if (FakeMedia.hanging.has(this.src)) {
      await new Promise<void>((_resolve, reject) => {
        this.abortPending = () => reject(new Error('AbortError: the play() request was interrupted'));
      });
    }
  }
  pause() {
    if (this.paused) return;
    this.paused = true;
    this.abort();
    this.dispatchEvent(new Event('pause'));
  }
  private abort() {
    const abort = this.abortPending;
    this.abortPending = null;
    abort?.();
  }
  /** Test helper: the medium played to its end (the element pauses, then reports the end). */
  end() {
    this.pause();
    this.dispatchEvent(new Event('ended'));
  }
  /** Test helper: the medium's duration becomes known. */
  metadata(duration: number) {
    this.duration = duration;
    this.dispatchEvent(new Event('loadedmetadata'));
  }
}

/**
 * The fake nodes of one stage of the engine's graph, in the stage's own order,
 * only those of `kind` ('gain', 'biquad', …) when given. Fails before the graph exists.
 */
export function stageNodes<T extends FakeNode = FakeNode>(engine: AudioEngine, stage: StageName, kind?: string): T[] {
  const found = engine.stage(stage);
  if (!found) throw new Error(`The engine has no graph, so no ${stage} stage`);
  const nodes = found.nodes as unknown as FakeNode[];
  return (kind === undefined ? nodes : nodes.filter((n) => n.kind === kind)) as T[];
}

export class FakePitch implements PitchStage {
  pitch = 0;
  readonly node = new FakeNode('pitch') as unknown as AudioNode;
  setPitch(semitones: number) {
    this.pitch = Math.min(6, Math.max(-6, semitones));
  }
}

export interface FakeAudio {
  deps: EngineDeps;
  ctx: FakeContext;
  media: FakeMedia[];
  revoked: string[];
  logs: unknown[][];
  hls: { instances: FakeHls[]; supported: boolean };
}

export class FakeHls implements HlsLike {
  handlers = new Map<string, (event: string, data: { fatal?: boolean; details?: string }) => void>();
  source = '';
  media: HTMLMediaElement | null = null;
  destroyed = false;
  loadSource(url: string) {
    this.source = url;
    queueMicrotask(() => this.handlers.get('manifestParsed')?.('manifestParsed', {}));
  }
  attachMedia(media: HTMLMediaElement) {
    this.media = media;
    (media as unknown as FakeMedia).src = 'blob:mse-1';
  }
  on(event: string, handler: (event: string, data: { fatal?: boolean; details?: string }) => void) {
    this.handlers.set(event, handler);
  }
  destroy() {
    this.destroyed = true;
  }
}

export function createFakeAudio(options: { failContext?: boolean; decoding?: boolean } = {}): FakeAudio {
  const ctx = new FakeContext();
  const media: FakeMedia[] = [];
  const revoked: string[] = [];
  const logs: unknown[][] = [];
  const hls = { instances: [] as FakeHls[], supported: true };
  let urls = 0;
  const module: HlsModule = {
    isSupported: () => hls.supported,
    create: () => {
      const h = new FakeHls();
      hls.instances.push(h);
      return h;
    },
    events: { MANIFEST_PARSED: 'manifestParsed', ERROR: 'hlsError' },
  };
  const deps: EngineDeps = {
    createMediaElement: () => {
      const m = new FakeMedia();
      media.push(m);
      return m as unknown as HTMLMediaElement;
    },
    createAudioContext: () => {
      if (options.failContext) throw new Error('no audio device');
      return ctx as unknown as AudioContext;
    },
    createPitchStage: async () => new FakePitch(),
    createObjectURL: () => `blob:fake-${++urls}`,
    revokeObjectURL: (url) => revoked.push(url),
    loadHls: async () => module,
    log: (...args) => logs.push(args),
    // A source's bytes: as many as its address has characters (see decodeAudioData).
    readBytes: options.decoding ? async (source) => new ArrayBuffer(String(source).length) : undefined,
  };
  return { deps, ctx, media, revoked, logs, hls };
}
