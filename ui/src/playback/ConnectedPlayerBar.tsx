// The player bar fed from the playback session: each value is read through
// its own selector, so a position update re-renders only the time row.
import type { Lang } from '../shell/i18n/lookup';
import { usePlayerState } from './hooks';
import { PlayerBar } from './PlayerBar';
import type { PlaybackSession } from './session';

export interface ConnectedPlayerBarProps {
  session: PlaybackSession;
  isQueueOpen: boolean;
  onToggleQueue(): void;
  lang?: Lang;
}

export function ConnectedPlayerBar({ session, isQueueOpen, onToggleQueue, lang }: ConnectedPlayerBarProps) {
  const { controller, engine } = session;
  const currentTrack = usePlayerState(controller, (s) => s.currentTrack);
  const isPlaying = usePlayerState(controller, (s) => s.isPlaying);
  const shuffle = usePlayerState(controller, (s) => s.shuffle);
  const repeatMode = usePlayerState(controller, (s) => s.repeatMode);
  const volume = usePlayerState(controller, (s) => s.volume);
  const isMuted = usePlayerState(controller, (s) => s.isMuted);
  return (
    <PlayerBar
      currentTrack={currentTrack}
      isPlaying={isPlaying}
      shuffle={shuffle}
      repeatMode={repeatMode}
      volume={volume}
      isMuted={isMuted}
      isQueueOpen={isQueueOpen}
      onPlayPause={controller.onPlayPause}
      onNext={controller.onNext}
      onPrev={controller.onPrev}
      onToggleShuffle={controller.onToggleShuffle}
      onCycleRepeatMode={controller.onCycleRepeatMode}
      onVolumeChange={controller.onVolumeChange}
      onToggleMute={controller.onToggleMute}
      onToggleQueue={onToggleQueue}
      lang={lang}
      engine={engine}
    />
  );
}
