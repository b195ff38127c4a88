// The lyrics tab: the LRC file beside the current track's audio file, or the
// lyrics in the file's tags, shown as a column in which the line being sung is
// highlighted and kept in the middle; a click on a line (or Enter on it) plays
// from there. Lyrics without times are shown as they are, without highlight.
// Five states: no track, loading, no lyrics, the timed lines and the plain
// words. Only the lines around the current one are laid out, however long the
// file.
import {
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent as ReactKeyboardEvent,
  type ReactNode,
} from 'react';
import { MicVocal, Music } from 'lucide-react';
import type { Track } from '../../domain/track';
import type { Lang } from '../../kit/strings';
import { currentLineIndex, MAX_LYRIC_LINES, type LyricLine } from '../lrc';
import {
  msUntilNextLine,
  readEmbeddedThroughHost,
  readLrcThroughFacade,
  type ReadEmbeddedLyrics,
  type ReadLrc,
} from './lyricsSource';
import { lyt } from './strings';
import { useTrackLyrics } from './useTrackLyrics';

/** The live position between the controller's updates, for timing the next line. */
export interface LyricsClock {
  isPlaying: boolean;
  speed: number;
  readPosition(): number;
}

export interface LyricsViewProps {
  track: Track | null;
  /** The controller's position in seconds. */
  currentTime: number;
  lang?: Lang;
  readLrc?: ReadLrc;
  /** The host's reading of the lyrics in the file's tags; the host's command unless a test hands in its own. */
  readEmbedded?: ReadEmbeddedLyrics;
  clock?: LyricsClock;
  /** Plays from a position in seconds (a timed line chosen). */
  onSeek?(seconds: number): void;
}

/** The column fades out towards both edges: transparent there, fully shown from 20 % to 80 %. */
const EDGE_FADE = 'linear-gradient(to bottom, transparent 0%, black 20%, black 80%, transparent 100%)';
const columnStyle: CSSProperties = { maskImage: EDGE_FADE, WebkitMaskImage: EDGE_FADE };

const lineBase =
  'max-w-[90%] cursor-pointer rounded-md px-2 text-center transition-all duration-300 [overflow-wrap:anywhere] focus-visible:outline focus-visible:outline-2 focus-visible:outline-brand';
const currentLineClass = `${lineBase} scale-[1.06] text-sm font-bold text-brand opacity-100 [text-shadow:0_0_14px_rgba(245,158,11,0.45)] md:text-base`;
const otherLineClass = `${lineBase} scale-95 text-xs font-semibold text-secondary opacity-35 [filter:blur(0.4px)] hover:opacity-60 hover:[filter:none] focus-visible:opacity-100 focus-visible:[filter:none] md:text-sm`;

/**
 * The position the highlight follows: the controller's, moved on by a timer
 * that wakes when the next line is due while playing, since the controller
 * hears of the position only a few times a second.
 */
function useLinePosition(lines: readonly LyricLine[], currentTime: number, clock: LyricsClock | undefined): number {
  const [live, setLive] = useState<{ base: number; position: number } | null>(null);
  // A reading belongs to the controller position it was taken after; a newer update replaces it.
  const position = live && live.base === currentTime ? live.position : currentTime;
  const isPlaying = clock?.isPlaying ?? false;
  const speed = clock?.speed ?? 1;
  const readPosition = clock?.readPosition;
  useEffect(() => {
    if (!isPlaying || !readPosition) return;
    const delay = msUntilNextLine(lines, position, speed);
    if (delay === null) return;
    // A few milliseconds late rather than early, so one wake is usually enough.
    const timer = setTimeout(() => setLive({ base: currentTime, position: readPosition() }), delay + 5);
    return () => clearTimeout(timer);
  }, [lines, position, currentTime, isPlaying, speed, readPosition]);
  return position;
}

function Centred({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-full w-full flex-col items-center justify-center gap-3 p-6 text-center">{children}</div>
  );
}

const NO_LINES: readonly LyricLine[] = [];

/** Lines shown before and after the block that holds the current line. */
export const LYRIC_LINES_AROUND = 40;
/** The current line's block: the shown lines move on a block at a time, not at every line. */
const LYRIC_BLOCK = 20;

/**
 * The lines shown, [start, end): the current line's block and as many lines
 * around it as fill the column many times over. A file of thousands of lines
 * is never laid out whole, so a track change or a line change costs the same
 * for any file. The window moves a block at a time, so the column scrolls
 * smoothly between moves.
 */
export function shownLines(count: number, index: number): { start: number; end: number } {
  const block = Math.floor(Math.max(index, 0) / LYRIC_BLOCK) * LYRIC_BLOCK;
  const start = Math.max(0, block - LYRIC_LINES_AROUND);
  return { start, end: Math.min(count, block + LYRIC_BLOCK + LYRIC_LINES_AROUND) };
}

/** Where a key moves the focus among the shown lines [start, end), or null for a key that does not. */
function lineKeyTarget(key: string, from: number, start: number, end: number): number | null {
  switch (key) {
    case 'ArrowDown':
      return Math.min(end - 1, from + 1);
    case 'ArrowUp':
      return Math.max(start, from - 1);
    case 'Home':
      return start;
    case 'End':
      return end - 1;
    default:
      return null;
  }
}

/**
 * The timed lines. Each line is a button that plays from its time; the column
 * is one stop of the Tab key (the line last focused, else the current one),
 * and ↑ ↓ Home End move among the shown lines, so the window's own arrow keys
 * (the volume) stay out of the way while a line is focused.
 */
