// The toolbar under the header: import always; export and duplicate only
// while the queue has entries, with the duplicate chooser under the toolbar;
// the removal of entries marked unavailable while there are any; and at the
// far end the number of entries, shuffle and clear.
//
// Import and export are operations of the playlist files, handed in by the
// root. Until it hands them in, the two buttons stay disabled rather than
// doing nothing on a click that looks like it worked.
import { FileX, Copy, Download, Shuffle, Trash2, Upload } from 'lucide-react';
import type { ReactNode } from 'react';
import type { Track } from '../../domain/track';
import { ct, qpt, type Lang } from '../../kit/strings';
import type { Queue } from '../queueOps';
import { QueueChooser } from './QueueChooser';
import { otherQueues, unavailableCount, withoutUnavailable } from './queuePanelModel';

export interface QueueToolbarProps {
  queues: readonly Queue[];
  queue: Queue;
  activeQueueId: number;
  lang: Lang;
  duplicateOpen: boolean;
  onToggleDuplicate: () => void;
  onCloseDuplicate: () => void;
  onDuplicateQueue: (sourceId: number, targetId: number) => void;
  onShuffleQueue: () => void;
  onClearQueue: () => void;
  /** Replaces the entries (here: with those marked unavailable left out). */
  onReorderQueue: (tracks: Track[]) => void;
  onImportPlaylist?: () => void;
  onExportPlaylist?: () => void;
}

interface ToolButtonProps {
  label: string;
  title: string;
  icon: ReactNode;
  onClick?: () => void;
  className?: string;
  pressed?: boolean;
  testId?: string;
}

function ToolButton({ label, title, icon, onClick, className = '', pressed, testId }: ToolButtonProps) {
  return (
    <button
      type="button"
      data-testid={testId}
      title={title}
      aria-label={title}
      aria-pressed={pressed}
      onClick={onClick}
      disabled={!onClick}
      className={`flex items-center gap-1 rounded-lg border px-1.5 py-1 text-[10px] font-medium transition-colors duration-150 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60 disabled:cursor-not-allowed disabled:opacity-40 ${className}`}
    >
      {icon}
      <span>{label}</span>
    </button>
  );
}

const plain = 'border-line bg-card text-secondary enabled:hover:bg-card-hover enabled:hover:text-primary';

export function QueueToolbar(props: QueueToolbarProps) {
  const { queues, queue, activeQueueId, lang, duplicateOpen } = props;
  const hasEntries = queue.tracks.length > 0;
  const unavailable = unavailableCount(queue.tracks);
  return (
    <div
      className="relative flex flex-wrap items-center justify-between gap-x-2 gap-y-1 border-b border-line px-3 py-2"
      data-testid="queue-toolbar"
    >
      <div className="flex items-center gap-1">
        <ToolButton
          label={qpt(lang, 'import')}
          title={qpt(lang, 'importTitle')}
          icon={<Download className="h-3.5 w-3.5" aria-hidden />}
          onClick={props.onImportPlaylist}
          className={plain}
        />
        {hasEntries && (
          <>
            <ToolButton
              label={qpt(lang, 'export')}
              title={qpt(lang, 'exportTitle')}
              icon={<Upload className="h-3.5 w-3.5" aria-hidden />}
              onClick={props.onExportPlaylist}
              className={plain}
            />
            <ToolButton
              label={qpt(lang, 'duplicate')}
              title={qpt(lang, 'duplicateTitle')}
              icon={<Copy className="h-3.5 w-3.5" aria-hidden />}
              onClick={props.onToggleDuplicate}
              pressed={duplicateOpen}
              className={duplicateOpen ? 'border-brand bg-brand/10 text-brand' : plain}
            />
          </>
        )}
        {unavailable > 0 && (
          <ToolButton
            label={qpt(lang, 'removeUnavailable', { count: unavailable })}
            title={qpt(lang, 'removeUnavailableTitle', { count: unavailable })}
            icon={<FileX className="h-3.5 w-3.5" aria-hidden />}
            onClick={() => props.onReorderQueue(withoutUnavailable(queue.tracks))}
            className="border-red-500/40 bg-red-500/10 text-red-400 hover:bg-red-500/20"
            testId="remove-unavailable"
          />
        )}
      </div>
      {hasEntries && (
        <div className="flex items-center gap-1">
          <span className="whitespace-nowrap text-[10px] text-muted" data-testid="queue-tracks-count">
            {ct(lang, 'tracks', queue.tracks.length)}
          </span>
          <ToolButton
            label={qpt(lang, 'shuffle')}
            title={qpt(lang, 'shuffle')}
            icon={<Shuffle className="h-3.5 w-3.5" aria-hidden />}
            onClick={props.onShuffleQueue}
            className={plain}
          />
          <ToolButton
            label={qpt(lang, 'clear')}
            title={qpt(lang, 'clear')}
            icon={<Trash2 className="h-3.5 w-3.5" aria-hidden />}
            onClick={props.onClearQueue}
            className="border-line bg-card text-secondary hover:border-red-500/40 hover:bg-red-500/10 hover:text-red-400"
          />
        </div>
      )}
      {hasEntries && duplicateOpen && (
        <QueueChooser
          heading={qpt(lang, 'duplicateHeading')}
          queues={otherQueues(queues, activeQueueId)}
          lang={lang}
          variant="grid"
          testId="duplicate-chooser"
          className="absolute start-3 top-full mt-1 w-52"
          onChoose={(targetId) => {
            props.onDuplicateQueue(activeQueueId, targetId);
            props.onCloseDuplicate();
          }}
          onClose={props.onCloseDuplicate}
        />
      )}
    </div>
  );
}
