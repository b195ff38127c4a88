// The radio player: plays a live stream through its own media element, which
// never enters the engine's graph (a station's server need not allow the
// cross-origin reads the graph would need, and the stream wants none of the
// track stages). `.m3u8` playlists play through hls.js; the stream guard
// bounds the start and the stalls, so a dead station never leaves the player
// hanging.
import { isHlsAddress } from './streams';
import { StreamGuard, type StreamLoss } from './streamGuard';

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

export interface RadioDeps {
  loadHls(): Promise<HlsModule>;
  log(message: string, error?: unknown): void;
  /** A stream that had started was lost; it has been dropped and the player is paused. */
  onLost(url: string, reason: StreamLoss): void;
}

export class RadioPlayer {
  private hls: HlsLike | null = null;
  private readonly guard: StreamGuard;
  /** The stream the player holds; null when it holds none (never started, dropped or lost). */
  private stream: string | null = null;
  /** Counts stream starts, so a start that was overtaken leaves the newer stream alone. */
  private starts = 0;

  constructor(
    readonly element: HTMLMediaElement,
    private readonly deps: RadioDeps,
  ) {
    this.guard = new StreamGuard(element, { onLost: (reason) => this.onLost(reason) });
  }

  /** The address of the stream the player holds (started or starting), or null. */
  get streamUrl(): string | null {
    return this.stream;
  }

  /**
   * Drops any stream held and takes `url`, at the given level. Returns the
   * start itself, to be awaited: it fails when the stream cannot start, also
   * when it does not start within the guard's limit; the stream is then
   * dropped. The player holds the new stream before this returns.
   */
  play(url: string, volume: number, muted: boolean): Promise<void> {
    this.drop();
    this.stream = url;
    const start = ++this.starts;
    const radio = this.element;
    radio.volume = volume;
    radio.muted = muted;
    return this.guard
      .start(async () => {
        if (isHlsAddress(url)) {
          const Hls = await this.deps.loadHls();
          if (start !== this.starts) throw new Error('The stream was replaced before it started');
          if (Hls.isSupported()) {
            await this.attachHls(Hls, url);
          } else {
            radio.src = url;
          }
        } else {
          radio.src = url;
        }
        radio.playbackRate = 1;
        await radio.play();
      })
      .catch((error: unknown) => {
        // A newer stream or a track may have taken the player meanwhile; only this start's own stream is dropped.
        if (start === this.starts && this.stream !== null) this.drop();
        throw error;
      });
  }

  /** Stops the player and lets its stream go (the connection is closed). */
  drop(): void {
    this.guard.stop();
    this.stream = null;
    this.element.pause();
    this.destroyHls();
    this.element.removeAttribute('src');
    this.element.load();
  }

  setVolume(volume: number): void {
    this.element.volume = volume;
  }

  setMuted(muted: boolean): void {
    this.element.muted = muted;
  }

  dispose(): void {
    this.destroyHls();
    this.guard.dispose();
  }

  private onLost(reason: StreamLoss): void {
    const url = this.stream;
    if (url === null) return;
    this.deps.log('Radio stream lost:', reason);
    this.drop();
    this.deps.onLost(url, reason);
  }

  private destroyHls(): void {
    if (this.hls) {
      this.hls.destroy();
      this.hls = null;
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
          this.guard.lose('error');
        }
      });
      hls.attachMedia(this.element);
      hls.loadSource(url);
    });
  }
}