function LyricLines({
  lines,
  index,
  lang,
  onSeek,
}: {
  lines: readonly LyricLine[];
  index: number;
  lang: Lang;
  onSeek?(seconds: number): void;
}) {
  const column = useRef<HTMLDivElement>(null);
  const current = useRef<HTMLButtonElement>(null);
  const [focused, setFocused] = useState<number | null>(null);
  const { start, end } = shownLines(lines.length, index);
  const tabStop = focused !== null && focused >= start && focused < end ? focused : Math.max(index, start);
  useEffect(() => {
    const box = column.current;
    const line = current.current;
    if (index === -1 || !box || !line) return;
    const top = line.offsetTop - box.clientHeight / 2 + line.offsetHeight / 2;
    if (typeof box.scrollTo === 'function') box.scrollTo({ top, behavior: 'smooth' });
  }, [index]);
  const onKeyDown = (event: ReactKeyboardEvent<HTMLButtonElement>, i: number) => {
    if (event.key === 'Enter' || event.key === ' ') {
      // The button plays from its line; the window's Space (play/pause) must not act as well.
      event.stopPropagation();
      return;
    }
    const to = lineKeyTarget(event.key, i, start, end);
    if (to === null) return;
    event.preventDefault();
    event.stopPropagation();
    setFocused(to);
    column.current?.querySelector<HTMLElement>(`[data-line="${to}"]`)?.focus();
  };
  return (
    <div
      ref={column}
      className="relative h-full w-full overflow-y-auto"
      style={columnStyle}
      role="group"
      aria-label={lyt(lang, 'timedLinesLabel')}
      data-testid="lyrics-column"
    >
      <div className="flex flex-col items-center gap-6 py-[100px]">
        {lines.slice(start, end).map((line, k) => {
          const i = start + k;
          return (
            // Each line takes the direction of its own words (Hebrew, English or mixed) and stays centred.
            <button
              type="button"
              key={i}
              ref={i === index ? current : undefined}
              dir="auto"
              className={i === index ? currentLineClass : otherLineClass}
              aria-current={i === index ? 'true' : undefined}
              tabIndex={i === tabStop ? 0 : -1}
              data-time={line.time}
              data-line={i}
              onFocus={() => setFocused(i)}
              onKeyDown={(event) => onKeyDown(event, i)}
              onClick={() => onSeek?.(line.time)}
            >
              {line.text === '' ? '• • •' : line.text}
            </button>
          );
        })}
      </div>
    </div>
  );
}

/**
 * Lyrics without times, as they are: one paragraph per line, each in the
 * direction of its own words, nothing highlighted. The box scrolls with the
 * arrow keys once focused, rather than the window's keys changing the volume.
 */
function PlainLyrics({ text, lang }: { text: string; lang: Lang }) {
  const paragraphs = text.split('\n', MAX_LYRIC_LINES);
  return (
    <div
      className="h-full w-full overflow-y-auto custom-scrollbar"
      tabIndex={0}
      role="region"
      aria-label={lyt(lang, 'plainLyricsNote')}
      data-testid="lyrics-plain"
      onKeyDown={(event) => {
        if (event.key === 'ArrowUp' || event.key === 'ArrowDown') event.stopPropagation();
      }}
    >
      <div className="flex flex-col items-center gap-1 px-6 py-6">
        <p className="mb-3 text-[11px] text-muted">{lyt(lang, 'plainLyricsNote')}</p>
        {paragraphs.map((line, i) => (
          <p
            key={i}
            dir="auto"
            className="min-h-[1.25rem] max-w-[90%] text-center text-sm text-secondary [overflow-wrap:anywhere]"
          >
            {line}
          </p>
        ))}
      </div>
    </div>
  );
}

export function LyricsView({
  track,
  currentTime,
  lang = 'he',
  readLrc = readLrcThroughFacade,
  readEmbedded = readEmbeddedThroughHost,
  clock,
  onSeek,
}: LyricsViewProps) {
  const { lyrics, loading } = useTrackLyrics(track, readLrc, readEmbedded);
  const lines = lyrics.kind === 'timed' ? lyrics.lines : NO_LINES;
  const position = useLinePosition(lines, currentTime, clock);
  const index = currentLineIndex(lines, position);

  let body: ReactNode;
  if (!track) {
    body = (
      <Centred>
        <Music className="h-10 w-10 text-muted" aria-hidden />
        <p className="font-bold text-primary">{lyt(lang, 'selectTrack')}</p>
        <p className="text-xs text-secondary">{lyt(lang, 'lyricsWillAppear')}</p>
      </Centred>
    );
  } else if (loading) {
    body = (
      <Centred>
        <div className="h-6 w-6 animate-spin rounded-full border-2 border-brand/30 border-t-brand" aria-hidden />
        <p className="text-sm text-secondary" role="status">
          {lyt(lang, 'loadingLyrics')}
        </p>
      </Centred>
    );
  } else if (lyrics.kind === 'plain') {
    body = <PlainLyrics text={lyrics.text} lang={lang} />;
  } else if (lines.length === 0) {
    body = (
      <Centred>
        {/* Sentences to read: they start at the interface's start side (the right in Hebrew), as a block in the middle. */}
        <div className="flex w-full max-w-xs flex-col items-start gap-3 text-start" data-testid="lyrics-placeholder">
          <MicVocal className="h-10 w-10 text-muted opacity-40" aria-hidden />
          <p className="font-bold text-primary">{lyt(lang, 'noLyrics')}</p>
          <p className="text-xs text-secondary">{lyt(lang, 'placeLrcFile')}</p>
        </div>
      </Centred>
    );
  } else {
    body = <LyricLines lines={lines} index={index} lang={lang} onSeek={onSeek} />;
  }
  return (
    <div className="h-full w-full" data-testid="lyrics-view">
      {body}
    </div>
  );
}
