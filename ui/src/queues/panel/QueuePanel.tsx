// The queue panel: the active queue and every tool for the twenty queues
// (switching, renaming, duplicating, importing and exporting, shuffling,
// clearing, reordering, removing, moving entries to another queue, searching).
// It changes nothing itself: every change is one of the operations handed in.
// The shell shows it as a drawer or as a pinned column.
import { useDeferredValue, useMemo } from 'react';
import type { Track } from '../../domain/track';
import { dirProps } from '../../kit/direction';
import { qpt, type Lang } from '../../kit/strings';
import { buildSearchIndex } from '../../library/search';
import { activeQueue, type Queue } from '../queueOps';
import type { ImportProgress } from '../playlistTransfer';
import { ImportProgressLine } from './ImportProgressLine';
import { QueueEntries } from './QueueEntries';
import { QueueHeader } from './QueueHeader';
import { activeEntryIndex, allEntries, filterEntries, otherQueues } from './queuePanelModel';
import { QueueSearch } from './QueueSearch';
import { QueueToolbar } from './QueueToolbar';
import { useQueuePanelUi, type QueuePanelUi } from './useQueuePanelUi';

export interface QueuePanelProps {
  queues: readonly Queue[];
  activeQueueId: number;
  currentTrack: Track | null;
  onSwitchQueue: (id: number) => void;
  onPlayTrackAtIndex: (index: number) => void;
  onRemoveTrack: (index: number) => void;
  onClearQueue: () => void;
  onShuffleQueue: () => void;
  onReorderQueue: (tracks: Track[]) => void;
  onRenameQueue: (id: number, name: string) => void;
  onDuplicateQueue: (sourceId: number, targetId: number) => void;
  onMoveTrackToQueue: (index: number, targetId: number) => void;
  /** Reads a playlist file into the active queue; the import button is disabled without it. */
  onImportPlaylist?: () => void;
  /** Writes the active queue to a playlist file; the export button is disabled without it. */
  onExportPlaylist?: () => void;
  /** How far a playlist import is, while one goes on. */
  importProgress?: ImportProgress | null;
  /** Shuts the panel; the close button exists only when it is given. */
  onClose?: () => void;
  isPinned?: boolean;
  /** Pins or unpins; the pin button exists only when it is given. */
  onTogglePin?: () => void;
  lang?: Lang;
  /**
   * The panel's own state, when its owner keeps it beyond the panel's life
   * (the drawer's survives shutting and opening it). Left out, the panel
   * starts afresh each time it is shown.
   */
  ui?: QueuePanelUi;
}

export function QueuePanel(props: QueuePanelProps) {
  const { queues, activeQueueId, currentTrack, isPinned = false, lang = 'he' } = props;
  const ownUi = useQueuePanelUi();
  const ui = props.ui ?? ownUi;
  const [state, update] = ui;

  const queue = activeQueue({ queues, activeQueueId });
  const tracks = queue.tracks;
  const hasEntries = tracks.length > 0;

  // The field follows every keystroke; a long queue's filtering follows at a
  // lower priority. The lowered texts are prepared only while a search is on.
  const search = useDeferredValue(state.search);
  const searching = search !== '';
  const searchIndex = useMemo(() => (searching ? buildSearchIndex(tracks) : null), [searching, tracks]);
  const entries = useMemo(
    () => (searchIndex ? filterEntries(searchIndex, search) : allEntries(tracks)),
    [searchIndex, search, tracks],
  );
  const targets = useMemo(() => otherQueues(queues, queue.id), [queues, queue.id]);
  const activeIndex = activeEntryIndex(queue, currentTrack);
  const region = dirProps(lang);

  return (
    <section
      dir={region.dir}
      aria-label={qpt(lang, 'queueTitle')}
      className={`${region.className} relative flex h-full min-h-0 flex-col`}
      data-testid="queue-panel"
    >
      <QueueHeader
        queues={queues}
        queue={queue}
        activeQueueId={activeQueueId}
        lang={lang}
        ui={ui}
        onSwitchQueue={props.onSwitchQueue}
        onRenameQueue={props.onRenameQueue}
        onClose={props.onClose}
        isPinned={isPinned}
        onTogglePin={props.onTogglePin}
      />
      <QueueToolbar
        queues={queues}
        queue={queue}
        activeQueueId={activeQueueId}
        lang={lang}
        duplicateOpen={state.duplicateOpen}
        onToggleDuplicate={() => update((s) => ({ duplicateOpen: !s.duplicateOpen }))}
        onCloseDuplicate={() => update({ duplicateOpen: false })}
        onDuplicateQueue={props.onDuplicateQueue}
        onShuffleQueue={props.onShuffleQueue}
        onClearQueue={props.onClearQueue}
        onReorderQueue={props.onReorderQueue}
        onImportPlaylist={props.onImportPlaylist}
        onExportPlaylist={props.onExportPlaylist}
      />
      {props.importProgress && <ImportProgressLine progress={props.importProgress} lang={lang} />}
      {hasEntries && <QueueSearch value={state.search} lang={lang} onChange={(text) => update({ search: text })} />}
      <div className="min-h-0 flex-1 pt-2">
        <QueueEntries
          tracks={tracks}
          entries={entries}
          activeIndex={activeIndex}
          currentIndex={queue.currentIndex}
          activeQueueId={activeQueueId}
          lang={lang}
          moveChooserIndex={state.moveChooserIndex}
          targets={targets}
          onSetMoveChooser={(index) => update({ moveChooserIndex: index })}
          onPlayTrackAtIndex={props.onPlayTrackAtIndex}
          onRemoveTrack={props.onRemoveTrack}
          onReorderQueue={props.onReorderQueue}
          onMoveTrackToQueue={props.onMoveTrackToQueue}
        />
      </div>
    </section>
  );
}
