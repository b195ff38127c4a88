// The queue picker: a drop-down under the header listing the queues in five
// columns (the first five, or all twenty on request), each cell with its
// number and, when it has any, its number of entries. A click switches to
// that queue. The active queue's cell takes the focus when the picker opens,
// so it is worked from the keyboard at once (and Escape reaches it).
import { useEffect, useRef, type KeyboardEvent } from 'react';
import { qpt, type Lang } from '../../kit/strings';
import type { Queue } from '../queueOps';
import { pickerQueues, queueCellLabel, queueNameOrDefault } from './queuePanelModel';

export interface QueuePickerProps {
  queues: readonly Queue[];
  activeQueueId: number;
  showAll: boolean;
  lang: Lang;
  onSwitchQueue: (id: number) => void;
  onToggleShowAll: () => void;
  onClose: () => void;
}

const focusRing = 'focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60';

export function QueuePicker({
  queues,
  activeQueueId,
  showAll,
  lang,
  onSwitchQueue,
  onToggleShowAll,
  onClose,
}: QueuePickerProps) {
  const activeRef = useRef<HTMLButtonElement | null>(null);
  useEffect(() => {
    activeRef.current?.focus({ preventScroll: true });
  }, []);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    onClose();
  };
  return (
    <div
      role="group"
      aria-label={qpt(lang, 'selectQueue')}
      data-testid="queue-picker"
      onKeyDown={onKeyDown}
      className="absolute end-3 top-full z-30 mt-1 w-60 rounded-xl border border-line bg-drawer p-3 shadow-2xl"
    >
      <h3 className="mb-2 text-[10px] font-bold uppercase tracking-wider text-muted">{qpt(lang, 'selectQueue')}</h3>
      <div className="grid grid-cols-5 gap-1.5">
        {pickerQueues(queues, showAll).map((queue) => {
          const active = queue.id === activeQueueId;
          const name = queueNameOrDefault(queue);
          return (
            <button
              key={queue.id}
              ref={active ? activeRef : undefined}
              type="button"
              title={name}
              aria-label={queueCellLabel(queue, lang, queue.tracks.length)}
              aria-current={active || undefined}
              data-active={active || undefined}
              onClick={() => onSwitchQueue(queue.id)}
              className={`flex h-10 flex-col items-center justify-center rounded-lg border text-xs font-semibold transition-colors duration-150 ${focusRing} ${
                active
                  ? 'border-brand/40 bg-brand/10 text-brand'
                  : 'border-line bg-card text-secondary hover:bg-card-hover hover:text-primary'
              }`}
            >
              <span>{queue.id + 1}</span>
              {/* A space between the figures, so they read as two numbers, as the cell's name says them. */}
              {queue.tracks.length > 0 && (
                <>
                  {' '}
                  <span className="text-[9px] font-normal leading-none">{queue.tracks.length}</span>
                </>
              )}
            </button>
          );
        })}
      </div>
      <button
        type="button"
        onClick={onToggleShowAll}
        aria-expanded={showAll}
        className={`mt-2 w-full rounded-md py-1 text-[11px] font-medium text-brand hover:bg-brand/10 ${focusRing}`}
      >
        {showAll ? qpt(lang, 'showLess') : qpt(lang, 'showAll')}
      </button>
    </div>
  );
}
