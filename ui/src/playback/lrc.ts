// Synchronised lyrics: LRC text (the file beside an audio file, or lyrics
// kept in its tags) turned into timed lines, and the line that belongs to a
// playback position.

/** One timed line: its time in seconds from the start of the track and its words. */
export interface LyricLine {
  time: number;
  /** Possibly empty; the view shows an empty line as a pause mark. */
  text: string;
}

// "[mm:ss]", "[mm:ss.xx]" (hundredths) or "[mm:ss.xxx]" (milliseconds): two
// digits of seconds, at least two of minutes (a long recording's lyrics may
// pass 99 minutes). Tags of other shapes (one-digit minutes or seconds,
// one-digit or four-digit fractions, header tags such as "[ar:Someone]") are
// not time tags and stay part of the text.
const TIME_TAG = /\[(\d{2,}):(\d{2})(?:\.(\d{2,3}))?\]/g;

// The header tag that moves every time of the file: "[offset:+250]" in
// milliseconds, a positive value showing each line that much sooner.
const OFFSET_TAG = /^\[offset:\s*([+-]?\d{1,9})\s*\]$/i;

/** Milliseconds of a time tag's fraction: hundredths or milliseconds as written. */
function fractionMs(digits: string | undefined): number {
  if (digits === undefined) return 0;
  return digits.length === 2 ? Number(digits) * 10 : Number(digits);
}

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
 * a time tag gives nothing. An "[offset:]" line moves every time of the text
 * by its milliseconds (a time it would move before the start is 0). The result
 * is in time order, and lines of equal time keep the order in which they
 * stood. Reading stops once MAX_LYRIC_LINES timed lines are found, or after
 * four times as many lines of the file.
 */
export function parseLrc(text: string): LyricLine[] {
  // Times are held in whole milliseconds until the offset is known.
  const found: { ms: number; text: string }[] = [];
  let offsetMs = 0;
  for (const raw of text.split(/\r?\n/, MAX_LYRIC_LINES * 4)) {
    if (found.length >= MAX_LYRIC_LINES) break;
    const line = raw.trim();
    if (line === '') continue;
    const offset = OFFSET_TAG.exec(line);
    if (offset) {
      offsetMs = Number(offset[1]);
      continue;
    }
    const times: number[] = [];
    for (const match of line.matchAll(TIME_TAG)) {
      times.push(Number(match[1]) * 60_000 + Number(match[2]) * 1000 + fractionMs(match[3]));
    }
    if (times.length === 0) continue;
    const words = line.replace(TIME_TAG, '').trim();
    for (const ms of times) if (found.length < MAX_LYRIC_LINES) found.push({ ms, text: words });
  }
  // One division of whole milliseconds gives the nearest number to the
  // written time (12.34, not 12.340000000000002).
  const lines = found.map(({ ms, text: words }) => ({ time: Math.max(0, ms - offsetMs) / 1000, text: words }));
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
