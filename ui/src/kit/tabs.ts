// Keyboard moves of a tab list: Home and End go to the first and last tab.
// The arrows are not the strip's: in this window ← and → change tracks
// wherever the focus is (but in fields and sliders), so every tab is a Tab
// stop of its own instead.

/** Index of the tab a key moves to among `count` tabs, or null for keys that do not move. */
export function tabAfterKey(key: string, count: number): number | null {
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}

/** The ids that tie a tab to its panel (aria-controls, aria-labelledby). */
export function tabIds(group: string, tab: string): { tab: string; panel: string } {
  return { tab: `${group}-tab-${tab}`, panel: `${group}-panel-${tab}` };
}
