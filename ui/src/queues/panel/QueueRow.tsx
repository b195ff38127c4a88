// One entry of the queue: its number in the whole queue (a play mark on the
// active row, and on any row under the pointer), name over artist, and at the
// far end four buttons shown while the pointer is over the row or the focus
// is in it: move to another queue, move up, move down and remove. A click on
// the row plays the entry; the buttons' clicks stay theirs. An entry marked
// unavailable (its file was not found) is dimmed and says so in words, which
// are part of the row's accessible name.
import { memo, useLayoutEffect, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { isKnownArtist } from '../../domain/track';
import { Glyph } from '../../kit/components/Glyph';
import { qpt, type Lang } from '../../kit/strings';
import type { Queue } from '../queueOps';
import { QueueChooser } from './QueueChooser';
import type { MoveDirection, QueueEntry } from './queuePanelModel';

export const QUEUE_ROW_HEIGHT = 52;

/** How a button's click was made: from the keyboard (Enter or Space on it) or with the pointer. */
export type Activation = 'keyboard' | 'pointer';

export interface QueueRowProps {
  entry: QueueEntry;
  isActive: boolean;
  isLast: boolean;
  lang: Lang;
  /** Whether this row's move chooser is open. */
  chooserOpen: boolean;
  /** The queues the move chooser offers (every queue but the active one). */
  targets: readonly Queue[];
  /** The scrolling list, which the move chooser must stay inside. */
  boundary: () => HTMLElement | null;
  onPlay: (index: number) => void;
  onMove: (index: number, direction: MoveDirection, activation: Activation) => void;
  onRemove: (index: number) => void;
  onToggleChooser: (index: number) => void;
  onCloseChooser: () => void;
  onMoveToQueue: (index: number, queueId: number) => void;
}

const activationOf = (event: MouseEvent): Activation => (event.detail === 0 ? 'keyboard' : 'pointer');

interface RowButtonProps {
  label: string;
  onClick: (event: MouseEvent) => void;
  disabled?: boolean;
  className: string;
  children: ReactNode;
  pressed?: boolean;
  testId: string;
}

function RowButton({ label, onClick, disabled, className, children, pressed, testId }: RowButtonProps) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      aria-pressed={pressed}
      disabled={disabled}
      data-testid={testId}
      onClick={(event) => {
        event.stopPropagation();
        onClick(event);
      }}
      className={`rounded-md p-1 transition-colors duration-150 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60 disabled:cursor-default disabled:opacity-30 ${className}`}
    >
      {children}
    </button>
  );
}

