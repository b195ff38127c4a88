// Requests of the tray and of the desktop's media controls (MPRIS: media
// keys, the sound menu, playerctl), as the host sends them in "media-action",
// read and carried out on the player. Plain functions over a small target, so
// each rule is tested without an engine; the playback session subscribes to
// the host's requests and makes the target of the controller, the sound
// settings and the file opener.
//
// The host already keeps to the interface's rules where it can (no seeking a
// live stream, set-position only for the current track, a rate of 0 is a
// pause); the page checks again against its own state, which may have moved on
// while the request crossed over.
import { isLiveStream } from '../domain/track';
import { clampTo, SETTINGS } from '../settings';
import type { PlaybackController } from './controller';
import { isRepeatMode, type RepeatMode } from './repeat';

export type MediaAction =
  | { kind: 'play' | 'pause' | 'play-pause' | 'stop' | 'next' | 'prev' }
  | { kind: 'seek'; offset: number }
  | { kind: 'set-position'; position: number; track: string }
  | { kind: 'volume'; volume: number }
  | { kind: 'speed'; speed: number }
  | { kind: 'shuffle'; shuffle: boolean }
  | { kind: 'repeat'; repeat: RepeatMode }
  | { kind: 'open'; path: string };

const PLAIN = new Set(['play', 'pause', 'play-pause', 'stop', 'next', 'prev']);

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** Reads a "media-action" payload (the host's MediaActionPayload); anything malformed or unknown gives null. */
export function readMediaAction(payload: unknown): MediaAction | null {
  if (typeof payload === 'string') {
    return PLAIN.has(payload) ? ({ kind: payload } as MediaAction) : null;
  }
  if (typeof payload !== 'object' || payload === null) return null;
  const p = payload as Record<string, unknown>;
  switch (p.action) {
    case 'seek':
      return finite(p.offset) ? { kind: 'seek', offset: p.offset } : null;
    case 'set-position':
      return finite(p.position) && typeof p.track === 'string'
        ? { kind: 'set-position', position: p.position, track: p.track }
        : null;
    case 'volume':
      return finite(p.volume) ? { kind: 'volume', volume: clampTo(SETTINGS.volume.range, p.volume) } : null;
    case 'speed':
      return finite(p.speed) ? { kind: 'speed', speed: clampSpeed(p.speed) } : null;
    case 'shuffle':
      return typeof p.shuffle === 'boolean' ? { kind: 'shuffle', shuffle: p.shuffle } : null;
    case 'repeat':
      return isRepeatMode(p.repeat) ? { kind: 'repeat', repeat: p.repeat } : null;
    case 'open':
      return typeof p.path === 'string' && p.path !== '' && !p.path.includes('\0')
        ? { kind: 'open', path: p.path }
        : null;
    default:
      return null;
  }
}

/** A speed held to the speed setting's range and rounded to its step. */
export function clampSpeed(speed: number): number {
  const range = SETTINGS.speed.range;
  const held = clampTo(range, speed);
  // Two decimals drop the float noise of the step (1.1500000000000001).
  return Number((Math.round(held / range.step) * range.step).toFixed(2));
}

/** Where the current track stands, for the seeking requests. */
export interface CurrentPlace {
  /** The page's id of the current track. */
  id: string;
  /** Seconds. */
  position: number;
  /** Seconds; 0 when unknown. */
  duration: number;
  /** False for a live stream. */
  canSeek: boolean;
}

/** What the requests act on: the controller's transport, the sound settings and the queue. */
export interface MediaActionTarget {
  play(): void;
  pause(): void;
  playPause(): void;
  stop(): void;
  next(): void;
  prev(): void;
  /** The current track's place, or null when nothing is current. */
  current(): CurrentPlace | null;
  seek(seconds: number): void;
  setVolume(volume: number): void;
  setSpeed(speed: number): void;
  setShuffle(on: boolean): void;
  setRepeat(mode: RepeatMode): void;
  /** Adds a file to the active queue and plays it. */
  open(path: string): void;
}

export function performMediaAction(action: MediaAction, target: MediaActionTarget): void {
  switch (action.kind) {
    case 'play':
      return target.play();
    case 'pause':
      return target.pause();
    case 'play-pause':
      return target.playPause();
    case 'stop':
      return target.stop();
    case 'next':
      return target.next();
    case 'prev':
      return target.prev();
    case 'seek': {
      const place = target.current();
      if (!place || !place.canSeek) return;
      const to = place.position + action.offset;
      // Past the end is the next track, as the interface says.
      if (place.duration > 0 && to >= place.duration) return target.next();
      return target.seek(Math.max(0, to));
    }
    case 'set-position': {
      const place = target.current();
      // A request meant for another track (one that was current when it was
      // made) or for a place outside this one is dropped.
      if (!place || !place.canSeek || place.id !== action.track) return;
      if (action.position < 0 || (place.duration > 0 && action.position > place.duration)) return;
      return target.seek(action.position);
    }
    case 'volume':
      return target.setVolume(action.volume);
    case 'speed':
      return target.setSpeed(action.speed);
    case 'shuffle':
      return target.setShuffle(action.shuffle);
    case 'repeat':
      return target.setRepeat(action.repeat);
    case 'open':
      return target.open(action.path);
  }
}

/** Reads each request the host hands to `listen` and carries it out on the target; returns the unsubscribe. */
export function followMediaActions(
  listen: (handler: (payload: unknown) => void) => () => void,
  target: MediaActionTarget,
): () => void {
  return listen((payload) => {
    const action = readMediaAction(payload);
    if (action) performMediaAction(action, target);
  });
}

/** The controller's part of the target: the transport, shuffle, repeat and the current track's place. */
export function controllerMediaTarget(
  controller: PlaybackController,
): Omit<MediaActionTarget, 'setVolume' | 'setSpeed' | 'open'> {
  return {
    play: controller.play,
    pause: controller.pause,
    playPause: controller.onPlayPause,
    stop: controller.stopAtStart,
    next: () => controller.onNext(false),
    prev: controller.onPrev,
    current: () => {
      const { currentTrack: track, currentTime } = controller.getSnapshot();
      if (!track) return null;
      return { id: track.id, position: currentTime, duration: track.duration, canSeek: !isLiveStream(track) };
    },
    seek: controller.seek,
    setShuffle: controller.setShuffle,
    setRepeat: controller.setRepeatMode,
  };
}
