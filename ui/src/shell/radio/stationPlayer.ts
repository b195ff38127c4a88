// The radio view's state over the playback controller: which station is
// connecting, and which ones failed to start or were lost while playing. A
// station's card toggles it: the playing station pauses, any other starts
// (and the one before it stops). The failures stay shown until the station is
// started again, so a dead station never looks as if it played.
import type { StationStart } from '../../playback/controller';
import type { Track } from '../../domain/track';
import { isStationPlaying, radioTrack } from './radioTrack';
import type { Station } from './stations';
import { SnapshotStore } from '../../kit/snapshotStore';

/** What went wrong with a station: it could not start, or it failed or stalled while playing. */
export type StationTrouble = 'unreachable' | 'interrupted';

export interface StationsState {
  /** The address of the station whose stream is starting, if any. */
  readonly connecting: string | null;
  /** Troubles by station address. */
  readonly trouble: Readonly<Record<string, StationTrouble>>;
}

export interface StationPlayerDeps {
  /** The player's current track and playing flag, read at each click. */
  player(): { currentTrack: Track | null; isPlaying: boolean };
  playStation(track: Track): Promise<StationStart>;
  pause(): void;
  /** Subscribes to the loss of a started stream; returns the unsubscribe function. */
  onStreamLost(listener: (url: string) => void): () => void;
  /** Subscribes to streams that started, wherever they were started from. */
  onStreamStarted(listener: (url: string) => void): () => void;
}

export class StationPlayer extends SnapshotStore<StationsState> {
  constructor(private readonly deps: StationPlayerDeps) {
    super({ connecting: null, trouble: {} });
  }

  private get state(): StationsState {
    return this.getSnapshot();
  }

  /**
   * Listens for lost streams, and for streams that start (also from the
   * player bar's play), which clear their station's mark; the returned
   * function stops listening.
   */
  attach(): () => void {
    const offLost = this.deps.onStreamLost((url) => this.mark(url, 'interrupted'));
    const offStarted = this.deps.onStreamStarted((url) => {
      const trouble = without(this.state.trouble, url);
      if (trouble !== this.state.trouble) this.setSnapshot({ ...this.state, trouble });
    });
    return () => {
      offLost();
      offStarted();
    };
  }

  /** A click on a station's button: pause it when it plays, else start it. */
  toggle = async (station: Station): Promise<void> => {
    const { currentTrack, isPlaying } = this.deps.player();
    if (isStationPlaying(station, currentTrack, isPlaying)) {
      this.deps.pause();
      return;
    }
    this.setSnapshot({ connecting: station.url, trouble: without(this.state.trouble, station.url) });
    const outcome = await this.deps.playStation(radioTrack(station));
    // A later click may have started another station meanwhile; its state is its own.
    if (this.state.connecting === station.url) this.setSnapshot({ ...this.state, connecting: null });
    if (outcome === 'failed') this.mark(station.url, 'unreachable');
  };

  private mark(url: string, trouble: StationTrouble): void {
    this.setSnapshot({ ...this.state, trouble: { ...this.state.trouble, [url]: trouble } });
  }
}

function without<V>(map: Readonly<Record<string, V>>, key: string): Readonly<Record<string, V>> {
  if (!Object.prototype.hasOwnProperty.call(map, key)) return map;
  return Object.fromEntries(Object.entries(map).filter(([k]) => k !== key));
}
