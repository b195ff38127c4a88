// The queue panel fed from the playback session: the queues and the active
// queue's id from the queue store, the current track from the controller,
// the store's operations, and the playlist files' import and export of the
// active queue.
import { useCallback, useState } from 'react';
import type { Lang } from '../kit/strings';
import { usePlayerState, useQueuesState } from '../playback/hooks';
import type { PlaybackSession } from '../playback/session';
import { QueuePanel } from '../queues/panel/QueuePanel';
import type { QueuePanelUi } from '../queues/panel/useQueuePanelUi';
import { exportPlaylist, importPlaylist, type ImportProgress } from '../queues/playlistTransfer';

export interface ConnectedQueuePanelProps {
  session: PlaybackSession;
  lang: Lang;
  isPinned: boolean;
  onClose: () => void;
  onTogglePin: () => void;
  /** The drawer's state, kept by the shell across shutting and opening. */
  ui?: QueuePanelUi;
}

export function ConnectedQueuePanel({ session, lang, isPinned, onClose, onTogglePin, ui }: ConnectedQueuePanelProps) {
  const store = session.queues;
  const queues = useQueuesState(store, (s) => s.queues);
  const activeQueueId = useQueuesState(store, (s) => s.activeQueueId);
  const currentTrack = usePlayerState(session.controller, (s) => s.currentTrack);
  const [importProgress, setImportProgress] = useState<ImportProgress | null>(null);
  // Both read the store when clicked, so a file chosen after a queue switch still lands in the active queue.
  const onExportPlaylist = useCallback(() => void exportPlaylist(store.activeQueue, { lang }), [store, lang]);
  const onImportPlaylist = useCallback(
    () =>
      void importPlaylist(
        {
          get activeQueueId() {
            return store.getSnapshot().activeQueueId;
          },
          onRenameQueue: store.onRenameQueue,
          onReorderQueue: store.onReorderQueue,
          onTracksAdded: session.tagsOfAdded,
        },
        { lang, onProgress: setImportProgress },
      ),
    [store, lang, session],
  );
  return (
    <QueuePanel
      queues={queues}
      activeQueueId={activeQueueId}
      currentTrack={currentTrack}
      onSwitchQueue={store.onSwitchQueue}
      onPlayTrackAtIndex={store.onPlayTrackAtIndex}
      onRemoveTrack={store.onRemoveTrack}
      onClearQueue={store.onClearQueue}
      onShuffleQueue={store.onShuffleQueue}
      onReorderQueue={store.onReorderQueue}
      onRenameQueue={store.onRenameQueue}
      onDuplicateQueue={store.onDuplicateQueue}
      onMoveTrackToQueue={store.onMoveTrackToQueue}
      onImportPlaylist={onImportPlaylist}
      onExportPlaylist={onExportPlaylist}
      importProgress={importProgress}
      onClose={onClose}
      isPinned={isPinned}
      onTogglePin={onTogglePin}
      lang={lang}
      ui={ui}
    />
  );
}
