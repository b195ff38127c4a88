// A small pop-up that offers other queues by number: the duplicate chooser
// under the toolbar and the move chooser of a row. A heading, a × that shuts
// it, and one button per queue (its tooltip the queue's name or default name).
// Escape shuts it too; the first queue takes the focus when it opens, so the
// chooser is reached from the keyboard at once.
import { useEffect, useRef, type CSSProperties, type KeyboardEvent } from 'react';
import { Glyph } from '../../kit/components/Glyph';
import { qpt, type Lang } from '../../kit/strings';
import type { Queue } from '../queueOps';
import { queueCellLabel, queueNameOrDefault } from './queuePanelModel';

export interface QueueChooserProps {
  heading: string;
  queues: readonly Queue[];
  lang: Lang;
  onChoose: (queueId: number) => void;
  onClose: () => void;
  /** `grid`: five columns of cells (duplicate); `compact`: a wrapped row of small buttons (move). */
  variant: 'grid' | 'compact';
  className?: string;
  style?: CSSProperties;
  testId?: string;
}

export function QueueChooser({
  heading,
  queues,
  lang,
  onChoose,
  onClose,
  variant,
  className = '',
  style,
  testId,
}: QueueChooserProps) {
  const firstRef = useRef<HTMLButtonElement | null>(null);
  useEffect(() => {
    firstRef.current?.focus({ preventScroll: true });
  }, []);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    onClose();
  };
  const cell =
    variant === 'grid'
      ? 'h-8 rounded-lg text-xs font-semibold'
      : 'h-6 min-w-[1.5rem] rounded-md px-1 text-[11px] font-semibold';
  return (
    <div
      role="group"
      aria-label={heading}
      data-testid={testId}
      onKeyDown={onKeyDown}
      className={`z-30 rounded-xl border border-line bg-drawer p-2 shadow-2xl ${className}`}
      style={style}
    >
      <div className="mb-2 flex items-center justify-between gap-2">
        <span className="text-[11px] font-semibold text-secondary">{heading}</span>
        <button
          type="button"
          title={qpt(lang, 'closeChooser')}
          aria-label={qpt(lang, 'closeChooser')}
          onClick={onClose}
          className="rounded-md p-0.5 text-muted hover:bg-card-hover hover:text-primary focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60"
        >
          <Glyph name="x" className="h-3.5 w-3.5" />
        </button>
      </div>
      <div className={variant === 'grid' ? 'grid grid-cols-5 gap-1' : 'flex flex-wrap gap-1'}>
        {queues.map((queue, i) => {
          const name = queueNameOrDefault(queue);
          return (
            <button
              key={queue.id}
              ref={i === 0 ? firstRef : undefined}
              type="button"
              title={name}
              aria-label={queueCellLabel(queue, lang)}
              onClick={() => onChoose(queue.id)}
              className={`${cell} border border-line bg-card text-secondary transition-colors duration-150 hover:border-brand/40 hover:bg-brand/10 hover:text-brand focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60`}
            >
              {queue.id + 1}
            </button>
          );
        })}
      </div>
    </div>
  );
}
