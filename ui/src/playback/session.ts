// Puts the playback domain together for the page: the one audio engine, the
// queue store, the track statistics, the controller and the tag enrichment
// (which reaches the library tree, every queue and the current track), wired
// to each other, to the settings store (whose sound settings are bound to the
// engine) and to the host. The page's root creates it once and hands its
// values and operations down; tests build their own with fakes.
import { getInstance, type AudioEngine } from '../audio/engine';
import { parseMetadataNative } from '../bridge';
import { getHost } from '../host';
import type { Track } from '../domain/track';
import { MetadataEnricher, type TreeEnrichment } from '../library/enrichment';
import type { TagResult } from '../library/trackPatch';
import { pageStorage, type StorageLike } from '../kit/storage';
import { QueueStore } from '../queues/queueStore';
import { bindSoundSettings, SettingsStore, SoundControls } from '../settings';
import { PlaybackController } from './controller';
import { bindSpinTurn } from './pacing';
import { SleepTimer } from './sleepTimer';
import { BookmarkStore } from './bookmarks';
import { TrackStatsStore } from './stats';

export interface PlaybackSessionOptions {
  engine?: AudioEngine;
  storage?: StorageLike | null;
  /** The page's settings; a store over `storage` when left out. */
  settings?: SettingsStore;
  /** The host's metadata command; tests hand in their own. */
  parseMetadata?: (path: string) => Promise<TagResult>;
  /** Switches the page to the now-playing view. */
  onShowNowPlaying?: () => void;
}

export interface PlaybackSession {
  readonly engine: AudioEngine;
  readonly queues: QueueStore;
  readonly controller: PlaybackController;
  readonly stats: TrackStatsStore;
  readonly bookmarks: BookmarkStore;
  readonly settings: SettingsStore;
  /** The sound controls' operations (volume, mute, speed, pitch, crossfade, sound check, equalizer). */
  readonly sound: SoundControls;
  /** Tag reading: the background pass over each new library tree and the reading before a track plays. */
  readonly enrichment: TreeEnrichment;
  /** The sleep timer: its fade goes through the engine, its end-of-track stop through the controller. */
  readonly sleepTimer: SleepTimer;
  /** Restores the queues and starts the controller; returns the clean-up, which also stops the tag pass. */
  start(): () => void;
}

export function createPlaybackSession(options: PlaybackSessionOptions = {}): PlaybackSession {
  const engine = options.engine ?? getInstance();
  const storage = options.storage === undefined ? pageStorage() : options.storage;
  const settings = options.settings ?? new SettingsStore(storage);
  // Both maps are read and written back at once, so an unreadable value is
  // replaced by an empty map at this start.
  const stats = new TrackStatsStore(storage);
  const bookmarks = new BookmarkStore(storage);
  const queues = new QueueStore({ storage, onShowNowPlaying: () => options.onShowNowPlaying?.() });
  const host = getHost();
  let patchTree: ((id: string, patch: Partial<Track>) => void) | null = null;
  // The controller and the enricher need each other: the enricher patches the
  // current track, the controller asks it for a track's tags before playing.
  const controller: PlaybackController = new PlaybackController({
    engine,
    queues,
    crossfadeSeconds: () => settings.get('crossfadeDuration'),
    mediaUrl: (path) => host.mediaUrl(path),
    loadMetadata: (track) => enricher.loadMetadata(track),
    stats,
    // The timer is made just below; the controller asks it only at a Next.
    takeEndOfTrackStop: () => sleepTimer.takeEndOfTrackStop(),
    listenMediaActions: (handler) => host.listen('media-action', handler),
  });
  const enricher = new MetadataEnricher({
    parseMetadata: options.parseMetadata ?? parseMetadataNative,
    copies: {
      patchTree: (id, patch) => patchTree?.(id, patch),
      patchQueues: queues.updateTrackInQueues,
      patchCurrentTrack: controller.patchCurrentTrack,
    },
  });
  // Once its fade is over the timer pauses through the controller, so the
  // playing flag follows the engine.
  const sleepTimer = new SleepTimer({
    fadeAndPause: (done) => engine.fadeAndPause(done),
    cancelFade: () => engine.cancelFadeAndPause(),
    onFadedOut: () => controller.pause(),
  });
  queues.attachPlayer(controller);
  const enrichment: TreeEnrichment = {
    treeLoaded: (root) => enricher.treeLoaded(root),
    attachTree(owner) {
      patchTree = owner;
      return () => {
        if (patchTree === owner) patchTree = null;
      };
    },
  };
  let started = false;
  return {
    engine,
    queues,
    controller,
    stats,
    bookmarks,
    settings,
    sound: new SoundControls(settings),
    enrichment,
    sleepTimer,
    start() {
      if (!started) {
        started = true;
        queues.restoreQueues();
      }
      const unbind = bindSoundSettings(settings, engine);
      const stop = controller.start();
      const unlisten = flushWhenLeaving(queues.flushStorage);
      const unspin = typeof document === 'undefined' ? () => {} : bindSpinTurn(engine, document);
      return () => {
        unspin();
        unlisten();
        enricher.dispose();
        sleepTimer.dispose();
        stop();
        unbind();
        // Tags stored lazily during the pass are written before the page goes.
        queues.flushStorage();
      };
    },
  };
}

/**
 * Runs `flush` when the page is about to go or be hidden (closing, reloading,
 * hiding to the tray), so changes stored lazily are not lost; returns the
 * removal of the listeners.
 */
function flushWhenLeaving(flush: () => void): () => void {
  if (typeof window === 'undefined') return () => {};
  const onHidden = () => {
    if (document.visibilityState === 'hidden') flush();
  };
  window.addEventListener('pagehide', flush);
  window.addEventListener('beforeunload', flush);
  document.addEventListener('visibilitychange', onHidden);
  return () => {
    window.removeEventListener('pagehide', flush);
    window.removeEventListener('beforeunload', flush);
    document.removeEventListener('visibilitychange', onHidden);
  };
}
