// One track line, shared by the tree and the search results: icon, name,
// artist and path, with the show-in-folder and add buttons at the far side.
import { memo, type KeyboardEvent, type MouseEvent } from 'react';
import { isKnownArtist, type Track } from '../domain/track';
import { lt, type Lang } from '../kit/strings';
import { canShowInFolder, showInFolder } from './scan';
import { Glyph } from '../kit/components/Glyph';

export const TRACK_ROW_HEIGHT = 52;

export interface TrackRowProps {
  track: Track;
  lang: Lang;
  added: boolean;
  /** Whether the add button stays visible when the row is not hovered. */
  addAlwaysVisible: boolean;
  indentStart: number;
  indentEnd: number;
  onPlay: (track: Track) => void;
  onAdd: (track: Track) => void;
}

function stop(event: MouseEvent) {
  event.stopPropagation();
}

export const TrackRow = memo(function TrackRow({ track, lang, added, addAlwaysVisible, indentStart, indentEnd, onPlay, onAdd }: TrackRowProps) {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target === event.currentTarget && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      onPlay(track);
    }
  };
  // Buttons shown only on hover or focus are left out of rendering until then
  // (styling a screen of hidden buttons cost as much as the rows themselves);
  // their place is kept so the texts do not move.
  const hoverOnly = 'hidden group-hover:block group-focus-within:block';
  const showFolder = canShowInFolder();
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="track-row"
      onClick={() => onPlay(track)}
      onKeyDown={onKeyDown}
      className="group flex h-full cursor-pointer items-center gap-3 rounded-lg hover:bg-card-hover focus:outline-none focus-visible:ring-1 focus-visible:ring-brand/40 transition-colors duration-150"
      style={{ paddingInlineStart: indentStart, paddingInlineEnd: indentEnd }}
    >
      <Glyph name="music" className="h-4 w-4 text-muted group-hover:text-brand" />
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium text-primary">{track.name}</div>
        <div className="flex min-w-0 items-center gap-2 text-[11px] text-muted">
          {isKnownArtist(track.artist) && <span className="shrink-0 truncate max-w-[40%]">{track.artist}</span>}
          <span dir="ltr" title={track.path} className="min-w-0 truncate text-left font-mono text-[10px] select-all">
            {track.path}
          </span>
        </div>
      </div>
      <div className={`flex shrink-0 items-center justify-end gap-1 ${showFolder ? 'w-[60px]' : 'w-7'}`}>
        {showFolder && (
          <button
            type="button"
            title={lt(lang, 'showInFolder')}
            aria-label={lt(lang, 'showInFolder')}
            className={`rounded-md p-1.5 text-secondary hover:bg-card-hover hover:text-brand transition ${hoverOnly}`}
            onClick={(event) => {
              stop(event);
              showInFolder(track.path);
            }}
          >
            <Glyph name="folder-open" className="h-4 w-4" />
          </button>
        )}
        <button
          type="button"
          title={lt(lang, 'addToQueue')}
          aria-label={lt(lang, 'addToQueue')}
          data-added={added || undefined}
          className={`rounded-md p-1.5 hover:bg-card-hover transition ${added ? 'text-green-500' : 'text-secondary hover:text-brand'} ${added || addAlwaysVisible ? '' : hoverOnly}`}
          onClick={(event) => {
            stop(event);
            onAdd(track);
          }}
        >
          <Glyph name={added ? 'check' : 'plus'} className="h-4 w-4" />
        </button>
      </div>
    </div>
  );
});