export const QueueRow = memo(function QueueRow(props: QueueRowProps) {
  const { entry, isActive, isLast, lang, chooserOpen } = props;
  const { track, index } = entry;
  const artist = isKnownArtist(track.artist) ? track.artist : null;
  const unavailable = track.unavailable === true;
  // The buttons are left out of rendering until the row is hovered or holds
  // the focus (a screen of hidden buttons costs as much as the rows), and stay
  // while this row's move chooser is open.
  const buttons = chooserOpen ? 'flex' : 'hidden group-hover:flex group-focus-within:flex';
  const idle = 'text-muted hover:bg-card-hover hover:text-primary';
  return (
    <div className="relative h-full px-2 py-0.5">
      {chooserOpen && (
        <MoveChooser
          lang={lang}
          targets={props.targets}
          boundary={props.boundary}
          onChoose={(queueId) => {
            props.onMoveToQueue(index, queueId);
            props.onCloseChooser();
          }}
          onClose={props.onCloseChooser}
        />
      )}
      <div
        data-testid="queue-row"
        data-index={index}
        aria-current={isActive || undefined}
        onClick={() => props.onPlay(index)}
        className={`group flex h-full cursor-pointer items-center gap-2 rounded-lg border pe-1 transition-colors duration-150 ${
          isActive ? 'track-item-active border-brand/20 bg-brand/5' : 'border-transparent hover:bg-card-hover'
        }`}
      >
        {/* The row's keyboard handle: Enter or Space plays the entry (its click reaches the row). */}
        <button
          type="button"
          data-row-main
          title={unavailable ? qpt(lang, 'unavailableTitle') : undefined}
          className="flex h-full min-w-0 flex-1 items-center gap-2 rounded-lg ps-2 text-start focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60"
        >
          <span className="flex w-7 shrink-0 items-center justify-center text-[11px] text-muted [font-variant-numeric:tabular-nums]">
            {isActive ? (
              <Glyph name="play-filled" className="h-3.5 w-3.5 text-brand" />
            ) : (
              <>
                <span className="group-hover:hidden">{index + 1}</span>
                {/* The glyph's own rule sets its display, so the wrapper hides it. */}
                <span className="hidden group-hover:block">
                  <Glyph name="play" className="h-3.5 w-3.5 text-primary" />
                </span>
              </>
            )}
          </span>
          <span className={`min-w-0 flex-1 ${unavailable ? 'opacity-50' : ''}`}>
            <span
              className={`block truncate text-sm ${isActive ? 'font-bold text-brand' : 'font-medium text-primary'}`}
            >
              <bdi>{track.name}</bdi>
            </span>
            {artist !== null && (
              <span className="block truncate text-[11px] text-muted">
                <bdi>{artist}</bdi>
              </span>
            )}
          </span>
          {unavailable && (
            <span
              data-testid="row-unavailable"
              className="shrink-0 rounded border border-red-500/40 px-1 text-[10px] font-medium text-red-400"
            >
              {qpt(lang, 'unavailable')}
            </span>
          )}
        </button>
        <div className={`${buttons} shrink-0 items-center gap-0.5`}>
          <RowButton
            label={qpt(lang, 'moveToQueue')}
            testId="row-move-to-queue"
            pressed={chooserOpen}
            onClick={() => props.onToggleChooser(index)}
            className={chooserOpen ? 'bg-brand/10 text-brand' : idle}
          >
            <Glyph name="list-music" className="h-3.5 w-3.5" />
          </RowButton>
          <RowButton
            label={qpt(lang, 'moveUp')}
            testId="row-move-up"
            disabled={index === 0}
            onClick={(event) => props.onMove(index, 'up', activationOf(event))}
            className={idle}
          >
            <Glyph name="chevron-up" className="h-3.5 w-3.5" />
          </RowButton>
          <RowButton
            label={qpt(lang, 'moveDown')}
            testId="row-move-down"
            disabled={isLast}
            onClick={(event) => props.onMove(index, 'down', activationOf(event))}
            className={idle}
          >
            <Glyph name="chevron-down" className="h-3.5 w-3.5" />
          </RowButton>
          <RowButton
            label={qpt(lang, 'remove')}
            testId="row-remove"
            onClick={() => props.onRemove(index)}
            className="text-muted hover:bg-red-500/10 hover:text-red-400"
          >
            <Glyph name="x" className="h-3.5 w-3.5" />
          </RowButton>
        </div>
      </div>
    </div>
  );
});

interface MoveChooserProps {
  lang: Lang;
  targets: readonly Queue[];
  boundary: () => HTMLElement | null;
  onChoose: (queueId: number) => void;
  onClose: () => void;
}

/**
 * The move chooser stands above its row; for a row near the top of the list,
 * where it would be cut off, it stands below the row instead. The place is
 * settled before the first paint, or a frame later when the list itself is
 * being drawn anew at the same time.
 */
function MoveChooser({ lang, targets, boundary, onChoose, onClose }: MoveChooserProps) {
  const holder = useRef<HTMLDivElement | null>(null);
  const [below, setBelow] = useState(false);
  useLayoutEffect(() => {
    const place = () => {
      const list = boundary();
      const element = holder.current;
      if (!list || !element) return false;
      if (element.getBoundingClientRect().top < list.getBoundingClientRect().top) setBelow(true);
      return true;
    };
    if (place()) return;
    const frame = requestAnimationFrame(place);
    return () => cancelAnimationFrame(frame);
  }, [boundary]);
  return (
    <div ref={holder} className={`absolute end-2 ${below ? 'top-full' : 'bottom-full'}`} style={{ zIndex: 30 }}>
      <QueueChooser
        heading={qpt(lang, 'moveHeading')}
        queues={targets}
        lang={lang}
        variant="compact"
        testId="move-chooser"
        className="w-56"
        onChoose={onChoose}
        onClose={onClose}
      />
    </div>
  );
}
