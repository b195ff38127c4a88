// The compact layout that replaces the whole page in mini-player mode.
import { Disc3, Maximize2, Pause, Play, SkipBack, SkipForward } from 'lucide-react';
import { isKnownArtist, type Track } from '../domain/track';
import { dirProps } from '../kit/direction';
import { pair, type Lang } from '../kit/strings';
import { generatedCover } from '../kit/cover';

export interface MiniPlayerProps {
  lang: Lang;
  currentTrack: Track | null;
  isPlaying: boolean;
  onPlayPause: () => void;
  onNext: () => void;
  onPrev: () => void;
  onLeave: () => void;
}

export function MiniPlayer({ lang, currentTrack, isPlaying, onPlayPause, onNext, onPrev, onLeave }: MiniPlayerProps) {
  const region = dirProps(lang);
  const disabled = !currentTrack;
  const spin = isPlaying ? 'animate-spin-slow' : '';
  const control =
    'rounded-full p-2 text-secondary transition-colors duration-150 hover:text-primary disabled:cursor-not-allowed disabled:opacity-30';
  return (
    <div
      dir={region.dir}
      className={`${region.className} relative flex h-full w-full flex-col overflow-hidden bg-app p-4 select-none`}
      data-testid="mini-player"
    >
      <div className="pointer-events-none absolute inset-0 opacity-30" aria-hidden>
        <div
          className="absolute -left-[30%] -top-[30%] h-[120%] w-[120%]"
          style={{ background: 'radial-gradient(closest-side, #f59e0b1a, #f59e0b00)' }}
        />
      </div>
      <header className="relative flex items-center justify-between">
        <span className="text-xs font-bold uppercase tracking-widest text-brand">MiniPlayer</span>
        <button
          type="button"
          onClick={onLeave}
          title={pair(lang, 'חזור לנגן המלא', 'Back to Full Player')}
          className="flex items-center gap-1.5 rounded-lg border border-line px-2.5 py-1 text-xs text-secondary transition-colors duration-150 hover:text-primary"
        >
          <Maximize2 className="h-3.5 w-3.5" aria-hidden />
          {pair(lang, 'נגן מלא', 'Full Player')}
        </button>
      </header>
      <div className="relative flex flex-1 flex-col items-center justify-center gap-3">
        {currentTrack ? (
          <>
            <div className="relative h-32 w-32">
              {currentTrack.coverUrl ? (
                <img
                  src={currentTrack.coverUrl}
                  alt=""
                  className={`h-32 w-32 rounded-full object-cover shadow-xl ${spin}`}
                />
              ) : (
                <div
                  className={`flex h-32 w-32 items-center justify-center rounded-full shadow-xl ${spin}`}
                  style={{ background: generatedCover(currentTrack.name) }}
                >
                  <Disc3 className="h-12 w-12 text-white/20" aria-hidden />
                </div>
              )}
              <div
                className="absolute left-1/2 top-1/2 h-4 w-4 -translate-x-1/2 -translate-y-1/2 rounded-full border border-line bg-app"
                aria-hidden
              />
            </div>
            <div className="w-full text-center">
              <div className="truncate text-sm font-bold text-primary" title={currentTrack.name}>
                <bdi>{currentTrack.name}</bdi>
              </div>
              {isKnownArtist(currentTrack.artist) && (
                <div className="truncate text-xs text-secondary" title={currentTrack.artist}>
                  <bdi>{currentTrack.artist}</bdi>
                </div>
              )}
            </div>
          </>
        ) : (
          <>
            <Disc3 className="h-16 w-16 animate-pulse text-muted" aria-hidden />
            <p className="text-sm text-muted">{pair(lang, 'אין שיר מתנגן', 'No track playing')}</p>
          </>
        )}
      </div>
      <div className="relative flex items-center justify-center gap-4">
        <button
          type="button"
          className={control}
          disabled={disabled}
          onClick={onPrev}
          aria-label={pair(lang, 'הקודם', 'Previous')}
        >
          <SkipBack className="h-5 w-5" aria-hidden />
        </button>
        <button
          type="button"
          disabled={disabled}
          onClick={onPlayPause}
          aria-label={isPlaying ? pair(lang, 'השהה', 'Pause') : pair(lang, 'נגן', 'Play')}
          className="flex h-12 w-12 items-center justify-center rounded-full bg-brand text-black transition-colors duration-150 hover:bg-brand-bright disabled:cursor-not-allowed disabled:opacity-30"
        >
          {isPlaying ? <Pause className="h-5 w-5" aria-hidden /> : <Play className="h-5 w-5" aria-hidden />}
        </button>
        <button
          type="button"
          className={control}
          disabled={disabled}
          onClick={onNext}
          aria-label={pair(lang, 'הבא', 'Next')}
        >
          <SkipForward className="h-5 w-5" aria-hidden />
        </button>
      </div>
    </div>
  );
}
