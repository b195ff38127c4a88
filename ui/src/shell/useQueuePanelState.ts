// Whether the queue panel is open and whether it stands pinned as a column.
import { useMemo, useState } from 'react';

export interface QueuePanelState {
  isQueueOpen: boolean;
  isPinned: boolean;
  /** For the player bar: opens or shuts the panel. */
  onToggleQueue: () => void;
  /** For the panel: shuts it (a pinned panel stays pinned for the next opening). */
  onClose: () => void;
  /** For the panel: pins the drawer or unpins the column. */
  onTogglePin: () => void;
}

export function useQueuePanelState(): QueuePanelState {
  const [isQueueOpen, setOpen] = useState(false);
  const [isPinned, setPinned] = useState(false);
  return useMemo(
    () => ({
      isQueueOpen,
      isPinned,
      onToggleQueue: () => setOpen((open) => !open),
      onClose: () => setOpen(false),
      onTogglePin: () => setPinned((pinned) => !pinned),
    }),
    [isQueueOpen, isPinned],
  );
}
