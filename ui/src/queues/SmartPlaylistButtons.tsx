// The smart playlists' column: one full-width button per list, in display
// order, each with its current length in a round badge. A click selects the
// list, or deselects it when it already is selected.
import type { Lang } from '../kit/strings';
import { SMART_LIST_KINDS, type SmartListKind, type SmartLists } from './smartLists';
import { smartListText } from './smartListStrings';

export interface SmartPlaylistButtonsProps {
  lang: Lang;
  lists: SmartLists;
  selected: SmartListKind | null;
  onSelect(kind: SmartListKind): void;
}

export function SmartPlaylistButtons({ lang, lists, selected, onSelect }: SmartPlaylistButtonsProps) {
  return (
    <ul className="flex flex-col gap-2">
      {SMART_LIST_KINDS.map((kind) => {
        const active = kind === selected;
        const count = lists[kind].length;
        return (
          <li key={kind}>
            <button
              type="button"
              onClick={() => onSelect(kind)}
              aria-pressed={active}
              data-testid={`smart-list-${kind}`}
              className={`flex w-full items-center gap-3 rounded-xl border px-3 py-2.5 text-start text-sm font-medium transition-colors duration-150 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand ${
                active ? 'border-brand bg-brand text-black' : 'border-line bg-app text-primary hover:border-brand/50'
              }`}
            >
              <span
                className={`flex h-6 min-w-[1.5rem] shrink-0 items-center justify-center rounded-full px-1.5 text-[11px] font-bold ${
                  active ? 'bg-black/20 text-black' : 'bg-card-hover text-secondary'
                }`}
                data-testid="smart-list-count"
              >
                {count}
              </span>
              <span className="truncate">{smartListText(lang, kind)}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}
