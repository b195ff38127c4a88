// The library page's smart-list parts, fed from the root's smart playlists:
// the column (the four built-in lists, then the user's lists by rules) and,
// in place of the library view, the selected list with its header actions,
// and the editor of a list by rules while it is open.
import { Copy, Pencil } from 'lucide-react';
import { useCallback, useState, type ReactNode } from 'react';
import type { Track } from '../domain/track';
import type { Lang } from '../kit/strings';
import { RuleListButtons } from '../queues/RuleListButtons';
import { blankRuleList, RuleListEditor } from '../queues/RuleListEditor';
import type { RuleList } from '../queues/ruleLists';
import type { RuleListStore } from '../queues/ruleListStore';
import { rlt } from '../queues/ruleListStrings';
import { SmartPlaylistButtons } from '../queues/SmartPlaylistButtons';
import { SmartPlaylistView } from '../queues/SmartPlaylistView';
import { smartListText } from '../queues/smartListStrings';
import type { SmartPlaylists } from './useSmartPlaylists';

/** The list the editor holds, or null while it is closed. */
export interface RuleListEditing {
  editing: RuleList | null;
  openNew(): void;
  openEdit(list: RuleList): void;
  close(): void;
}

export function useRuleListEditing(lang: Lang): RuleListEditing {
  const [editing, setEditing] = useState<RuleList | null>(null);
  const openNew = useCallback(() => setEditing(blankRuleList(lang)), [lang]);
  const close = useCallback(() => setEditing(null), []);
  return { editing, openNew, openEdit: setEditing, close };
}

export function SmartListColumn({
  lang,
  smart,
  editing,
}: {
  lang: Lang;
  smart: SmartPlaylists;
  editing: RuleListEditing;
}) {
  return (
    <>
      <SmartPlaylistButtons lang={lang} lists={smart.lists} selected={smart.selected} onSelect={smart.onSelect} />
      <RuleListButtons
        lang={lang}
        lists={smart.ruleLists}
        selected={smart.selectedRuleList}
        onSelect={smart.onSelectRuleList}
        onNew={editing.openNew}
      />
    </>
  );
}

export interface SelectedSmartListProps {
  lang: Lang;
  smart: SmartPlaylists;
  store: RuleListStore;
  editing: RuleListEditing;
  currentTrack: Track | null;
  onPlayTracks(tracks: Track[]): void;
  onPlayTrack(track: Track): void;
}

const actionClass =
  'flex items-center gap-1.5 rounded-lg border border-line bg-app px-2.5 py-1.5 text-xs font-medium text-primary transition-colors duration-150 hover:border-brand focus:outline-none focus-visible:ring-2 focus-visible:ring-brand';

/** The selected list's view, or null when no list is selected. */
export function SelectedSmartList({ lang, smart, store, editing, ...rows }: SelectedSmartListProps): ReactNode {
  const common = { lang, stats: smart.stats, onBack: smart.onDeselect, ...rows };
  if (smart.selected) {
    const title = smartListText(lang, smart.selected);
    return <SmartPlaylistView {...common} title={title} tracks={smart.lists[smart.selected]} />;
  }
  const built = smart.ruleLists.find(({ list }) => list.id === smart.selectedRuleList);
  if (!built) return null;
  const { list } = built;
  const actions = (
    <>
      <button type="button" className={actionClass} onClick={() => editing.openEdit(list)} data-testid="rule-list-edit">
        <Pencil className="h-3.5 w-3.5" aria-hidden />
        {rlt(lang, 'edit')}
      </button>
      <button
        type="button"
        className={actionClass}
        onClick={() => {
          const copy = store.duplicate(list.id);
          if (copy) smart.onSelectRuleList(copy.id);
        }}
        data-testid="rule-list-duplicate"
      >
        <Copy className="h-3.5 w-3.5" aria-hidden />
        {rlt(lang, 'duplicate')}
      </button>
    </>
  );
  return (
    <SmartPlaylistView
      {...common}
      title={list.name}
      tracks={built.tracks}
      emptyHint={rlt(lang, 'emptyHint')}
      actions={actions}
    />
  );
}

/** The editor while a list is being made or changed; a saved new list is selected. */
export function RuleListEditorLayer({
  lang,
  smart,
  store,
  editing,
}: {
  lang: Lang;
  smart: SmartPlaylists;
  store: RuleListStore;
  editing: RuleListEditing;
}) {
  const list = editing.editing;
  if (!list) return null;
  return (
    <RuleListEditor
      // A new editing session starts from its own list.
      key={list.id === '' ? 'new' : list.id}
      lang={lang}
      list={list}
      onClose={editing.close}
      onSave={(next) => {
        const kept = store.save(next);
        if (kept.id !== smart.selectedRuleList) smart.onSelectRuleList(kept.id);
        editing.close();
      }}
      onDelete={
        list.id === ''
          ? undefined
          : () => {
              store.remove(list.id);
              editing.close();
            }
      }
    />
  );
}
