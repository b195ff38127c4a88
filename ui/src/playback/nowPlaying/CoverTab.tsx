// The cover tab: the track's picture (or its generated cover) with the edit
// button, the title, the artist · album line and the sorting tags, and for a
// file (not a live stream) the stars, the play count, the speed control and
// the file's path.
import { Fragment, useState } from 'react';
import { Disc3, FolderOpen, Pencil, Star } from 'lucide-react';
import { isKnownArtist, isLiveStream, UNKNOWN_ALBUM, type Track } from '../../domain/track';
import { generatedCover } from '../../kit/cover';
import { ct, t, ttt, type Lang } from '../../kit/strings';
import { tagDetails } from '../../domain/trackTags';
import { onGrid, SETTINGS } from '../../settings';
import { ratingAfterClick } from '../stats';
import { npt } from './strings';

const SPEED = SETTINGS.speed.range;

export interface CoverTabProps {
  lang: Lang;
  track: Track;
  rating: number;
  playCount: number;
  /** The controller's speed. */
  speed: number;
  onRate(rating: number): void;
  onSpeedChange(speed: number): void;
  /** Opens the tag editor for the track; without it the cover has no edit button. */
  onEditTags?(track: Track): void;
  /** Reveals the file in the file manager; without it (no host facade) there is no button. */
  onShowInFolder?(path: string): void;
}

const focusRing = 'focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60';

/** The artist and the album as the cover tab shows them (joined by " · "), the placeholders left out. */
export function artistAlbumParts(track: Pick<Track, 'artist' | 'album'>): string[] {
  const parts = [
    isKnownArtist(track.artist) ? track.artist : '',
    track.album && track.album !== UNKNOWN_ALBUM ? track.album : '',
  ];
  return parts.filter((p) => p !== '');
}

function CoverPicture({ lang, track, onEditTags }: Pick<CoverTabProps, 'lang' | 'track' | 'onEditTags'>) {
  // A picture that fails to load falls back to the generated cover.
  const [failed, setFailed] = useState<string | null>(null);
  const picture = track.coverUrl && failed !== track.coverUrl ? track.coverUrl : null;
  return (
    <div
      className="group relative aspect-square w-full max-w-[260px] overflow-hidden rounded-2xl shadow-[0_25px_50px_-12px_rgba(0,0,0,0.6)]"
      data-testid="cover-picture"
    >
      {picture ? (
        <img
          src={picture}
          alt={npt(lang, 'coverAlt')}
          className="h-full w-full object-cover"
          onError={() => setFailed(picture)}
        />
      ) : (
        <div
          className="flex h-full w-full flex-col items-center justify-center gap-3 p-4"
          style={{ background: generatedCover(track.name) }}
          data-testid="generated-cover"
        >
          <Disc3 className="h-24 w-24 text-white/15" aria-hidden />
          <p className="line-clamp-2 text-center text-sm font-semibold text-white/60">
            <bdi>{track.album && track.album !== UNKNOWN_ALBUM ? track.album : track.name}</bdi>
          </p>
        </div>
      )}
      {onEditTags && (
        <button
          type="button"
          title={t(lang, 'editTags')}
          aria-label={t(lang, 'editTags')}
          onClick={() => onEditTags(track)}
          data-testid="edit-tags"
          className={`absolute inset-0 flex items-center justify-center bg-black/0 opacity-0 transition-all duration-150 hover:bg-black/50 hover:opacity-100 focus-visible:bg-black/50 focus-visible:opacity-100 ${focusRing}`}
        >
          <Pencil className="h-8 w-8 text-white" aria-hidden />
        </button>
      )}
    </div>
  );
}

/** The sorting tags the file has, one labelled line each; nothing without any. */
function TagDetails({ lang, track }: { lang: Lang; track: Track }) {
  const details = tagDetails(track);
  if (details.length === 0) return null;
  return (
    <dl
      aria-label={ttt(lang, 'tagDetails')}
      className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-0.5 text-xs"
      data-testid="track-details"
    >
      {details.map(({ kind, text }) => (
        <Fragment key={kind}>
          <dt className="text-muted">{ttt(lang, kind)}</dt>
          <dd className="min-w-0 truncate text-secondary text-start" title={text}>
            <bdi>{text}</bdi>
          </dd>
        </Fragment>
      ))}
    </dl>
  );
}

