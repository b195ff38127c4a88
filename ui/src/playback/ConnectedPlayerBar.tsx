// The player bar fed from the playback session: each value is read through
// its own selector, so a position update re-renders only the time row. The
// transport comes from the controller, the levels from the settings store.
import type { Lang } from '../kit/strings';
import { useSetting } from '../settings';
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
  const { controller, engine, settings, sound } = session;
  const currentTrack = usePlayerState(controller, (s) => s.currentTrack);
  const isPlaying = usePlayerState(controller, (s) => s.isPlaying);
  const shuffle = usePlayerState(controller, (s) => s.shuffle);
  const repeatMode = usePlayerState(controller, (s) => s.repeatMode);
  const volume = useSetting(settings, 'volume');
  const isMuted = useSetting(settings, 'isMuted');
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
      onSeek={controller.seek}
      onVolumeChange={sound.onVolumeChange}
      onToggleMute={sound.onToggleMute}
      onToggleQueue={onToggleQueue}
      lang={lang}
      engine={engine}
    />
  );
}
