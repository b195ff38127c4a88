// The list of entries: an empty queue's hint, the no-match line, or the
// windowed rows (a queue of thousands of entries draws only the rows near the
// screen). When the current entry changes, or another queue becomes active,
// the active row is scrolled into view smoothly by the least distance; the
// list knows every row's place, so this works for rows not drawn yet.
// Up and down, Home and End move the focus between rows.
import { useCallback, useEffect, useMemo, useRef, type KeyboardEvent } from 'react';
import { ListMusic } from 'lucide-react';
import type { Track } from '../../domain/track';
import { focusRow, revealOffset, rowOffsets, VirtualList } from '../../kit/components/VirtualList';
import { qpt, type Lang } from '../../kit/strings';
import type { Queue } from '../queueOps';
import { QUEUE_ROW_HEIGHT, QueueRow, type Activation } from './QueueRow';
import { positionOfIndex, swapWithNeighbour, type MoveDirection, type QueueEntry } from './queuePanelModel';

export interface QueueEntriesProps {
  tracks: readonly Track[];
  /** The entries that pass the search, with their indices in the whole queue. */
  entries: readonly QueueEntry[];
  /** Index of the active row in the whole queue, -1 for none. */
  activeIndex: number;
  currentIndex: number;
  activeQueueId: number;
  lang: Lang;
  moveChooserIndex: number | null;
  targets: readonly Queue[];
  onSetMoveChooser: (index: number | null) => void;
  onPlayTrackAtIndex: (index: number) => void;
  onRemoveTrack: (index: number) => void;
  onReorderQueue: (tracks: Track[]) => void;
  onMoveTrackToQueue: (index: number, queueId: number) => void;
}

const rowHeight = () => QUEUE_ROW_HEIGHT;
const rowKey = (entry: QueueEntry) => String(entry.index);
const MAIN = '[data-row-main]';

