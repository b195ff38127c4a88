// The queue panel's own state (picker, search, rename editor, choosers) as a
// hook, so that whoever shows the panel decides how long it lasts: the panel
// keeps its own when nothing is passed, and the shell holds the drawer's, so
// that it survives the drawer being shut and opened again.
import { useCallback, useMemo, useState } from 'react';
import { INITIAL_PANEL_UI, type QueuePanelUiState } from './queuePanelModel';

export type QueuePanelUiChange =
  Partial<QueuePanelUiState> | ((state: QueuePanelUiState) => Partial<QueuePanelUiState>);

export type QueuePanelUi = readonly [QueuePanelUiState, (change: QueuePanelUiChange) => void];

export function useQueuePanelUi(): QueuePanelUi {
  const [state, setState] = useState<QueuePanelUiState>(INITIAL_PANEL_UI);
  const update = useCallback(
    (change: QueuePanelUiChange) =>
      setState((prev) => ({ ...prev, ...(typeof change === 'function' ? change(prev) : change) })),
    [],
  );
  return useMemo(() => [state, update] as const, [state, update]);
}
