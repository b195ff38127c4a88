// The folder library: the folder choice button, the filtered tree, quick search,
// play all / shuffle all. Everything shown is derived from `rootFolder` and
// the filter settings, memoized so a 20,000-track library stays responsive.
import { useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { FolderHeart, FolderOpen, Music, Play, Search, Shuffle, Upload } from 'lucide-react';
import { createDurationFilter, getAllTracksFromNode, type Folder } from './model';
import type { Track } from '../domain/track';
import { buildSearchIndex, searchTracks } from './search';
import { shuffleList } from './shuffle';
import { ct, lt, type Lang } from '../kit/strings';
import { useAddFeedback } from './useAddFeedback';
import { FolderTree } from './FolderTree';
import { TRACK_ROW_HEIGHT, TrackRow } from './TrackRow';
import { VirtualList } from '../kit/components/VirtualList';
import { fillIsolated } from '../kit/components/Isolated';
import { dirProps } from '../kit/direction';
import { LIBRARY_SHOWN, markAfterNextFrame } from '../kit/milestones';

export interface LibraryViewProps {
  rootFolder: Folder | null;
  exclusionEnabled: boolean;
  exclusionThreshold: number;
  onPlayTracks: (tracks: Track[]) => void;
  onAddTracks: (tracks: Track[]) => void;
  /** Whether a folder scan is running (the root's one scanning flag). */
  isScanning: boolean;
  /** Starts the root's folder choice. */
  onSelectFolder: () => void;
  /** The tree is the last known one of a library folder that cannot be reached now. */
  offline?: boolean;
  lang?: Lang;
}

const searchRowHeight = () => TRACK_ROW_HEIGHT;
const searchRowKey = (track: Track) => track.id;

export function LibraryView({
  rootFolder,
  exclusionEnabled,
  exclusionThreshold,
  onPlayTracks,
  onAddTracks,
  isScanning,
  onSelectFolder,
  offline = false,
  lang = 'he',
}: LibraryViewProps) {
  const [query, setQuery] = useState('');
  const { added, addWithFeedback } = useAddFeedback(onAddTracks);

  // Typing updates the field at once; the (possibly long) result list follows
  // at a lower priority, so keystrokes never wait for it.
  const deferredQuery = useDeferredValue(query);

  // Tags read in the background replace the tree several times a second; the
  // filter redoes only the folders on the way to the changed track.
  const [filterTree] = useState(createDurationFilter);
  const filteredRoot = useMemo(
    () => (rootFolder ? filterTree(rootFolder, exclusionEnabled, exclusionThreshold) : null),
    [filterTree, rootFolder, exclusionEnabled, exclusionThreshold],
  );
  // For the start-up benchmark: when the first tree reached the screen.
  const hasTree = filteredRoot !== null;
  useEffect(() => (hasTree ? markAfterNextFrame(LIBRARY_SHOWN) : undefined), [hasTree]);
  const libraryTracks = useMemo(() => (filteredRoot ? getAllTracksFromNode(filteredRoot) : []), [filteredRoot]);
  // The lowered texts are only prepared while a search is on screen.
  const searching = deferredQuery !== '';
  const searchIndex = useMemo(() => (searching ? buildSearchIndex(libraryTracks) : null), [searching, libraryTracks]);
  const results = useMemo(
    () => (searchIndex ? searchTracks(searchIndex, deferredQuery) : []),
    [searchIndex, deferredQuery],
  );

  const onPlayAll = () => {
    if (libraryTracks.length > 0) onPlayTracks(libraryTracks.slice());
  };
  const onShuffleAll = () => {
    if (libraryTracks.length > 0) onPlayTracks(shuffleList(libraryTracks));
  };
  const onPlayOne = useCallback((track: Track) => onPlayTracks([track]), [onPlayTracks]);

  const renderResult = useCallback(
    (track: Track) => (
      <TrackRow
        track={track}
        lang={lang}
        added={added.has(track.id)}
        addAlwaysVisible
        indentStart={12}
        indentEnd={12}
        onPlay={onPlayOne}
        onAdd={addWithFeedback}
      />
    ),
    [lang, added, onPlayOne, addWithFeedback],
  );

  const shownCount = libraryTracks.length;
  const hasTracks = shownCount > 0;
  const isEmptyTree = !!filteredRoot && filteredRoot.tracks.length === 0 && filteredRoot.subfolders.length === 0;
  const region = dirProps(lang);

  let content;
  if (!rootFolder || !filteredRoot) {
    content = (
      <div
        className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center"
        data-testid="library-empty"
      >
        <FolderHeart className="h-12 w-12 text-muted" aria-hidden />
        <h3 className="text-base font-semibold text-primary">{lt(lang, 'noLibraryTitle')}</h3>
        <p className="max-w-sm text-sm text-secondary">{lt(lang, 'noLibrarySub')}</p>
      </div>
    );
  } else if (isEmptyTree) {
    content = (
      <div
        className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center"
        data-testid="library-all-filtered"
      >
        <Music className="h-12 w-12 text-muted" aria-hidden />
        <h3 className="text-base font-semibold text-primary">{lt(lang, 'allFilteredTitle')}</h3>
        <p className="max-w-sm text-sm text-secondary">
          {lt(lang, 'allFilteredSub', { threshold: exclusionThreshold })}
        </p>
      </div>
    );
  } else if (searching) {
    content = (
      <div className="flex h-full min-h-0 flex-col" data-testid="library-search-results">
        <h3 className="px-3 pb-2 pt-1 text-xs font-semibold tracking-wide text-muted">
          {fillIsolated(lt(lang, 'searchResultsTitle'), { query: deferredQuery, count: results.length }, ['query'])}
        </h3>
        {results.length === 0 ? (
          <p className="px-3 py-6 text-center text-sm text-secondary">{lt(lang, 'noSearchResults')}</p>
        ) : (
          <VirtualList
            items={results}
            rowHeight={searchRowHeight}
            rowKey={searchRowKey}
            renderRow={renderResult}
            className="min-h-0 flex-1"
          />
        )}
      </div>
    );
  } else {
    content = (
      <FolderTree
        root={filteredRoot}
        lang={lang}
        addedTrackIds={added}
        onPlayTracks={onPlayTracks}
        onAddTracks={onAddTracks}
        onAddTrackWithFeedback={addWithFeedback}
      />
    );
  }

  return (
    <section
      dir={region.dir}
      className={`${region.className} flex h-full min-h-0 flex-col gap-4`}
      data-testid="library-view"
    >
      <header className="flex items-start justify-between gap-4">
        <div className="min-w-0">
          <h2 className="flex items-center gap-2 text-lg font-bold text-primary">
            <FolderOpen className="h-5 w-5 text-brand" aria-hidden />
            {lt(lang, 'library')}
            {offline && (
              <span
                className="rounded-full border border-line px-2 py-0.5 text-xs font-semibold text-secondary"
                title={lt(lang, 'offlineTitle')}
                data-testid="library-offline"
              >
                {lt(lang, 'offline')}
              </span>
            )}
          </h2>
          {isScanning && (
            <p className="mt-1 animate-pulse text-xs text-brand" data-testid="library-scanning-line">
              {ct(lang, 'loadedTracks', shownCount)}
            </p>
          )}
        </div>
        <button
          type="button"
          onClick={onSelectFolder}
          disabled={isScanning}
          className="flex shrink-0 items-center gap-2 rounded-xl bg-brand px-4 py-2 text-sm font-semibold text-black transition-colors duration-150 hover:bg-brand-bright disabled:cursor-not-allowed disabled:opacity-60"
        >
          <Upload className="h-4 w-4" aria-hidden />
          {isScanning ? lt(lang, 'scanning', { count: shownCount }) : lt(lang, 'selectFolder')}
        </button>
      </header>

      {hasTracks && (
        <div className="flex gap-2">
          <button
            type="button"
            onClick={onPlayAll}
            data-testid="library-play-all"
            className="flex items-center gap-2 rounded-xl bg-brand/10 border border-brand/20 px-4 py-2 text-sm font-semibold text-brand transition-colors duration-150 hover:bg-brand/20"
          >
            <Play className="h-4 w-4" aria-hidden />
            {lt(lang, 'playAll')}
          </button>
          <button
            type="button"
            onClick={onShuffleAll}
            className="flex items-center gap-2 rounded-xl border border-line bg-card px-4 py-2 text-sm font-semibold text-secondary transition-colors duration-150 hover:bg-card-hover hover:text-primary"
          >
            <Shuffle className="h-4 w-4" aria-hidden />
            {lt(lang, 'shuffleAll')}
          </button>
        </div>
      )}

      {rootFolder && (
        <label className="relative block">
          <Search
            className="pointer-events-none absolute top-1/2 h-4 w-4 -translate-y-1/2 text-muted"
            style={{ insetInlineStart: 12 }}
            aria-hidden
          />
          <input
            type="text"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            placeholder={lt(lang, 'searchPlaceholder')}
            aria-label={lt(lang, 'searchPlaceholder')}
            className="w-full rounded-xl border border-line bg-input py-2 pe-3 ps-9 text-sm text-primary placeholder:text-muted focus:border-brand/40 focus:outline-none"
          />
        </label>
      )}

      <div className="min-h-0 flex-1">{content}</div>
    </section>
  );
}
