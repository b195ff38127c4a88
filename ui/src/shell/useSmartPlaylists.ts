// The smart playlists as the root holds them: the four lists, rebuilt from the
// library tree and the statistics whenever either changes (so a track played
// to its end moves at once), and the selected list, which is not stored and
// stays while other views are shown.
import { useCallback, useMemo, useState, useSyncExternalStore } from 'react';
import type { Folder } from '../library/model';
import type { TrackStatsStore } from '../playback/stats';
import { buildSmartLists, toggleSmartList, type SmartListKind, type SmartLists } from '../queues/smartLists';
import type { SmartListStats } from '../queues/smartLists';

export interface SmartPlaylists {
  lists: SmartLists;
  stats: SmartListStats;
  selected: SmartListKind | null;
  /** A list's button: select it, or deselect it when selected. */
  onSelect(kind: SmartListKind): void;
  /** Back to the folders. */
  onDeselect(): void;
}

export function useSmartPlaylists(statsStore: TrackStatsStore, rootFolder: Folder | null): SmartPlaylists {
  const stats = useSyncExternalStore(statsStore.subscribe, statsStore.getSnapshot);
  const lists = useMemo(() => buildSmartLists(rootFolder, stats), [rootFolder, stats]);
  const [selected, setSelected] = useState<SmartListKind | null>(null);
  const onSelect = useCallback((kind: SmartListKind) => setSelected((now) => toggleSmartList(now, kind)), []);
  const onDeselect = useCallback(() => setSelected(null), []);
  return { lists, stats, selected, onSelect, onDeselect };
}
