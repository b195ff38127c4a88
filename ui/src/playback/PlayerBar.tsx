// The strip at the foot of the window (the root's footer holds it): current track, transport, shuffle and
// repeat, seek bar with times, queue button, mute and volume, and the
// window-wide playback keys. It owns no playback state: it shows the
// controller's values and calls its operations (seeking too); position and
// duration are read from the audio engine's snapshot.
import { useState, type CSSProperties } from 'react';
import {
  ListMusic,
  Music,
  Pause,
  Play,
  Repeat,
  Repeat1,
  Shuffle,
  SkipBack,
  SkipForward,
  Volume1,
  Volume2,
  VolumeX,
} from 'lucide-react';
import type { EngineSnapshot } from '../audio/engine';
import { isKnownArtist, type Track } from '../domain/track';
import { pbt, type Lang } from '../kit/strings';
import { a11yt } from '../kit/strings/a11y';
import { SETTINGS } from '../settings';
import { formatTime } from './formatTime';
import { useEngineState, type ExternalStore } from './hooks';
import { usePlayerKeyboard } from './keyboard';
import { shownPosition } from './pacing';
import type { RepeatMode } from './repeat';

/** What the bar reads from the audio engine. */
export interface PlayerBarEngine extends ExternalStore<EngineSnapshot> {
  getCurrentTime(): number;
  getDuration(): number;
}

export interface PlayerBarProps {
  currentTrack: Track | null;
  isPlaying: boolean;
  shuffle: boolean;
  repeatMode: RepeatMode;
  volume: number;
  isMuted: boolean;
  isQueueOpen: boolean;
  onPlayPause(): void;
  onNext(automatic?: boolean): void;
  onPrev(): void;
  onToggleShuffle(): void;
  onCycleRepeatMode(): void;
  /** Moves the current track's position (the controller's seek). */
  onSeek(seconds: number): void;
  onVolumeChange(value: number): void;
  onToggleMute(): void;
  onToggleQueue(): void;
  lang?: Lang;
  engine: PlayerBarEngine;
}

const VOLUME = SETTINGS.volume.range;

const REPEAT_TITLE = { off: 'repeatOff', one: 'repeatOne', all: 'repeatAll', folder: 'repeatFolder' } as const;

const iconButton =
  'flex h-9 w-9 items-center justify-center rounded-full transition-colors duration-150 hover:bg-card-hover disabled:cursor-not-allowed disabled:opacity-40';

/** The share played, for the seek bar's two-tone track. */
export function seekPercent(position: number, duration: number): string {
  if (!duration || !Number.isFinite(duration)) return '0%';
  return `${((position / duration) * 100).toFixed(1)}%`;
}

function Cover({ track, lang }: { track: Track; lang: Lang }) {
  const [failed, setFailed] = useState<string | null>(null);
  if (!track.coverUrl) {
    return (
      <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-md bg-neutral-800 text-neutral-400">
        <Music size={18} />
      </div>
    );
  }
  // A picture that fails to load leaves its place empty instead of a broken image.
  const hidden = failed === track.coverUrl;
  return (
    <img
      src={track.coverUrl}
      alt={lang === 'he' ? 'כריכת אלבום' : 'Album Cover'}
      className="h-10 w-10 shrink-0 rounded-md object-cover"
      style={hidden ? { visibility: 'hidden' } : undefined}
      onError={() => setFailed(track.coverUrl ?? null)}
    />
  );
}

function TrackZone({ track, lang }: { track: Track | null; lang: Lang }) {
  return (
    <div className="flex w-[28%] min-w-0 items-center gap-3" data-testid="track-zone">
      {track ? (
        <>
          <Cover track={track} lang={lang} />
          <div className="min-w-0">
            <div className="truncate text-sm font-semibold text-primary" title={track.name}>
              <bdi>{track.name}</bdi>
            </div>
            {isKnownArtist(track.artist) && (
              <div className="truncate text-xs text-secondary" title={track.artist}>
                <bdi>{track.artist}</bdi>
              </div>
            )}
          </div>
        </>
      ) : (
        <span className="truncate text-sm text-muted">{pbt(lang, 'notPlaying')}</span>
      )}
    </div>
  );
}

function TimeRow({
  engine,
  hasTrack,
  lang,
  onSeek,
}: {
  engine: PlayerBarEngine;
  hasTrack: boolean;
  lang: Lang;
  onSeek(seconds: number): void;
}) {
  // Whole seconds: the row changes once a second, not at every position report (see pacing.ts).
  const enginePosition = useEngineState(engine, (s) => shownPosition(s.position));
  const engineDuration = useEngineState(engine, (s) => s.duration);
  // With no current track (the queue was cleared or stopped) the engine may
  // still hold the last medium; the bar shows an empty track at 0:00 / 0:00.
  const position = hasTrack ? enginePosition : 0;
  const duration = hasTrack ? engineDuration : 0;
  if (!Number.isFinite(duration)) {
    return (
      <div className="flex h-5 items-center">
        <span className="flex items-center gap-2 rounded-full bg-red-500/10 px-3 py-0.5 text-xs font-semibold text-red-400">
          <span className="h-2 w-2 animate-pulse rounded-full bg-red-500" />
          {pbt(lang, 'liveStream')}
        </span>
      </div>
    );
  }
  const style = { '--seek-pct': seekPercent(position, duration) } as CSSProperties;
  return (
    // The row follows the reading direction, like the rest of the bar: in
    // Hebrew the position stands at the right and the slider runs from there.
    <div className="flex h-5 w-full items-center gap-2 text-xs [font-variant-numeric:tabular-nums] text-secondary">
      <span className="w-10 text-center" data-testid="position">
        {formatTime(position)}
      </span>
      <input
        type="range"
        className="seek-bar flex-1"
        aria-label={a11yt(lang, 'seek')}
        aria-valuetext={a11yt(lang, 'seekValue', { position: formatTime(position), duration: formatTime(duration) })}
        min={0}
        max={duration || 100}
        step={1}
        value={position}
        disabled={!hasTrack}
        title={`${formatTime(position)} / ${formatTime(duration)}`}
        style={style}
        onChange={(e) => onSeek(Number(e.target.value))}
      />
      <span className="w-10 text-center" data-testid="duration">
        {formatTime(duration)}
      </span>
    </div>
  );
}

