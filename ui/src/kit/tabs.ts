// Keyboard moves of a tab list: the arrows along the reading direction move
// to the neighbouring tab (wrapping round at the ends), Home and End to the
// first and last. The selected tab follows the focus, as in most tab strips.
import type { Direction } from './direction';

/** Index of the tab a key moves to from `index` among `count` tabs, or null for keys that do not move. */
export function tabAfterKey(key: string, index: number, count: number, dir: Direction): number | null {
  const forward = dir === 'rtl' ? 'ArrowLeft' : 'ArrowRight';
  const backward = dir === 'rtl' ? 'ArrowRight' : 'ArrowLeft';
  if (key === forward) return (index + 1) % count;
  if (key === backward) return (index - 1 + count) % count;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}

/** The ids that tie a tab to its panel (aria-controls, aria-labelledby). */
export function tabIds(group: string, tab: string): { tab: string; panel: string } {
  return { tab: `${group}-tab-${tab}`, panel: `${group}-panel-${tab}` };
}
