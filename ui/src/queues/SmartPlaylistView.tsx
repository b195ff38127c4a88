// One smart playlist in place of the library view: a header with the way back
// to the folders, the title and, for a list with tracks, play all and shuffle
// all; then the rows. A row starts its track at once without touching any
// queue, so the queue's own order goes on afterwards.
import { Music, Shuffle, Play, Star } from 'lucide-react';
import { memo, useCallback, useMemo, type ReactNode } from 'react';
import { isKnownArtist, type Track } from '../domain/track';
import { VirtualList } from '../kit/components/VirtualList';
import { ct, t, type Lang } from '../kit/strings';
import { shuffleList } from '../library/shuffle';
import { rowStats, type SmartListStats } from './smartLists';
import { smartListText } from './smartListStrings';

export interface SmartPlaylistViewProps {
  lang: Lang;
  /** The list's title: a built-in list's own, or the name the user gave. */
  title: string;
  /** The second line under an empty list's note; the built-in lists' hint when left out. */
  emptyHint?: string;
  /** More buttons in the header (a list by rules: edit, duplicate). */
  actions?: ReactNode;
  tracks: readonly Track[];
  stats: SmartListStats;
  currentTrack: Track | null;
  onBack(): void;
  /** Replaces the active queue with these tracks and plays the first. */
  onPlayTracks(tracks: Track[]): void;
  /** Starts one track at once, leaving every queue as it is. */
  onPlayTrack(track: Track): void;
}

const ROW_HEIGHT = 60;

export function SmartPlaylistView({
  lang,
  title,
  emptyHint,
  actions,
  tracks,
  stats,
  currentTrack,
  onBack,
  onPlayTracks,
  onPlayTrack,
}: SmartPlaylistViewProps) {
  const currentPath = currentTrack?.path ?? null;
  const rows = useMemo(() => tracks.map((track, i): Row => ({ track, position: i + 1 })), [tracks]);
  const renderRow = useCallback(
    ({ track, position }: Row) => (
      <SmartRow
        track={track}
        position={position}
        lang={lang}
        current={track.path === currentPath}
        {...rowStats(stats, track.path)}
        onPlay={onPlayTrack}
      />
    ),
    [lang, currentPath, stats, onPlayTrack],
  );
  return (
    <section className="flex h-full min-h-0 flex-col" aria-labelledby="smart-list-title" data-testid="smart-list-view">
      <header className="flex flex-wrap items-center gap-3 border-b border-line pb-3">
        <button
          type="button"
          onClick={onBack}
          className="rounded-lg px-2 py-1 text-xs font-medium text-secondary transition-colors duration-150 hover:bg-card-hover hover:text-primary focus:outline-none focus-visible:ring-2 focus-visible:ring-brand"
        >
          {smartListText(lang, 'backToFolders')}
        </button>
        <h2
          id="smart-list-title"
          data-testid="smart-list-title"
          className="min-w-0 flex-1 truncate text-lg font-bold text-primary"
          title={title}
        >
          {/* A user's list name reads in its own direction. */}
          <bdi>{title}</bdi>
        </h2>
        {actions}
        {tracks.length > 0 && (
          <div className="flex items-center gap-2">
            <button
              type="button"
              onClick={() => onPlayTracks([...tracks])}
              className="flex items-center gap-2 rounded-xl bg-brand px-3 py-1.5 text-xs font-bold text-black transition-colors duration-150 hover:bg-brand-bright focus:outline-none focus-visible:ring-2 focus-visible:ring-brand focus-visible:ring-offset-2"
            >
              <Play className="h-3.5 w-3.5" aria-hidden />
              {t(lang, 'playAll')}
            </button>
            <button
              type="button"
              onClick={() => onPlayTracks(shuffleList(tracks))}
              className="flex items-center gap-2 rounded-xl border border-line bg-app px-3 py-1.5 text-xs font-bold text-primary transition-colors duration-150 hover:border-brand focus:outline-none focus-visible:ring-2 focus-visible:ring-brand"
            >
              <Shuffle className="h-3.5 w-3.5" aria-hidden />
              {t(lang, 'shuffleAll')}
            </button>
          </div>
        )}
      </header>
      {tracks.length === 0 ? (
        <div
          className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center"
          data-testid="smart-list-empty"
        >
          <Music className="h-12 w-12 animate-pulse text-muted opacity-40" aria-hidden />
          <p className="text-sm font-semibold text-secondary">{smartListText(lang, 'emptyTitle')}</p>
          <p className="text-xs text-muted">{emptyHint ?? smartListText(lang, 'emptyHint')}</p>
        </div>
      ) : (
        <VirtualList
          items={rows}
          rowHeight={rowHeight}
          rowKey={rowKey}
          renderRow={renderRow}
          className="mt-2 min-h-0 flex-1"
          aria-label={title}
        />
      )}
    </section>
  );
}

/** A row of the list: the track and its 1-based place. */
interface Row {
  track: Track;
  position: number;
}

const rowHeight = () => ROW_HEIGHT;
const rowKey = (row: Row) => row.track.id;

interface SmartRowProps {
  track: Track;
  position: number;
  lang: Lang;
  current: boolean;
  rating: number;
  playCount: number;
  onPlay(track: Track): void;
}

const SmartRow = memo(function SmartRow({ track, position, lang, current, rating, playCount, onPlay }: SmartRowProps) {
  return (
    <button
      type="button"
      onClick={() => onPlay(track)}
      aria-current={current || undefined}
      data-testid="smart-row"
      className={`flex h-full w-full items-center gap-3 rounded-lg px-2 text-start transition-colors duration-150 focus:outline-none focus-visible:ring-1 focus-visible:ring-brand/60 ${
        current ? 'bg-brand/10' : 'hover:bg-card-hover'
      }`}
    >
      <span className="w-6 shrink-0 text-center text-xs text-muted [font-variant-numeric:tabular-nums]">
        {position}
      </span>
      {track.coverUrl ? (
        <img src={track.coverUrl} alt="" className="h-10 w-10 shrink-0 rounded-lg object-cover" />
      ) : (
        <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-gray-900" aria-hidden>
          <Music className="h-4 w-4 text-gray-400" />
        </span>
      )}
      <span className="min-w-0 flex-1">
        <span className={`block truncate text-sm font-medium ${current ? 'text-brand' : 'text-primary'}`}>
          <bdi>{track.name}</bdi>
        </span>
        {isKnownArtist(track.artist) && (
          <span className="block truncate text-xs text-muted">
            <bdi>{track.artist}</bdi>
          </span>
        )}
      </span>
      {rating > 0 && (
        <span className="flex shrink-0 items-center gap-0.5" aria-label={`${rating}/5`} role="img">
          {Array.from({ length: rating }, (_, i) => (
            <Star key={i} className="h-3 w-3 fill-amber-400 text-amber-400" aria-hidden />
          ))}
        </span>
      )}
      {playCount > 0 && (
        <span
          className="shrink-0 rounded-full bg-card-hover px-2 py-0.5 text-[10px] font-semibold text-secondary"
          data-testid="smart-row-plays"
        >
          {ct(lang, 'plays', playCount)}
        </span>
      )}
    </button>
  );
});
