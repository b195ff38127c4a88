// The page's one station player, over the playback session; the root makes it
// once so the stations' states outlive visits to the radio view.
import { useEffect, useState } from 'react';
import type { PlaybackSession } from '../../playback/session';
import { StationPlayer } from './stationPlayer';

export function useStationPlayer(session: PlaybackSession): StationPlayer {
  const [player] = useState(
    () =>
      new StationPlayer({
        player: () => session.controller.getSnapshot(),
        playStation: (track) => session.controller.playStation(track),
        pause: () => session.controller.pause(),
        onStreamLost: (listener) => session.engine.on('radiofailure', ({ url }) => listener(url)),
        onStreamStarted: (listener) => session.engine.on('radiostarted', ({ url }) => listener(url)),
      }),
  );
  useEffect(() => player.attach(), [player]);
  return player;
}
