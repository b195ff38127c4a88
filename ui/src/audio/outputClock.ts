// Where the sound is: the graph renders ahead of the speaker by the output's
// latency (about a fifth of a second with the engine's buffers), so the sound
// heard now was rendered that long ago.

/**
 * The context time being heard now, or null where the context cannot tell.
 * `now` is the page's clock (performance.now()).
 */
export function heardContextTime(ctx: BaseAudioContext, now: number): number | null {
  const stamp = (ctx as Partial<AudioContext>).getOutputTimestamp?.();
  if (stamp?.contextTime === undefined || stamp.performanceTime === undefined) return null;
  // The stamp is from the output's last callback; the sound has moved on since.
  return stamp.contextTime + Math.max(0, now - stamp.performanceTime) / 1000;
}
