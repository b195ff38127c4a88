// Keeps a live stream from hanging the radio player. A station that cannot be
// reached usually fails at once, but one whose server accepts the connection
// and then sends nothing would leave the player's start pending for as long as
// the network stack waits, and a stream that stops delivering mid-way leaves
// the player silently "playing". The guard bounds both: the start must
// succeed within `startMs`, and once playing, a stall (waiting for data while
// not paused) must recover within `stallMs`. Errors and the end of a live
// stream count as losses too.

/** Why a stream that had started was lost. */
export type StreamLoss = 'error' | 'ended' | 'stalled';

export const STREAM_START_LIMIT_MS = 15_000;
export const STREAM_STALL_LIMIT_MS = 15_000;

/** The start was given up: a newer stream took its place, or it took too long. */
export class StreamStartError extends Error {}

export interface StreamGuardOptions {
  /** Called when a stream that had started is lost; the guard is idle again by then. */
  onLost(reason: StreamLoss): void;
  startMs?: number;
  stallMs?: number;
}

interface Attempt {
  reject(error: unknown): void;
  resolve(): void;
}

export class StreamGuard {
  private phase: 'idle' | 'starting' | 'playing' = 'idle';
  private attempt: Attempt | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastTime = 0;
  private readonly detach: (() => void)[] = [];

  constructor(
    private readonly media: HTMLMediaElement,
    private readonly options: StreamGuardOptions,
  ) {
    const on = (type: string, handler: () => void) => {
      media.addEventListener(type, handler);
      this.detach.push(() => media.removeEventListener(type, handler));
    };
    on('error', () => this.lose('error'));
    on('ended', () => this.lose('ended'));
    // "stalled" comes when the download pauses (the buffer may still play on);
    // "waiting" when playback itself stops for want of data.
    on('waiting', () => this.stalling());
    on('stalled', () => this.stalling());
    on('playing', () => this.recovered());
    on('pause', () => this.recovered());
    on('timeupdate', () => {
      if (this.media.currentTime !== this.lastTime) this.recovered();
    });
  }

  /**
   * Runs a stream's start (`begin` resolves once the player plays) under the
   * start limit. Rejects on the first failure: `begin` rejecting, a player
   * error, the limit passing, or a newer `start` or `stop`.
   */
  start(begin: () => Promise<void>): Promise<void> {
    this.stop();
    this.phase = 'starting';
    return new Promise<void>((resolve, reject) => {
      const attempt: Attempt = { resolve, reject };
      this.attempt = attempt;
      const limit = this.options.startMs ?? STREAM_START_LIMIT_MS;
      this.arm(limit, () =>
        this.failStart(attempt, new StreamStartError(`The stream did not start within ${limit / 1000} s`)),
      );
      begin().then(
        () => {
          if (this.attempt !== attempt) return;
          this.attempt = null;
          this.phase = 'playing';
          this.lastTime = this.media.currentTime;
          this.disarm();
          resolve();
        },
        (error: unknown) => this.failStart(attempt, error),
      );
    });
  }

  /** A loss reported from outside the player (the HLS loader's fatal error). */
  lose(reason: StreamLoss): void {
    if (this.phase === 'starting' && this.attempt) {
      this.failStart(this.attempt, new Error(`The stream failed to start (${reason})`));
      return;
    }
    if (this.phase !== 'playing') return;
    this.stop();
    this.options.onLost(reason);
  }

  /** Forgets the current stream: a pending start is rejected, timers stop. */
  stop(): void {
    const attempt = this.attempt;
    this.attempt = null;
    this.phase = 'idle';
    this.disarm();
    attempt?.reject(new StreamStartError('The stream was stopped before it started'));
  }

  dispose(): void {
    this.stop();
    for (const off of this.detach.splice(0)) off();
  }

  private failStart(attempt: Attempt, error: unknown): void {
    if (this.attempt !== attempt) return;
    this.attempt = null;
    this.phase = 'idle';
    this.disarm();
    attempt.reject(error);
  }

  private stalling(): void {
    if (this.phase !== 'playing' || this.media.paused || this.timer !== null) return;
    this.arm(this.options.stallMs ?? STREAM_STALL_LIMIT_MS, () => {
      if (this.phase === 'playing' && !this.media.paused) this.lose('stalled');
    });
  }

  private recovered(): void {
    this.lastTime = this.media.currentTime;
    if (this.phase === 'playing') this.disarm();
  }

  private arm(ms: number, fire: () => void): void {
    this.disarm();
    this.timer = setTimeout(() => {
      this.timer = null;
      fire();
    }, ms);
  }

  private disarm(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
