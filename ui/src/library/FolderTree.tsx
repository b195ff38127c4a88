// The library tree, windowed: the visible folders and tracks are laid out as
// flat rows (see treeRows.ts) and only the rows on screen are drawn. For
// assistive technology it is a tree: every row a tree item with its level,
// folders with their expanded state, and one row at a time a Tab stop (the
// arrows move between rows, Tab goes on to that row's buttons and out).
import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type MouseEvent,
} from 'react';
import type { Folder } from './model';
import type { Track } from '../domain/track';
import {
  buildTreeRows,
  folderCounts,
  DISC_AND_TRACK_ORDER,
  NAME_ORDER,
  pruneExpansion,
  toggleExpansion,
  tracksInOrder,
  type TrackOrder,
  type ExpansionMap,
  type TreeRow,
} from './treeRows';
import { TRACK_ROW_HEIGHT, TrackRow } from './TrackRow';
import { lt, type Lang } from '../kit/strings';
import { focusRow as focusListRow, rowOffsets, VirtualList } from '../kit/components/VirtualList';
import { directionOf } from '../kit/direction';
import { Glyph, type GlyphName } from '../kit/components/Glyph';

export const FOLDER_ROW_HEIGHT = 36;
/** How far each expanded block stands in from its parent's leading edge. */
const BLOCK_INDENT = 12;

export interface FolderTreeProps {
  root: Folder;
  lang: Lang;
  addedTrackIds: ReadonlyMap<string, true>;
  onPlayTracks: (tracks: Track[]) => void;
  onAddTracks: (tracks: Track[]) => void;
  onAddTrackWithFeedback: (track: Track) => void;
  /** Lays out each folder's own tracks by disc and track number instead of name order. */
  byTrackNumber?: boolean;
}

const rowHeight = (row: TreeRow) => (row.kind === 'folder' ? FOLDER_ROW_HEIGHT : TRACK_ROW_HEIGHT);
const rowKey = (row: TreeRow) => row.key;

/** Thin lines along the leading edge of each enclosing expanded block. */
function Guides({ levels }: { levels: number }) {
  const lines = [];
  for (let level = 1; level <= levels; level++) {
    lines.push(
      <span
        key={level}
        aria-hidden
        className="pointer-events-none absolute top-0 bottom-0 w-px bg-line"
        style={{ insetInlineStart: level * BLOCK_INDENT - 6 }}
      />,
    );
  }
  return <>{lines}</>;
}

/** One of a folder row's hover buttons: a glyph with its label as tooltip and accessible name. */
function FolderAction({
  label,
  glyph,
  onClick,
}: {
  label: string;
  glyph: GlyphName;
  onClick: (event: MouseEvent) => void;
}) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      className="rounded-md p-1.5 text-secondary hover:bg-brand/10 hover:text-brand"
      onClick={onClick}
    >
      <Glyph name={glyph} className="h-3.5 w-3.5" />
    </button>
  );
}

interface FolderRowProps {
  folder: Folder;
  depth: number;
  count: number;
  expanded: boolean;
  tabbable: boolean;
  lang: Lang;
  order: TrackOrder;
  onToggle: (folder: Folder, depth: number) => void;
  onPlayTracks: (tracks: Track[]) => void;
  onAddTracks: (tracks: Track[]) => void;
}

// Props are plain values and stable callbacks, so a toggle redraws only the rows that changed.
const FolderRow = memo(function FolderRow({
  folder,
  depth,
  count,
  expanded,
  tabbable,
  lang,
  order,
  onToggle,
  onPlayTracks,
  onAddTracks,
}: FolderRowProps) {
  const rtl = directionOf(lang) === 'rtl';
  const chevronTurn = expanded ? 'rotate(90deg)' : rtl ? 'rotate(180deg)' : 'none';
  const act = (event: MouseEvent, run: (tracks: Track[]) => void) => {
    event.stopPropagation();
    // In the order the tree shows them.
    run(tracksInOrder(folder, order));
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target === event.currentTarget && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      onToggle(folder, depth);
    }
  };
  return (
    <div className="relative h-full" style={{ paddingInlineStart: depth * BLOCK_INDENT }}>
      <Guides levels={depth} />
      <div
        role="treeitem"
        aria-level={depth + 1}
        aria-expanded={expanded}
        tabIndex={tabbable ? 0 : -1}
        data-testid="folder-row"
        onClick={() => onToggle(folder, depth)}
        onKeyDown={onKeyDown}
        className="group flex h-full cursor-pointer items-center gap-2 rounded-lg pe-2 hover:bg-card-hover transition-colors duration-150"
        style={{ paddingInlineStart: Math.max(6, 10 * depth) }}
      >
        <span
          className="inline-flex text-muted transition-transform duration-[250ms]"
          style={{ transform: chevronTurn }}
          aria-hidden
        >
          <Glyph name="chevron-right" className="h-4 w-4" />
        </span>
        <Glyph
          name={expanded ? 'folder-open' : 'folder'}
          className={`h-4 w-4 ${expanded ? 'text-brand' : 'text-secondary'}`}
        />
        <span className="max-w-[160px] truncate text-sm font-medium text-primary" title={folder.name}>
          <bdi>{folder.name}</bdi>
        </span>
        <span
          data-testid="folder-count"
          className="rounded-full bg-card-hover px-2 py-0.5 text-[10px] font-semibold text-muted border border-line"
        >
          {count}
        </span>
        <span className="flex-1" />
        {count > 0 && (
          // Left out of rendering until the row is hovered or focused, like the track rows' buttons.
          <span className="hidden items-center gap-1 group-hover:flex group-focus-within:flex">
            <FolderAction label={lt(lang, 'playFolder')} glyph="play" onClick={(event) => act(event, onPlayTracks)} />
            <FolderAction label={lt(lang, 'addToQueue')} glyph="plus" onClick={(event) => act(event, onAddTracks)} />
          </span>
        )}
      </div>
    </div>
  );
});

