// One track line, shared by the tree and the search results: icon, name,
// artist, the album place, year and genres, and path, with the show-in-folder and add buttons at the far side.
import { Fragment, memo, type KeyboardEvent, type MouseEvent } from 'react';
import { isKnownArtist, type Track } from '../domain/track';
import { rowTagSummary } from '../domain/trackTags';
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
  /**
   * In the library tree the row is itself a tree item at this level (Enter or
   * Space plays it). Elsewhere, in the search results, its name area is a
   * button beside the row's other buttons.
   */
  treeLevel?: number;
  /** For a tree item: whether it is the tree's one Tab stop. */
  tabbable?: boolean;
}

function stop(event: MouseEvent) {
  event.stopPropagation();
}

const rowLook =
  'group flex h-full cursor-pointer items-center gap-3 rounded-lg hover:bg-card-hover transition-colors duration-150';

export const TrackRow = memo(function TrackRow(props: TrackRowProps) {
  const {
    track,
    lang,
    added,
    addAlwaysVisible,
    indentStart,
    indentEnd,
    onPlay,
    onAdd,
    treeLevel,
    tabbable = true,
  } = props;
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
  const artist = isKnownArtist(track.artist) ? track.artist : null;
  const summary = rowTagSummary(track);
  // Spans only: in the search results this sits inside a button.
  const info = (
    <>
      <Glyph name="music" className="h-4 w-4 text-muted group-hover:text-brand" />
      <span className="block min-w-0 flex-1">
        <span className="block truncate text-sm font-medium text-primary">
          <bdi>{track.name}</bdi>
        </span>
        <span className="flex min-w-0 items-center gap-2 text-[11px] text-muted">
          {artist !== null && (
            <span className="shrink-0 truncate max-w-[40%]">
              <bdi>{artist}</bdi>
            </span>
          )}
          {summary.length > 0 && (
            <span className="shrink-0 truncate max-w-[35%]" data-testid="row-tags">
              {summary.map((part, i) => (
                <Fragment key={i}>
                  {i > 0 && ' · '}
                  <bdi>{part}</bdi>
                </Fragment>
              ))}
            </span>
          )}
          <span dir="ltr" title={track.path} className="min-w-0 truncate text-left font-mono text-[10px] select-all">
            {track.path}
          </span>
        </span>
      </span>
    </>
  );
  const buttons = (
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
  );
  const padding = { paddingInlineStart: indentStart, paddingInlineEnd: indentEnd };
  if (treeLevel !== undefined) {
    return (
      <div
        role="treeitem"
        aria-level={treeLevel}
        tabIndex={tabbable ? 0 : -1}
        data-testid="track-row"
        onClick={() => onPlay(track)}
        onKeyDown={onKeyDown}
        className={rowLook}
        style={padding}
      >
        {info}
        {buttons}
      </div>
    );
  }
  // The row's click plays it; the name area is the keyboard's handle (its click reaches the row).
  return (
    <div data-testid="track-row" onClick={() => onPlay(track)} className={rowLook} style={padding}>
      <button
        type="button"
        data-row-main
        className="flex h-full min-w-0 flex-1 items-center gap-3 rounded-lg text-start"
      >
        {info}
      </button>
      {buttons}
    </div>
  );
});
