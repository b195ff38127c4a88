// The user's lists by rules in the smart playlists' column, under the four
// built-in lists: one button per list with its current length, and the
// button that starts a new list. A click selects the list, or deselects it.
import { Plus } from 'lucide-react';
import type { Lang } from '../kit/strings';
import type { RuleList } from './ruleLists';
import { rlt } from './ruleListStrings';

export interface RuleListButtonsProps {
  lang: Lang;
  lists: readonly { list: RuleList; tracks: readonly unknown[] }[];
  selected: string | null;
  onSelect(id: string): void;
  onNew(): void;
}

export function RuleListButtons({ lang, lists, selected, onSelect, onNew }: RuleListButtonsProps) {
  return (
    <section className="flex flex-col gap-2" aria-labelledby="rule-lists-title" data-testid="rule-lists">
      <h4 id="rule-lists-title" className="mt-2 text-xs font-semibold uppercase tracking-wider text-muted">
        {rlt(lang, 'myLists')}
      </h4>
      <ul className="flex flex-col gap-2">
        {lists.map(({ list, tracks }) => {
          const active = list.id === selected;
          return (
            <li key={list.id}>
              <button
                type="button"
                onClick={() => onSelect(list.id)}
                aria-pressed={active}
                title={list.name}
                data-testid="rule-list-button"
                className={`flex w-full items-center gap-3 rounded-xl border px-3 py-2.5 text-start text-sm font-medium transition-colors duration-150 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand ${
                  active ? 'border-brand bg-brand text-black' : 'border-line bg-app text-primary hover:border-brand/50'
                }`}
              >
                <span
                  className={`flex h-6 min-w-[1.5rem] shrink-0 items-center justify-center rounded-full px-1.5 text-[11px] font-bold ${
                    active ? 'bg-black/20 text-black' : 'bg-card-hover text-secondary'
                  }`}
                  data-testid="rule-list-count"
                >
                  {tracks.length}
                </span>
                <span className="truncate">
                  <bdi>{list.name}</bdi>
                </span>
              </button>
            </li>
          );
        })}
      </ul>
      <button
        type="button"
        onClick={onNew}
        className="flex w-full items-center justify-center gap-2 rounded-xl border border-dashed border-line px-3 py-2 text-xs font-medium text-secondary transition-colors duration-150 hover:border-brand hover:text-primary focus:outline-none focus-visible:ring-2 focus-visible:ring-brand"
        data-testid="rule-list-new"
      >
        <Plus className="h-3.5 w-3.5" aria-hidden />
        {rlt(lang, 'newList')}
      </button>
    </section>
  );
}