export function FolderTree({
  root,
  lang,
  addedTrackIds,
  onPlayTracks,
  onAddTracks,
  onAddTrackWithFeedback,
  byTrackNumber = false,
}: FolderTreeProps) {
  const order = byTrackNumber ? DISC_AND_TRACK_ORDER : NAME_ORDER;
  const [expansion, setExpansion] = useState<ExpansionMap>(() => new Map());

  // Folders hidden by the filter (or gone with a new tree) start again from
  // their initial state when they come back.
  useEffect(() => {
    setExpansion((prev) => pruneExpansion(prev, root));
  }, [root]);

  const counts = useMemo(() => folderCounts(root), [root]);
  const rows = useMemo(() => buildTreeRows(root, expansion, counts, order), [root, expansion, counts, order]);

  const onToggle = useCallback((folder: Folder, depth: number) => {
    setExpansion((prev) => toggleExpansion(prev, folder, depth));
  }, []);
  const onPlayOne = useCallback((track: Track) => onPlayTracks([track]), [onPlayTracks]);

  // The row that is the tree's Tab stop: the last one focused, or the first
  // row while that one is not in the tree (any more).
  const [stopKey, setStopKey] = useState<string | null>(null);
  const tabStop = rows.some((row) => row.key === stopKey) ? stopKey : (rows[0]?.key ?? null);
  const onListFocus = useCallback(
    (event: FocusEvent<HTMLDivElement>) => {
      const target = event.target as HTMLElement;
      if (target.getAttribute('role') !== 'treeitem') return;
      const index = Number(target.closest('[data-row-index]')?.getAttribute('data-row-index'));
      const row = rows[index];
      if (row) setStopKey(row.key);
    },
    [rows],
  );

  // Keyboard: up and down move between rows (scrolling the row into view
  // first, since only rows on screen exist), the reading direction's forward
  // arrow opens a folder and the backward arrow closes it.
  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const offsets = useMemo(() => rowOffsets(rows, rowHeight), [rows]);
  const focusRow = useCallback(
    (index: number) => {
      if (scrollerRef.current) focusListRow(scrollerRef.current, offsets, index, '[role="treeitem"]');
    },
    [offsets],
  );
  const onListKeyDown = useCallback(
    (event: KeyboardEvent<HTMLDivElement>) => {
      const holder = (event.target as HTMLElement).closest('[data-row-index]');
      if (!holder || (event.target as HTMLElement).getAttribute('role') !== 'treeitem') return;
      const index = Number(holder.getAttribute('data-row-index'));
      const row = rows[index];
      const forward = directionOf(lang) === 'rtl' ? 'ArrowLeft' : 'ArrowRight';
      const backward = directionOf(lang) === 'rtl' ? 'ArrowRight' : 'ArrowLeft';
      if (event.key === 'ArrowDown') focusRow(index + 1);
      else if (event.key === 'ArrowUp') focusRow(index - 1);
      else if (event.key === 'Home') focusRow(0);
      else if (event.key === 'End') focusRow(rows.length - 1);
      else if (row?.kind === 'folder' && event.key === forward && !row.expanded) onToggle(row.folder, row.depth);
      else if (row?.kind === 'folder' && event.key === backward && row.expanded) onToggle(row.folder, row.depth);
      else return;
      event.preventDefault();
    },
    [rows, lang, focusRow, onToggle],
  );

  const renderRow = useCallback(
    (row: TreeRow) => {
      if (row.kind === 'folder') {
        return (
          <FolderRow
            folder={row.folder}
            depth={row.depth}
            count={row.count}
            expanded={row.expanded}
            tabbable={row.key === tabStop}
            lang={lang}
            order={order}
            onToggle={onToggle}
            onPlayTracks={onPlayTracks}
            onAddTracks={onAddTracks}
          />
        );
      }
      // A track sits inside its folder's expanded block, one level deeper.
      return (
        <div className="relative h-full" style={{ paddingInlineStart: (row.depth + 1) * BLOCK_INDENT }}>
          <Guides levels={row.depth + 1} />
          <TrackRow
            track={row.track}
            lang={lang}
            added={addedTrackIds.has(row.track.id)}
            addAlwaysVisible={false}
            indentStart={Math.max(12, 8 * (row.depth + 1))}
            indentEnd={12}
            onPlay={onPlayOne}
            onAdd={onAddTrackWithFeedback}
            treeLevel={row.depth + 2}
            tabbable={row.key === tabStop}
          />
        </div>
      );
    },
    [lang, onToggle, onPlayTracks, onAddTracks, onPlayOne, onAddTrackWithFeedback, addedTrackIds, tabStop],
  );

  return (
    <div className="h-full" onFocus={onListFocus}>
      <VirtualList
        items={rows}
        rowHeight={rowHeight}
        rowKey={rowKey}
        renderRow={renderRow}
        className="h-full"
        // Every row entering the drawn band is mounted when a folder opens, so the
        // band past the screen is kept to about two wheel notches.
        overscan={200}
        aria-label={lt(lang, 'library')}
        role="tree"
        scrollerRef={scrollerRef}
        onKeyDown={onListKeyDown}
      />
    </div>
  );
}
