// Puts the playback domain together for the page: the one audio engine, the
// queue store, the track statistics and the controller, wired to each other,
// to the settings store (whose sound settings are bound to the engine) and to
// the host. The page's root creates it once and hands its values and
// operations down; tests build their own with fakes.
import { getInstance, type AudioEngine } from '../audio/engine';
import { getHost } from '../host';
import type { Track } from '../domain/track';
import { pageStorage, type StorageLike } from '../kit/storage';
import { QueueStore } from '../queues/queueStore';
import { bindSoundSettings, SettingsStore, SoundControls } from '../settings';
import { PlaybackController } from './controller';
import { SleepTimer } from './sleepTimer';
import { BookmarksStore } from './bookmarks';
import { TrackStatsStore } from './stats';

export interface PlaybackSessionOptions {
  engine?: AudioEngine;
  storage?: StorageLike | null;
  /** The page's settings; a store over `storage` when left out. */
  settings?: SettingsStore;
  /** The on-demand tag reading before a track plays (it also updates the library tree). */
  loadMetadata?: (track: Track) => Promise<Track>;
  /** Switches the page to the now-playing view. */
  onShowNowPlaying?: () => void;
}

export interface PlaybackSession {
  readonly engine: AudioEngine;
  readonly queues: QueueStore;
  readonly controller: PlaybackController;
  readonly stats: TrackStatsStore;
  readonly bookmarks: BookmarksStore;
  readonly settings: SettingsStore;
  /** The sound controls' operations (volume, mute, speed, pitch, crossfade, sound check, equalizer). */
  readonly sound: SoundControls;
  /** The sleep timer: its fade goes through the engine, its end-of-track stop through the controller. */
  readonly sleepTimer: SleepTimer;
  /** Restores the queues and starts the controller; returns the clean-up. */
  start(): () => void;
}

export function createPlaybackSession(options: PlaybackSessionOptions = {}): PlaybackSession {
  const engine = options.engine ?? getInstance();
  const storage = options.storage === undefined ? pageStorage() : options.storage;
  const settings = options.settings ?? new SettingsStore(storage);
  // Both maps are read and written back at once, so an unreadable value is
  // replaced by an empty map at this start.
  const stats = new TrackStatsStore(storage);
  const bookmarks = new BookmarksStore(storage);
  const queues = new QueueStore({ storage, onShowNowPlaying: () => options.onShowNowPlaying?.() });
  const host = getHost();
  const controller = new PlaybackController({
    engine,
    queues,
    crossfadeSeconds: () => settings.get('crossfadeDuration'),
    mediaUrl: (path) => host.mediaUrl(path),
    loadMetadata: options.loadMetadata,
    stats,
    // The timer is made just below; the controller asks it only at a Next.
    takeEndOfTrackStop: () => sleepTimer.takeEndOfTrackStop(),
    listenMediaActions: (handler) => host.listen('media-action', handler),
  });
  // Once its fade is over the timer pauses through the controller, so the
  // playing flag follows the engine.
  const sleepTimer = new SleepTimer({
    fadeAndPause: (done) => engine.fadeAndPause(done),
    cancelFade: () => engine.cancelFadeAndPause(),
    onFadedOut: () => controller.pause(),
  });
  queues.attachPlayer(controller);
  let started = false;
  return {
    engine,
    queues,
    controller,
    stats,
    bookmarks,
    settings,
    sound: new SoundControls(settings),
    sleepTimer,
    start() {
      if (!started) {
        started = true;
        queues.restoreQueues();
      }
      const unbind = bindSoundSettings(settings, engine);
      const stop = controller.start();
      return () => {
        sleepTimer.dispose();
        stop();
        unbind();
      };
    },
  };
}
