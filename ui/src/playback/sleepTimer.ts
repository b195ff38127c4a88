// The sleep timer: a countdown that fades the music out and pauses it when it
// runs out, or a stop armed for the end of the current track. Neither is
// stored; the timer ends with the program. Plain TypeScript that owns its one
// timer: the settings view reads it through getSnapshot/subscribe, the
// controller asks it at every Next whether the end-of-track stop is armed.

import { SnapshotStore } from '../kit/snapshotStore';

/** The countdowns the settings view offers, in minutes. */
export const SLEEP_TIMER_MINUTES = [15, 30, 60] as const;

/** One countdown step. */
export const SLEEP_TICK_MS = 1000;

export interface SleepTimerState {
  /** Seconds left, 0 during the fade-out; null while no countdown runs. */
  readonly remaining: number | null;
  /** The stop at the end of the current track is armed. */
  readonly endOfSong: boolean;
}

export interface SleepTimerDeps {
  /** Fades the sound out, pauses, then calls `done` (the engine's `fadeAndPause`). */
  fadeAndPause(done: () => void): void;
  /** Stops a running fade and brings the level back, without pausing. */
  cancelFade(): void;
  /** Marks the player paused once the fade is over (the controller's pause). */
  onFadedOut(): void;
}

export const SLEEP_TIMER_OFF: SleepTimerState = { remaining: null, endOfSong: false };

/** Whether the timer is doing anything (the status is then shown as active). */
export function isSleepTimerActive(state: SleepTimerState): boolean {
  return state.remaining !== null || state.endOfSong;
}

export class SleepTimer extends SnapshotStore<SleepTimerState> {
  private tick: ReturnType<typeof setTimeout> | null = null;
  /** Set while a fade-out runs; its completion checks it is still the current one. */
  private fade: object | null = null;

  constructor(private readonly deps: SleepTimerDeps) {
    super(SLEEP_TIMER_OFF);
  }

  private get state(): SleepTimerState {
    return this.getSnapshot();
  }

  /** A duration button: counts down from that many minutes; the end-of-track stop is disarmed. */
  startMinutes = (minutes: number): void => this.startCountdown(minutes * 60);

  /** Counts down from `seconds` (whole seconds above 0); the end-of-track stop is disarmed. */
  startCountdown = (seconds: number): void => {
    this.set({ remaining: Math.max(1, Math.round(seconds)), endOfSong: false });
  };

  /** The end-of-song button: clears any countdown and flips the end-of-track stop. */
  toggleEndOfSong = (): void => {
    this.set({ remaining: null, endOfSong: !this.state.endOfSong });
  };

  /** The cancel button: no countdown, no end-of-track stop. */
  cancel = (): void => {
    this.set(SLEEP_TIMER_OFF);
  };

  /**
   * Asked by the controller at every Next (a natural end or the user's): when
   * the end-of-track stop is armed, disarms it, cancels the countdown and
   * answers true, and the controller pauses instead of going on.
   */
  takeEndOfTrackStop = (): boolean => {
    if (!this.state.endOfSong) return false;
    this.set(SLEEP_TIMER_OFF);
    return true;
  };

  /** Stops the countdown and any fade (the page is going away). */
  dispose(): void {
    this.stopTick();
    this.stopFade();
    this.setSnapshot(SLEEP_TIMER_OFF);
  }

  /**
   * Every change goes through here: the old step is dropped, a fade that the
   * change ends is stopped (cancelling or restarting the timer during the
   * fade brings the music back), and a countdown above 0 drops by one a
   * second after the change; at 0 the fade-out begins.
   */
  private set(next: SleepTimerState): void {
    this.stopTick();
    if (next.remaining !== 0) this.stopFade();
    this.setSnapshot(next);
    const { remaining } = next;
    if (remaining === null) return;
    if (remaining > 0) {
      this.tick = setTimeout(() => {
        this.tick = null;
        this.set({ ...this.state, remaining: remaining - 1 });
      }, SLEEP_TICK_MS);
    } else if (this.fade === null) {
      this.fadeOut();
    }
  }

  private fadeOut(): void {
    const fade = {};
    this.fade = fade;
    this.deps.fadeAndPause(() => {
      if (this.fade !== fade) return;
      this.fade = null;
      this.deps.onFadedOut();
      this.set({ ...this.state, remaining: null });
    });
  }

  private stopTick(): void {
    if (this.tick !== null) clearTimeout(this.tick);
    this.tick = null;
  }

  private stopFade(): void {
    if (this.fade === null) return;
    this.fade = null;
    this.deps.cancelFade();
  }
}
