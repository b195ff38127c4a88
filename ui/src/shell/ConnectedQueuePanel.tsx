// The queue panel fed from the playback session: the queues and the active
// queue's id from the queue store, the current track from the controller,
// and the store's operations. Import and export are not handed in until the
// playlist files exist, so their buttons stay disabled.
import type { Lang } from '../kit/strings';
import { usePlayerState, useQueuesState } from '../playback/hooks';
import type { PlaybackSession } from '../playback/session';
import { QueuePanel } from '../queues/panel/QueuePanel';
import type { QueuePanelUi } from '../queues/panel/useQueuePanelUi';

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
      onClose={onClose}
      isPinned={isPinned}
      onTogglePin={onTogglePin}
      lang={lang}
      ui={ui}
    />
  );
}