export function QueueEntries(props: QueueEntriesProps) {
  const { tracks, entries, activeIndex, currentIndex, activeQueueId, lang, moveChooserIndex, targets } = props;
  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const offsets = useMemo(() => rowOffsets(entries, rowHeight), [entries]);

  // Row callbacks stay the same between renders (rows are memoized) and read
  // the latest values through this reference.
  const latest = useRef(props);
  latest.current = props;
  const offsetsRef = useRef(offsets);
  offsetsRef.current = offsets;

  // After a move made from the keyboard, the focus follows the moved entry
  // to its new place (the same button there), once the list shows it.
  const followFocus = useRef<{ index: number; selector: string } | null>(null);
  useEffect(() => {
    const pending = followFocus.current;
    const scroller = scrollerRef.current;
    if (!pending || !scroller) return;
    followFocus.current = null;
    const position = positionOfIndex(entries, pending.index);
    if (position >= 0) focusRow(scroller, offsets, position, pending.selector);
  }, [entries, offsets]);

  const onPlay = useCallback((index: number) => latest.current.onPlayTrackAtIndex(index), []);
  const onRemove = useCallback((index: number) => latest.current.onRemoveTrack(index), []);
  const onMove = useCallback((index: number, direction: MoveDirection, activation: Activation) => {
    const reordered = swapWithNeighbour(latest.current.tracks, index, direction);
    if (!reordered) return;
    if (activation === 'keyboard') {
      const to = direction === 'up' ? index - 1 : index + 1;
      // At the ends the button the focus was on is disabled; take its sibling.
      const edge = direction === 'up' ? to === 0 : to === reordered.length - 1;
      const button =
        direction === 'up' ? (edge ? 'row-move-down' : 'row-move-up') : edge ? 'row-move-up' : 'row-move-down';
      followFocus.current = { index: to, selector: `[data-testid="${button}"]` };
    }
    latest.current.onReorderQueue(reordered);
  }, []);
  const onToggleChooser = useCallback((index: number) => {
    const open = latest.current.moveChooserIndex;
    latest.current.onSetMoveChooser(open === index ? null : index);
  }, []);
  const onCloseChooser = useCallback(() => latest.current.onSetMoveChooser(null), []);
  const onMoveToQueue = useCallback(
    (index: number, queueId: number) => latest.current.onMoveTrackToQueue(index, queueId),
    [],
  );
  const boundary = useCallback(() => scrollerRef.current, []);

  // The active row into view: smoothly when it changes, at once when the list
  // first shows (opening the panel on a long queue should not animate).
  const shownBefore = useRef(false);
  useEffect(() => {
    const smooth = shownBefore.current;
    shownBefore.current = true;
    const scroller = scrollerRef.current;
    const { entries: shown, activeIndex: active } = latest.current;
    if (!scroller || active < 0) return;
    const position = positionOfIndex(shown, active);
    if (position < 0) return;
    const rows = offsetsRef.current;
    const top = revealOffset(rows[position], rows[position + 1], scroller.scrollTop, scroller.clientHeight);
    if (top !== null) scroller.scrollTo({ top, behavior: smooth ? 'smooth' : 'auto' });
  }, [activeQueueId, currentIndex, activeIndex]);

  const onKeyDown = useCallback((event: KeyboardEvent<HTMLDivElement>) => {
    const target = event.target as HTMLElement;
    const holder = target.closest('[data-row-index]');
    const scroller = scrollerRef.current;
    if (!holder || !scroller || !target.matches(MAIN)) return;
    const position = Number(holder.getAttribute('data-row-index'));
    const count = offsetsRef.current.length - 1;
    let to: number;
    if (event.key === 'ArrowDown') to = position + 1;
    else if (event.key === 'ArrowUp') to = position - 1;
    else if (event.key === 'Home') to = 0;
    else if (event.key === 'End') to = count - 1;
    else return;
    event.preventDefault();
    focusRow(scroller, offsetsRef.current, Math.max(0, Math.min(count - 1, to)), MAIN);
  }, []);

  const lastIndex = tracks.length - 1;
  const renderRow = useCallback(
    (entry: QueueEntry) => (
      <QueueRow
        entry={entry}
        isActive={entry.index === activeIndex}
        isLast={entry.index === lastIndex}
        lang={lang}
        chooserOpen={entry.index === moveChooserIndex}
        targets={targets}
        boundary={boundary}
        onPlay={onPlay}
        onMove={onMove}
        onRemove={onRemove}
        onToggleChooser={onToggleChooser}
        onCloseChooser={onCloseChooser}
        onMoveToQueue={onMoveToQueue}
      />
    ),
    [
      activeIndex,
      lastIndex,
      lang,
      moveChooserIndex,
      targets,
      boundary,
      onPlay,
      onMove,
      onRemove,
      onToggleChooser,
      onCloseChooser,
      onMoveToQueue,
    ],
  );

  if (tracks.length === 0) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center" data-testid="queue-empty">
        <div className="flex h-14 w-14 items-center justify-center rounded-full bg-card">
          <ListMusic className="h-6 w-6 text-muted" aria-hidden />
        </div>
        <p className="text-sm font-semibold text-primary">{qpt(lang, 'emptyTitle')}</p>
        <p className="max-w-[15rem] text-xs text-muted">{qpt(lang, 'emptySub')}</p>
      </div>
    );
  }
  if (entries.length === 0) {
    return (
      <p className="px-4 py-8 text-center text-xs text-muted" data-testid="queue-no-match">
        {qpt(lang, 'noTracks')}
      </p>
    );
  }
  const raised = moveChooserIndex === null ? undefined : positionOfIndex(entries, moveChooserIndex);
  return (
    <VirtualList
      items={entries}
      rowHeight={rowHeight}
      rowKey={rowKey}
      renderRow={renderRow}
      className="h-full"
      overscan={300}
      aria-label={qpt(lang, 'entries')}
      scrollerRef={scrollerRef}
      onKeyDown={onKeyDown}
      raisedIndex={raised !== undefined && raised >= 0 ? raised : undefined}
    />
  );
}
