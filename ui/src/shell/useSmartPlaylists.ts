// The smart playlists as the root holds them: the four built-in lists and the
// user's lists by rules, rebuilt from the library tree and the statistics
// whenever either changes (so a track played to its end moves at once), and
// the selected list, which is not stored and stays while other views are
// shown. At most one list is selected, built-in or by rules.
import { useCallback, useMemo, useState, useSyncExternalStore } from 'react';
import type { Track } from '../domain/track';
import { getAllTracksFromNode, type Folder } from '../library/model';
import type { TrackStatsStore } from '../playback/stats';
import { buildRuleList, type RuleList } from '../queues/ruleLists';
import type { RuleListStore } from '../queues/ruleListStore';
import { buildSmartList, SMART_LIST_KINDS, toggleSmartList, type SmartListKind } from '../queues/smartLists';
import type { SmartLists, SmartListStats } from '../queues/smartLists';

/** A list by rules with its tracks as they stand. */
export interface BuiltRuleList {
  list: RuleList;
  tracks: Track[];
}

export interface SmartPlaylists {
  lists: SmartLists;
  ruleLists: readonly BuiltRuleList[];
  stats: SmartListStats;
  selected: SmartListKind | null;
  /** The id of the selected list by rules; never set together with `selected`. */
  selectedRuleList: string | null;
  /** A list's button: select it, or deselect it when selected. */
  onSelect(kind: SmartListKind): void;
  onSelectRuleList(id: string): void;
  /** Back to the folders. */
  onDeselect(): void;
}

type Selection = { kind: SmartListKind } | { rule: string } | null;

export function useSmartPlaylists(
  statsStore: TrackStatsStore,
  ruleListStore: RuleListStore,
  rootFolder: Folder | null,
): SmartPlaylists {
  const stats = useSyncExternalStore(statsStore.subscribe, statsStore.getSnapshot);
  const stored = useSyncExternalStore(ruleListStore.subscribe, ruleListStore.getSnapshot);
  const tracks = useMemo(() => (rootFolder ? getAllTracksFromNode(rootFolder) : []), [rootFolder]);
  const lists = useMemo(
    () => Object.fromEntries(SMART_LIST_KINDS.map((kind) => [kind, buildSmartList(kind, tracks, stats)])) as SmartLists,
    [tracks, stats],
  );
  const ruleLists = useMemo(
    () => stored.map((list) => ({ list, tracks: buildRuleList(list, tracks, stats, Date.now()) })),
    [stored, tracks, stats],
  );
  const [selection, setSelection] = useState<Selection>(null);
  const onSelect = useCallback(
    (kind: SmartListKind) =>
      setSelection((now) => {
        const next = toggleSmartList(now && 'kind' in now ? now.kind : null, kind);
        return next === null ? null : { kind: next };
      }),
    [],
  );
  const onSelectRuleList = useCallback(
    (id: string) => setSelection((now) => (now && 'rule' in now && now.rule === id ? null : { rule: id })),
    [],
  );
  const onDeselect = useCallback(() => setSelection(null), []);
  const selected = selection && 'kind' in selection ? selection.kind : null;
  // A list deleted while selected is no longer selected.
  const selectedRuleList =
    selection && 'rule' in selection && stored.some((l) => l.id === selection.rule) ? selection.rule : null;
  return { lists, ruleLists, stats, selected, selectedRuleList, onSelect, onSelectRuleList, onDeselect };
}