function Stars({ lang, rating, playCount, onRate }: Pick<CoverTabProps, 'lang' | 'rating' | 'playCount' | 'onRate'>) {
  return (
    <div className="flex items-center gap-3">
      <div role="group" aria-label={npt(lang, 'ratingLabel')} className="flex items-center gap-1">
        {[1, 2, 3, 4, 5].map((star) => {
          const label = ct(lang, 'rateStars', star);
          return (
            <button
              key={star}
              type="button"
              title={label}
              aria-label={label}
              aria-pressed={rating === star}
              onClick={() => onRate(ratingAfterClick(rating, star))}
              className={`rounded p-0.5 transition-transform duration-150 hover:scale-110 ${focusRing}`}
            >
              <Star
                className={`h-5 w-5 ${star <= rating ? 'fill-amber-400 text-amber-400' : 'text-muted'}`}
                aria-hidden
              />
            </button>
          );
        })}
      </div>
      {playCount > 0 && (
        <span
          className="rounded-full bg-card px-2 py-0.5 text-xs font-semibold text-secondary"
          data-testid="play-count"
        >
          {npt(lang, 'playCount', { count: playCount })}
        </span>
      )}
    </div>
  );
}

function SpeedControl({ lang, speed, onSpeedChange }: Pick<CoverTabProps, 'lang' | 'speed' | 'onSpeedChange'>) {
  const label = t(lang, 'speedLabel', { value: speed.toFixed(2) });
  return (
    <div className="flex w-full max-w-[200px] flex-col gap-1">
      <div className="flex items-center justify-between gap-2 text-xs">
        <span className="text-secondary">{label}</span>
        <button
          type="button"
          onClick={() => onSpeedChange(SETTINGS.speed.default)}
          className={`rounded text-brand hover:underline ${focusRing}`}
        >
          {t(lang, 'speedReset')}
        </button>
      </div>
      <input
        type="range"
        aria-label={label}
        min={SPEED.min}
        max={SPEED.max}
        step={SPEED.step}
        value={speed}
        onChange={(e) => onSpeedChange(onGrid(SPEED, Number(e.target.value)))}
        data-testid="cover-speed"
      />
    </div>
  );
}

function PathRow({ lang, path, onShowInFolder }: { lang: Lang; path: string; onShowInFolder?(path: string): void }) {
  return (
    <div className="flex items-center gap-2">
      <span
        dir="ltr"
        title={path}
        className="max-w-[200px] truncate font-mono text-[11px] text-muted [user-select:all]"
        data-testid="track-path"
      >
        {path}
      </span>
      {onShowInFolder && (
        <button
          type="button"
          title={t(lang, 'showInFolder')}
          aria-label={t(lang, 'showInFolder')}
          onClick={() => onShowInFolder(path)}
          className={`shrink-0 rounded p-1 text-muted transition-colors duration-150 hover:bg-card-hover hover:text-primary ${focusRing}`}
        >
          <FolderOpen className="h-3.5 w-3.5" aria-hidden />
        </button>
      )}
    </div>
  );
}

export function CoverTab(props: CoverTabProps) {
  const { lang, track } = props;
  const file = !isLiveStream(track);
  const parts = artistAlbumParts(track);
  return (
    <div className="flex w-full max-w-sm flex-col items-center gap-4" data-testid="cover-tab">
      <CoverPicture lang={lang} track={track} onEditTags={props.onEditTags} />
      <div className="flex w-full flex-col items-center gap-1 text-center">
        <h2 className="line-clamp-2 text-xl font-bold text-primary" title={track.name}>
          <bdi>{track.name}</bdi>
        </h2>
        <p className="min-h-[1.25rem] text-sm text-muted" data-testid="artist-album">
          {parts.map((part, i) => (
            <Fragment key={i}>
              {i > 0 && ' · '}
              <bdi>{part}</bdi>
            </Fragment>
          ))}
        </p>
      </div>
      <TagDetails lang={lang} track={track} />
      {file && <Stars lang={lang} rating={props.rating} playCount={props.playCount} onRate={props.onRate} />}
      {file && <SpeedControl lang={lang} speed={props.speed} onSpeedChange={props.onSpeedChange} />}
      {file && <PathRow lang={lang} path={track.path} onShowInFolder={props.onShowInFolder} />}
    </div>
  );
}
