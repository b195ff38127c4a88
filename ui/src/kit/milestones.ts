// Start-up milestones as performance marks on the page's own clock. They cost
// nothing to set and let the footprint benchmark read when the page first
// showed the library, measured from the moment the page began to load.

/** The stored library's rescan has been asked of the host, at start-up. */
export const RESTORE_ASKED = 'tunova:restore-asked';
/** The host's answer to that rescan has arrived (before the tree is built from it). */
export const RESTORE_ANSWERED = 'tunova:restore-answered';
/** The first library tree (with its rows) has been drawn. */
export const LIBRARY_SHOWN = 'tunova:library-shown';

/** Sets the mark `name` unless it is set already (only the first time counts). */
export function markOnce(name: string): void {
  if (typeof performance === 'undefined' || typeof performance.mark !== 'function') return;
  if (performance.getEntriesByName(name, 'mark').length > 0) return;
  performance.mark(name);
}

/**
 * Marks `name` once the next frame has been drawn: the frame's own work runs
 * after its animation-frame callbacks, so a task posted from one runs after
 * that frame. Returns the cancel, for an effect's clean-up.
 */
export function markAfterNextFrame(name: string): () => void {
  if (typeof requestAnimationFrame !== 'function') {
    markOnce(name);
    return () => {};
  }
  let timer: ReturnType<typeof setTimeout> | null = null;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(() => markOnce(name), 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
  };
}
