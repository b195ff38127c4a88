// The panel's header row: close and pin (each only when the shell offers it),
// the title, and at the far end either the queue button (which opens the
// picker under the header) and the rename button, or the rename editor.
// Any press outside the header and its picker shuts the picker.
import { useEffect, useRef, type RefObject } from 'react';
import { ChevronDown, ListMusic, Pencil, Pin, X } from 'lucide-react';
import { qpt, type Lang } from '../../kit/strings';
import type { Queue } from '../queueOps';
import { QueuePicker } from './QueuePicker';
import { queueLabel, queueNameOrDefault, type QueuePanelUiState } from './queuePanelModel';
import type { QueuePanelUi } from './useQueuePanelUi';
import { RenameEditor } from './RenameEditor';

export interface QueueHeaderProps {
  queues: readonly Queue[];
  queue: Queue;
  activeQueueId: number;
  lang: Lang;
  ui: QueuePanelUi;
  onSwitchQueue: (id: number) => void;
  onRenameQueue: (id: number, name: string) => void;
  onClose?: () => void;
  isPinned: boolean;
  onTogglePin?: () => void;
}

const iconButton =
  'shrink-0 rounded-lg p-1 transition-colors duration-150 hover:bg-card-hover focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60';

export function QueueHeader({
  queues,
  queue,
  activeQueueId,
  lang,
  ui,
  onSwitchQueue,
  onRenameQueue,
  onClose,
  isPinned,
  onTogglePin,
}: QueueHeaderProps) {
  const [state, update] = ui;
  const headerRef = useRef<HTMLDivElement | null>(null);
  const queueButtonRef = useRef<HTMLButtonElement | null>(null);
  const renameButtonRef = useRef<HTMLButtonElement | null>(null);
  // Set when the editor shuts from the keyboard or its buttons, so the focus
  // goes back to the rename button instead of being lost with the editor.
  const refocusRename = useRef(false);

  usePressOutside(headerRef, state.pickerOpen, () => update({ pickerOpen: false }));

  const editing = state.renameText !== null;
  useEffect(() => {
    if (!editing && refocusRename.current) {
      refocusRename.current = false;
      renameButtonRef.current?.focus();
    }
  }, [editing]);

  const closeEditor = (change: Partial<QueuePanelUiState> = {}) => {
    refocusRename.current = true;
    update({ ...change, renameText: null });
  };
  const saveName = () => {
    if (state.renameText === null) return;
    onRenameQueue(activeQueueId, state.renameText);
    closeEditor();
  };
  const switchQueue = (id: number) => {
    onSwitchQueue(id);
    update({ pickerOpen: false });
  };
  const closePickerFromKeyboard = () => {
    update({ pickerOpen: false });
    queueButtonRef.current?.focus();
  };
  const count = queue.tracks.length;
  const pinLabel = qpt(lang, isPinned ? 'unpinQueue' : 'pinQueue');

  return (
    <div
      ref={headerRef}
      className="relative flex items-center justify-between gap-2 border-b border-line px-3 py-3"
      data-testid="queue-header"
    >
      {/* The title gives way when the row is short of room; the queue's name keeps its own. */}
      <div className="flex min-w-0 items-center gap-1">
        {onClose && (
          <button
            type="button"
            title={qpt(lang, 'closeQueue')}
            aria-label={qpt(lang, 'closeQueue')}
            onClick={onClose}
            className={`${iconButton} text-secondary hover:text-primary`}
          >
            <X className="h-4 w-4" aria-hidden />
          </button>
        )}
        {onTogglePin && (
          <button
            type="button"
            title={pinLabel}
            aria-label={pinLabel}
            aria-pressed={isPinned}
            onClick={onTogglePin}
            className={`${iconButton} ${isPinned ? 'text-brand' : 'text-secondary hover:text-primary'}`}
          >
            <Pin
              className={`h-4 w-4 transition-transform duration-150 ${isPinned ? 'rotate-45 fill-current' : ''}`}
              aria-hidden
            />
          </button>
        )}
        <ListMusic className="ms-1 h-4 w-4 shrink-0 text-brand" aria-hidden />
        <h2 className="truncate text-sm font-bold text-primary">{qpt(lang, 'queueTitle')}</h2>
      </div>
      <div className="flex shrink-0 items-center justify-end gap-1">
        {editing ? (
          <RenameEditor
            text={state.renameText ?? ''}
            lang={lang}
            onTextChange={(text) => update({ renameText: text })}
            onSave={saveName}
            onCancel={() => closeEditor()}
          />
        ) : (
          <>
            <button
              ref={queueButtonRef}
              type="button"
              aria-haspopup="true"
              aria-expanded={state.pickerOpen}
              data-testid="queue-button"
              title={queueLabel(queue, lang)}
              onClick={() => update((s) => ({ pickerOpen: !s.pickerOpen }))}
              className="flex max-w-[12rem] items-center gap-1.5 rounded-lg border border-line bg-card px-2 py-1 text-xs font-semibold text-primary transition-colors duration-150 hover:bg-card-hover focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60"
            >
              {/* The user's name, in its own reading direction; an ellipsis only past the button's width. */}
              <span className="truncate" dir="auto">
                {queueLabel(queue, lang)}
              </span>
              {count > 0 && (
                <span
                  className="shrink-0 rounded-full bg-brand px-1.5 text-[10px] font-bold leading-4 text-black"
                  data-testid="queue-count-badge"
                >
                  {count}
                </span>
              )}
              <ChevronDown
                className={`h-3.5 w-3.5 shrink-0 transition-transform duration-150 ${state.pickerOpen ? 'rotate-180' : ''}`}
                aria-hidden
              />
            </button>
            <button
              ref={renameButtonRef}
              type="button"
              data-testid="queue-rename"
              title={qpt(lang, 'rename')}
              aria-label={qpt(lang, 'rename')}
              onClick={() => update({ renameText: queueNameOrDefault(queue) })}
              className={`${iconButton} text-secondary hover:text-brand`}
            >
              <Pencil className="h-3.5 w-3.5" aria-hidden />
            </button>
          </>
        )}
      </div>
      {state.pickerOpen && (
        <QueuePicker
          queues={queues}
          activeQueueId={activeQueueId}
          showAll={state.showAllQueues}
          lang={lang}
          onSwitchQueue={switchQueue}
          onToggleShowAll={() => update((s) => ({ showAllQueues: !s.showAllQueues }))}
          onClose={closePickerFromKeyboard}
        />
      )}
    </div>
  );
}

/** While `active`, a mouse press outside the element calls `onOutside`; the listener goes with the header. */
function usePressOutside(ref: RefObject<HTMLElement>, active: boolean, onOutside: () => void) {
  const latest = useRef(onOutside);
  latest.current = onOutside;
  useEffect(() => {
    if (!active) return;
    const onPress = (event: MouseEvent) => {
      const element = ref.current;
      if (element && event.target instanceof Node && !element.contains(event.target)) latest.current();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [ref, active]);
}
