// The lyrics tab: the LRC file beside the current track's audio file, shown
// as a column in which the line being sung is highlighted and kept in the
// middle. Four states: no track, loading, no lines, and the lines. Only the
// lines around the current one are laid out, however long the file.
import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { MicVocal, Music } from 'lucide-react';
import type { Track } from '../../domain/track';
import type { Lang } from '../../kit/strings';
import { currentLineIndex, type LyricLine } from '../lrc';
import { msUntilNextLine, readLrcThroughFacade, type ReadLrc } from './lyricsSource';
import { lyt } from './strings';
import { useLyricLines } from './useLyricLines';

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
  clock?: LyricsClock;
}

/** The column fades out towards both edges: transparent there, fully shown from 20 % to 80 %. */
const EDGE_FADE = 'linear-gradient(to bottom, transparent 0%, black 20%, black 80%, transparent 100%)';
const columnStyle: CSSProperties = { maskImage: EDGE_FADE, WebkitMaskImage: EDGE_FADE };

const lineBase = 'max-w-[90%] text-center transition-all duration-300 [overflow-wrap:anywhere]';
const currentLineClass = `${lineBase} scale-[1.06] text-sm font-bold text-brand opacity-100 [text-shadow:0_0_14px_rgba(245,158,11,0.45)] md:text-base`;
const otherLineClass = `${lineBase} scale-95 text-xs font-semibold text-secondary opacity-35 [filter:blur(0.4px)] hover:opacity-60 hover:[filter:none] md:text-sm`;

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

function LyricLines({ lines, index }: { lines: readonly LyricLine[]; index: number }) {
  const column = useRef<HTMLDivElement>(null);
  const current = useRef<HTMLParagraphElement>(null);
  const { start, end } = shownLines(lines.length, index);
  useEffect(() => {
    const box = column.current;
    const line = current.current;
    if (index === -1 || !box || !line) return;
    const top = line.offsetTop - box.clientHeight / 2 + line.offsetHeight / 2;
    if (typeof box.scrollTo === 'function') box.scrollTo({ top, behavior: 'smooth' });
  }, [index]);
  return (
    <div
      ref={column}
      className="relative h-full w-full overflow-y-auto"
      style={columnStyle}
      data-testid="lyrics-column"
    >
      <div className="flex flex-col items-center gap-6 py-[100px]">
        {lines.slice(start, end).map((line, k) => {
          const i = start + k;
          return (
            // Each line takes the direction of its own words (Hebrew, English or mixed) and stays centred.
            <p
              key={i}
              ref={i === index ? current : undefined}
              dir="auto"
              className={i === index ? currentLineClass : otherLineClass}
              aria-current={i === index ? 'true' : undefined}
              data-time={line.time}
            >
              {line.text === '' ? '• • •' : line.text}
            </p>
          );
        })}
      </div>
    </div>
  );
}

export function LyricsView({
  track,
  currentTime,
  lang = 'he',
  readLrc = readLrcThroughFacade,
  clock,
}: LyricsViewProps) {
  const { lines, loading } = useLyricLines(track, readLrc);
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
    body = <LyricLines lines={lines} index={index} />;
  }
  return (
    <div className="h-full w-full" data-testid="lyrics-view">
      {body}
    </div>
  );
}
