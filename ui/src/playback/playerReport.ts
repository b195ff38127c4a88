// Tells the host what the player is doing, for the desktop's media controls
// (MPRIS: the sound menu, media keys, playerctl). The host mirrors the last
// report and moves the position on by itself while playing, so the page need
// not stream it:
// - a change of track, status, volume, speed, shuffle or repeat is sent at once;
// - a jump of the position (a seek, a restart of the same track) is sent at
//   once and marked `seeked`, so clients hear of every jump;
// - while only the position moves on, a report goes at most every
//   POSITION_REFRESH_MS, to correct the host's estimate;
// - and no two reports go closer than MIN_GAP_MS: what comes in between is
//   sent, as it stands then, when the gap is over (dragging the position
//   slider makes a few reports a second, not one per step).
import { isKnownArtist, isLiveStream, UNKNOWN_ALBUM } from '../domain/track';
import type { PlayerStateReport } from '../host/types';
import type { PlayerState } from './controller';

export const MIN_GAP_MS = 250;
export const POSITION_REFRESH_MS = 2000;
/** A position this far (seconds) from where playing on would have put it is a jump. */
export const JUMP_SECONDS = 1;

export interface SoundState {
  volume: number;
  isMuted: boolean;
  speed: number;
}

/** The report of a player state and its sound settings. */
export function playerReport(state: PlayerState, sound: SoundState): PlayerStateReport {
  const track = state.currentTrack;
  const live = track !== null && isLiveStream(track);
  return {
    status: reportedStatus(state),
    track: track
      ? {
          id: track.id,
          title: track.name,
          // The placeholders of a file without tags are not names to show.
          artist: isKnownArtist(track.artist) ? track.artist : '',
          album: track.album === UNKNOWN_ALBUM ? '' : track.album,
          duration: live || !Number.isFinite(track.duration) ? 0 : Math.max(0, track.duration),
          path: track.path,
        }
      : null,
    position: track ? state.currentTime : 0,
    volume: sound.isMuted ? 0 : sound.volume,
    // A live station always plays at rate 1.
    speed: live ? 1 : sound.speed,
    shuffle: state.shuffle,
    repeat: state.repeatMode,
    canSeek: track !== null && !live,
  };
}

/**
 * Playing only while sound flows: a station still connecting is stopped (it
 * is neither sounding nor paused), until its stream's sound comes.
 */
function reportedStatus(state: PlayerState): NonNullable<PlayerStateReport['status']> {
  if (!state.currentTrack || state.stopped) return 'stopped';
  if (!state.isPlaying) return 'paused';
  return state.connecting ? 'stopped' : 'playing';
}

/** Whether two reports differ in anything but the position. */
function sameApartFromPosition(a: PlayerStateReport, b: PlayerStateReport): boolean {
  return JSON.stringify({ ...a, position: 0, seeked: false }) === JSON.stringify({ ...b, position: 0, seeked: false });
}

/** Where the position of `report`, sent at `at`, would be at `now` had nothing jumped. */
function expectedPosition(report: PlayerStateReport, at: number, now: number): number {
  const position = report.position ?? 0;
  if (report.status !== 'playing') return position;
  return position + ((now - at) / 1000) * (report.speed ?? 1);
}

export interface ReporterDeps {
  /** The state now; read at each change and again when a held report goes. */
  read(): PlayerStateReport;
  /** Subscribes to changes of anything `read` reads; returns the unsubscribe. */
  subscribe(listener: () => void): () => void;
  send(report: PlayerStateReport): void;
  now?: () => number;
}

export class PlayerStateReporter {
  private last: { report: PlayerStateReport; at: number } | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** A jump waits in the held report: it goes out marked. */
  private jumped = false;
  private unsubscribe: (() => void) | null = null;

  constructor(private readonly deps: ReporterDeps) {}

  /** Sends the state now and on every change after; returns the stop. */
  start(): () => void {
    if (!this.unsubscribe) {
      this.unsubscribe = this.deps.subscribe(() => this.changed());
      this.sendNow();
    }
    return () => this.dispose();
  }

  dispose(): void {
    this.unsubscribe?.();
    this.unsubscribe = null;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private now(): number {
    return (this.deps.now ?? Date.now)();
  }

  private changed(): void {
    const last = this.last;
    if (!last) return this.sendNow();
    const report = this.deps.read();
    const now = this.now();
    const sameTrack = !!report.track && !!last.report.track && report.track.id === last.report.track.id;
    if (sameTrack && Math.abs((report.position ?? 0) - expectedPosition(last.report, last.at, now)) > JUMP_SECONDS) {
      this.jumped = true;
    }
    const urgent = this.jumped || !sameApartFromPosition(report, last.report);
    const due = urgent || (now - last.at >= POSITION_REFRESH_MS && report.position !== last.report.position);
    if (!due || this.timer !== null) return;
    const wait = MIN_GAP_MS - (now - last.at);
    if (wait <= 0) return this.sendNow();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.sendNow();
    }, wait);
  }

  private sendNow(): void {
    const report = this.deps.read();
    const sent = this.jumped ? { ...report, seeked: true } : report;
    this.jumped = false;
    this.last = { report, at: this.now() };
    this.deps.send(sent);
  }
}