function MuteIcon({ muted, volume }: { muted: boolean; volume: number }) {
  if (muted || volume === 0) return <VolumeX size={18} className={muted ? 'text-red-500' : undefined} />;
  if (volume < 0.4) return <Volume1 size={18} />;
  return <Volume2 size={18} />;
}

export function PlayerBar(props: PlayerBarProps) {
  const { currentTrack, isPlaying, shuffle, repeatMode, volume, isMuted, isQueueOpen, engine } = props;
  const lang = props.lang ?? 'he';
  const hasTrack = currentTrack !== null;
  const shownVolume = isMuted ? 0 : volume;

  usePlayerKeyboard({
    volume,
    onPlayPause: props.onPlayPause,
    onPrev: props.onPrev,
    onNext: () => props.onNext(false),
    onVolumeChange: props.onVolumeChange,
    getPosition: () => engine.getCurrentTime(),
    getDuration: () => engine.getDuration(),
    seek: props.onSeek,
  });

  return (
    <div
      dir={lang === 'he' ? 'rtl' : 'ltr'}
      className="flex h-20 shrink-0 items-center gap-4 px-4"
      data-testid="player-bar"
    >
      <TrackZone track={currentTrack} lang={lang} />

      <div className="mx-auto flex max-w-[42rem] flex-1 flex-col items-center gap-1">
        <div className="flex items-center gap-2">
          <button
            type="button"
            className={`${iconButton} ${shuffle ? 'text-brand' : 'text-secondary'}`}
            title={pbt(lang, 'shuffleTitle')}
            aria-pressed={shuffle}
            onClick={props.onToggleShuffle}
          >
            <Shuffle size={18} />
          </button>
          <button
            type="button"
            className={`${iconButton} text-primary`}
            title={pbt(lang, 'prevTitle')}
            disabled={!hasTrack}
            onClick={props.onPrev}
          >
            <SkipBack size={20} />
          </button>
          <button
            type="button"
            className="flex h-11 w-11 items-center justify-center rounded-full bg-brand text-black transition-transform duration-150 hover:scale-105 disabled:cursor-not-allowed disabled:opacity-40"
            title={pbt(lang, isPlaying ? 'pauseTitle' : 'playTitle')}
            disabled={!hasTrack}
            onClick={props.onPlayPause}
          >
            {isPlaying ? <Pause size={20} fill="currentColor" /> : <Play size={20} fill="currentColor" />}
          </button>
          <button
            type="button"
            className={`${iconButton} text-primary`}
            title={pbt(lang, 'nextTitle')}
            disabled={!hasTrack}
            onClick={() => props.onNext(false)}
          >
            <SkipForward size={20} />
          </button>
          <button
            type="button"
            className={`${iconButton} relative ${repeatMode === 'off' ? 'text-secondary' : 'text-brand'}`}
            title={pbt(lang, REPEAT_TITLE[repeatMode])}
            onClick={props.onCycleRepeatMode}
          >
            {repeatMode === 'one' ? <Repeat1 size={18} /> : <Repeat size={18} />}
            {repeatMode === 'folder' && (
              <span
                data-testid="folder-badge"
                className="absolute bottom-0.5 end-0.5 rounded-full bg-brand px-1 text-[8px] font-bold leading-3 text-black"
              >
                F
              </span>
            )}
          </button>
        </div>
        <TimeRow engine={engine} hasTrack={hasTrack} lang={lang} onSeek={props.onSeek} />
      </div>

      <div className="flex w-[28%] items-center justify-end gap-2">
        <button
          type="button"
          className={`${iconButton} ${isQueueOpen ? 'bg-brand/10 text-brand' : 'text-secondary'}`}
          title={pbt(lang, 'queueTitle')}
          aria-pressed={isQueueOpen}
          data-testid="queue-toggle"
          onClick={props.onToggleQueue}
        >
          <ListMusic size={18} />
        </button>
        <button
          type="button"
          className={`${iconButton} text-secondary`}
          title={pbt(lang, isMuted ? 'unmute' : 'mute')}
          onClick={props.onToggleMute}
        >
          <MuteIcon muted={isMuted} volume={volume} />
        </button>
        <input
          type="range"
          className="volume-bar w-24 min-w-[64px]"
          aria-label={a11yt(lang, 'volume')}
          aria-valuetext={`${Math.round(shownVolume * 100)}%`}
          min={VOLUME.min}
          max={VOLUME.max}
          step={VOLUME.step}
          value={shownVolume}
          title={pbt(lang, 'volumeLabel', { val: Math.round(shownVolume * 100) })}
          style={{ '--vol-pct': `${(shownVolume * 100).toFixed(0)}%` } as CSSProperties}
          onChange={(e) => props.onVolumeChange(Number(e.target.value))}
        />
      </div>
    </div>
  );
}
