// The player bar's window-wide keys, as a pure mapping from a key press to an
// action, plus the hook that listens for them while the bar is shown.
import { useEffect, useRef } from 'react';

export type KeyAction =
  | { kind: 'playPause' }
  | { kind: 'prev' }
  | { kind: 'next' }
  | { kind: 'seekBy'; seconds: number }
  | { kind: 'volume'; value: number };

const VOLUME_STEP = 0.05;
const SEEK_STEP = 5;

/** Keeps float noise (0.8 + 0.05 = 0.8500000000000001) out of the volume. */
function roundVolume(v: number): number {
  return Math.round(v * 10000) / 10000;
}

/** Fields that keep their keys for themselves: every kind of input, and text areas. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== 'string') return false;
  const tag = (target as Element).tagName.toLowerCase();
  return tag === 'input' || tag === 'textarea';
}

/**
 * Matches by physical key code. The arrows mean the same in both reading
 * directions: left is always previous (or back 5 s with Ctrl).
 */
export function keyAction(code: string, ctrl: boolean, volume: number): KeyAction | null {
  switch (code) {
    case 'Space':
      return { kind: 'playPause' };
    case 'ArrowLeft':
      return ctrl ? { kind: 'seekBy', seconds: -SEEK_STEP } : { kind: 'prev' };
    case 'ArrowRight':
      return ctrl ? { kind: 'seekBy', seconds: SEEK_STEP } : { kind: 'next' };
    case 'ArrowUp':
      return { kind: 'volume', value: Math.min(1, roundVolume(volume + VOLUME_STEP)) };
    case 'ArrowDown':
      return { kind: 'volume', value: Math.max(0, roundVolume(volume - VOLUME_STEP)) };
    default:
      return null;
  }
}

/**
 * Target of a ±5 s jump: not below 0, not beyond the duration; a player whose
 * duration is not known is sent to 0.
 */
export function seekTarget(position: number, duration: number, delta: number): number {
  if (delta < 0) return Math.max(0, position + delta);
  if (!Number.isFinite(duration) || duration <= 0) return 0;
  return Math.min(duration, position + delta);
}

export interface KeyHandlers {
  volume: number;
  onPlayPause(): void;
  onPrev(): void;
  onNext(): void;
  onVolumeChange(value: number): void;
  /** Position and duration of the engine's current player, and the seek on it. */
  getPosition(): number;
  getDuration(): number;
  seek(seconds: number): void;
}

/** Listens on the window while mounted; the latest handlers are used without re-subscribing. */
export function usePlayerKeyboard(handlers: KeyHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // A key that a focused control already handled (a tree row's Space or
      // arrows, a button) is that control's alone; typing fields keep every key.
      if (event.defaultPrevented || isTypingTarget(event.target)) return;
      const h = latest.current;
      const action = keyAction(event.code, event.ctrlKey, h.volume);
      if (!action) return;
      event.preventDefault();
      switch (action.kind) {
        case 'playPause':
          h.onPlayPause();
          break;
        case 'prev':
          h.onPrev();
          break;
        case 'next':
          h.onNext();
          break;
        case 'seekBy':
          h.seek(seekTarget(h.getPosition(), h.getDuration(), action.seconds));
          break;
        case 'volume':
          h.onVolumeChange(action.value);
          break;
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
