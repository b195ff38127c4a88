// The repeat modes, in the order the player bar's button cycles through them.
// The controller, the player bar and the media controls' requests all name
// them; the host's MPRIS side knows the same four names.
export type RepeatMode = 'off' | 'one' | 'all' | 'folder';

export const REPEAT_ORDER: readonly RepeatMode[] = ['off', 'one', 'all', 'folder'];

/** True for one of the four mode names (a request from outside may hold anything). */
export function isRepeatMode(value: unknown): value is RepeatMode {
  return (REPEAT_ORDER as readonly unknown[]).includes(value);
}

/** The mode after `mode` in the button's cycle. */
export function nextRepeatMode(mode: RepeatMode): RepeatMode {
  return REPEAT_ORDER[(REPEAT_ORDER.indexOf(mode) + 1) % REPEAT_ORDER.length];
}
