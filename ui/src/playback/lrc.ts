// Synchronised lyrics: the LRC text beside an audio file turned into timed
// lines, and the line that belongs to a playback position.

/** One timed line: its time in seconds from the start of the track and its words. */
export interface LyricLine {
  time: number;
  /** Possibly empty; the view shows an empty line as a pause mark. */
  text: string;
}

// Exactly "[mm:ss]" or "[mm:ss.xx]": two digits each, nothing else. Tags of
// other shapes (one-digit minutes, three-digit fractions, header tags such
// as "[ar:Someone]") are not time tags and stay part of the text.
const TIME_TAG = /\[(\d{2}):(\d{2})(?:\.(\d{2}))?\]/g;

/**
 * The most timed lines read from one file. A song has a few hundred (a line
 * a second for ten minutes is 600); a file of a hundred thousand would stall
 * the page on every line change, so what lies past this in the file is left
 * out.
 */
export const MAX_LYRIC_LINES = 5000;

/**
 * Parses an LRC text. Every time tag anywhere in a line gives that line's
 * text (the line without its tags, trimmed) at the tag's time; a line without
 * a time tag gives nothing. The result is in time order, and lines of equal
 * time keep the order in which they stood. Reading stops once
 * MAX_LYRIC_LINES timed lines are found, or after four times as many lines
 * of the file.
 */
export function parseLrc(text: string): LyricLine[] {
  const lines: LyricLine[] = [];
  for (const raw of text.split(/\r?\n/, MAX_LYRIC_LINES * 4)) {
    if (lines.length >= MAX_LYRIC_LINES) break;
    const line = raw.trim();
    if (line === '') continue;
    const times: number[] = [];
    for (const match of line.matchAll(TIME_TAG)) {
      const hundredths = match[3] === undefined ? 0 : Number(match[3]);
      // One division of whole hundredths gives the nearest number to the written time (12.34, not 12.340000000000002).
      times.push((Number(match[1]) * 6000 + Number(match[2]) * 100 + hundredths) / 100);
    }
    if (times.length === 0) continue;
    const words = line.replace(TIME_TAG, '').trim();
    for (const time of times) if (lines.length < MAX_LYRIC_LINES) lines.push({ time, text: words });
  }
  // Array.prototype.sort is stable, which keeps equal times in file order.
  return lines.sort((a, b) => a.time - b.time);
}

/**
 * The index of the first line whose time is after `seconds` (the lines'
 * length when none is), found by halving: the view asks on every position
 * update, and a file may hold thousands of lines. The lines are in time order,
 * as parseLrc gives them.
 */
export function firstLineAfter(lines: readonly LyricLine[], seconds: number): number {
  let low = 0;
  let high = lines.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (lines[middle].time > seconds) high = middle;
    else low = middle + 1;
  }
  return low;
}

/**
 * The index of the line being sung at `seconds`: the last line whose time is
 * not after it; -1 before the first line (and for a position that is not a
 * number).
 */
export function currentLineIndex(lines: readonly LyricLine[], seconds: number): number {
  if (Number.isNaN(seconds)) return -1;
  return firstLineAfter(lines, seconds) - 1;
}
