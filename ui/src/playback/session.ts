// Puts the playback domain together for the page: the one audio engine, the
// queue store, the track statistics, the controller and the tag enrichment
// (which reaches the library tree, every queue and the current track), wired
// to each other, to the settings store (whose sound settings are bound to the
// engine) and to the host. The page's root creates it once and hands its
// values and operations down; tests build their own with fakes.
import { getInstance, type AudioEngine } from '../audio/engine';
import { parseMetadataBatch, parseMetadataNative, readTextFile } from '../bridge';
import { getHost } from '../host';
import { revisedAddress } from '../host/fileRevisions';
import type { Track } from '../domain/track';
import { batchAnswersFrom } from '../library/batchTags';
import { AddedTagReader, type AddedTagsProgress } from '../library/addedTags';
import { MetadataEnricher, type BatchTagAnswer, type TreeEnrichment } from '../library/enrichment';
import { deltaEffects, type LibraryDelta } from '../library/libraryDelta';
import {
  applyTrackPatch,
  EVERY_COPY,
  type TagResult,
  type TrackCopies,
  type TrackPatches,
} from '../library/trackPatch';
import { getAllTracksFromNode, type Folder } from '../library/model';
import { scanDirectory } from '../library/scan';
import { pageStorage, type StorageLike } from '../kit/storage';
import { QueueStore } from '../queues/queueStore';
import { bindSoundSettings, SettingsStore, SoundControls } from '../settings';
import { PlaybackController } from './controller';
import { controllerMediaTarget, followMediaActions } from './mediaActions';
import { bindSpinTurn, pageSpinRule } from './pacing';
import { SleepTimer } from './sleepTimer';
import { BookmarkStore } from './bookmarks';
import { RuleListStore } from '../queues/ruleListStore';
import { TrackStatsStore } from './stats';
import { FileOpener } from './openFiles';
import { playerReport, PlayerStateReporter } from './playerReport';
import { ResumeKeeper } from './resume';

export interface PlaybackSessionOptions {
  engine?: AudioEngine;
  storage?: StorageLike | null;
  /** The page's settings; a store over `storage` when left out. */
  settings?: SettingsStore;
  /** The host's metadata command; tests hand in their own. */
  parseMetadata?: (path: string) => Promise<TagResult>;
  /**
   * The host's batch tag command, covers as addresses; the host's own unless
   * a test hands in `parseMetadata` alone (the enrichment then reads one file
   * a request).
   */
  parseMetadataBatch?: (paths: readonly string[]) => Promise<BatchTagAnswer[]>;
  /** Switches the page to the now-playing view. */
  onShowNowPlaying?: () => void;
}

export interface PlaybackSession {
  readonly engine: AudioEngine;
  readonly queues: QueueStore;
  readonly controller: PlaybackController;
  readonly stats: TrackStatsStore;
  readonly bookmarks: BookmarkStore;
  /** The user's lists by rules. */
  readonly ruleLists: RuleListStore;
  readonly settings: SettingsStore;
  /** The sound controls' operations (volume, mute, speed, pitch, crossfade, sound check, equalizer). */
  readonly sound: SoundControls;
  /** Tag reading: the background pass over each new library tree and the reading before a track plays. */
  readonly enrichment: TreeEnrichment;
  /** The sleep timer: its fade goes through the engine, its end-of-track stop through the controller. */
  readonly sleepTimer: SleepTimer;
  /** Lays a change of one track over every copy of it: the library tree, every queue entry, the current track. */
  patchTrack(id: string, patch: Partial<Track>): void;
  /**
   * Tracks from outside the library (a drop, the command line, a playlist)
   * have joined a queue: their tags and lengths are read in the background
   * and reach every copy.
   */
  tagsOfAdded(tracks: readonly Track[], onProgress?: AddedTagsProgress): Promise<void>;
  /**
   * Files of the library changed on disk (the tree has taken the change):
   * queue entries of removed files are marked unavailable, a renamed file's
   * entries, statistics and bookmarks follow it, and the tags of new, renamed
   * and rewritten files are read again for every copy.
   */
  libraryChanged(delta: LibraryDelta): void;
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
  const ruleLists = new RuleListStore(storage);
  const queues = new QueueStore({ storage, onShowNowPlaying: () => options.onShowNowPlaying?.() });
  const host = getHost();
  const sound = new SoundControls(settings);
  let patchTree: ((id: string, patch: Partial<Track>) => void) | null = null;
  let patchTreeMany: ((patches: TrackPatches) => void) | null = null;
  let readTree: (() => Folder | null) | null = null;
  // The controller and the enricher need each other: the enricher patches the
  // current track, the controller asks it for a track's tags before playing.
  const controller: PlaybackController = new PlaybackController({
    engine,
    queues,
    crossfadeSeconds: () => settings.get('crossfadeDuration'),
    mediaUrl: (path) => revisedAddress(host.mediaUrl(path), path),
    loadMetadata: (track) => enricher.loadMetadata(track),
    stats,
    // The timer is made just below; the controller asks it only at a Next.
    takeEndOfTrackStop: () => sleepTimer.takeEndOfTrackStop(),
  });
  // The owners of a track's copies; the library attaches the tree's owners once it has them.
  const copies: TrackCopies = {
    patchTree: (id, patch) => patchTree?.(id, patch),
    patchQueues: queues.updateTrackInQueues,
    patchCurrentTrack: controller.patchCurrentTrack,
    patchTreeMany: (patches) => {
      if (patchTreeMany) patchTreeMany(patches);
      else if (patchTree) for (const [id, patch] of patches) patchTree(id, patch);
    },
    patchQueuesMany: queues.updateTracksInQueues,
  };
  const enricher = new MetadataEnricher({
    parseMetadata: options.parseMetadata ?? parseMetadataNative,
    parseMetadataBatch:
      options.parseMetadataBatch ??
      (options.parseMetadata
        ? undefined
        : async (paths) =>
            batchAnswersFrom(await parseMetadataBatch(paths), (path, version) => host.coverUrl(path, version))),
    copies,
  });
  // Tags of tracks added from outside the library: with their lengths, which
  // a single file or a playlist entry may lack.
  const readAddedBatch =
    options.parseMetadataBatch ??
    (options.parseMetadata
      ? undefined
      : async (paths: readonly string[]) =>
          batchAnswersFrom(await parseMetadataBatch(paths, { withLengths: true }), (path, version) =>
            host.coverUrl(path, version),
          ));
  // The tree's tracks by id, made again only when the tree has changed.
  let treeIndex: { root: Folder; byId: Map<string, Track> } | null = null;
  const libraryTrack = (id: string): Track | undefined => {
    const root = readTree?.() ?? null;
    if (!root) return undefined;
    if (treeIndex?.root !== root) treeIndex = { root, byId: new Map(getAllTracksFromNode(root).map((t) => [t.id, t])) };
    return treeIndex.byId.get(id);
  };
  const addedTags = readAddedBatch ? new AddedTagReader({ readBatch: readAddedBatch, copies, libraryTrack }) : null;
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
    attachTree(owner, ownerOfMany, ownerTree) {
      patchTree = owner;
      patchTreeMany = ownerOfMany ?? null;
      readTree = ownerTree ?? null;
      return () => {
        if (patchTree === owner) {
          patchTree = null;
          patchTreeMany = null;
          readTree = null;
          treeIndex = null;
        }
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
    ruleLists,
    settings,
    sound,
    enrichment,
    sleepTimer,
    patchTrack: (id, patch) => applyTrackPatch(copies, id, patch, EVERY_COPY),
    tagsOfAdded: (tracks, onProgress) => addedTags?.read(tracks, onProgress) ?? Promise.resolve(),
    libraryChanged(delta) {
      const effects = deltaEffects(delta);
      queues.updateTracksInQueues(effects.patches);
      for (const [id, patch] of effects.patches) controller.patchCurrentTrack(id, patch);
      stats.renameKeys(effects.renames);
      bookmarks.renameKeys(effects.renames);
      if (effects.reread.length > 0) void enricher.reread(effects.reread);
    },
    start() {
      // With "continue where you left off" on, the kept settings and the
      // place come back once the queues are.
      const resume = new ResumeKeeper({
        storage,
        settings,
        player: controller,
        queues,
        position: () => controller.getSnapshot().currentTime,
      });
      const first = !started;
      if (first) {
        started = true;
        queues.restoreQueues();
      }
      const unbind = bindSoundSettings(settings, engine);
      // Through the binding, so that the engine hears each kept value that is not its default.
      if (first) resume.restoreSettings();
      const stop = controller.start();
      if (first) resume.restorePlace();
      const stopResume = resume.start();
      const unlisten = flushWhenLeaving(() => {
        queues.flushStorage();
        resume.flush();
      });
      const unspin =
        typeof document === 'undefined' ? () => {} : bindSpinTurn(engine, document, pageSpinRule(document));
      // The desktop's media controls follow the player.
      const stopReporting = new PlayerStateReporter({
        read: () => playerReport(controller.getSnapshot(), settings.getSnapshot()),
        subscribe: (listener) => {
          const offPlayer = controller.subscribe(listener);
          const offSettings = settings.subscribe(listener);
          return () => {
            offPlayer();
            offSettings();
          };
        },
        send: (report) => host.reportPlayerState(report),
      }).start();
      // Files from the command line, later starts and "Open with".
      const fileOpener = new FileOpener({
        scanFolder: async (path) => getAllTracksFromNode(await scanDirectory(path)),
        readText: readTextFile,
        appendAndPlay: (tracks) => queues.appendAndPlay(tracks),
        tagsOfAdded: (tracks) => void addedTags?.read(tracks),
        message: (text) => void host.message(text, { kind: 'warning' }).catch(() => undefined),
        lang: () => settings.get('lang'),
      });
      const unlistenOpen = host.listen('open-files', (items) => void fileOpener.open(items));
      host.readyToOpen();
      // The tray's and the desktop media controls' requests: the transport
      // goes to the controller, volume and speed to the sound settings, and
      // OpenUri to the file opener.
      const unlistenMedia = followMediaActions((handler) => host.listen('media-action', handler), {
        ...controllerMediaTarget(controller),
        setVolume: sound.onVolumeChange,
        setSpeed: sound.setSpeed,
        open: (path) => void fileOpener.open([{ path, folder: false }]),
      });
      return () => {
        unlistenMedia();
        unlistenOpen();
        fileOpener.dispose();
        stopReporting();
        unspin();
        unlisten();
        stopResume();
        enricher.dispose();
        addedTags?.dispose();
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
 * The window event the host dispatches before it quits; the host waits for
 * the listeners to have run before the page and its profile go.
 */
export const BEFORE_QUIT_EVENT = 'tunova-before-quit';

/**
 * Runs `flush` when the page is about to go or be hidden (the host quitting,
 * closing, reloading, hiding to the tray), so changes stored lazily are not
 * lost; returns the removal of the listeners.
 */
function flushWhenLeaving(flush: () => void): () => void {
  if (typeof window === 'undefined') return () => {};
  const onHidden = () => {
    if (document.visibilityState === 'hidden') flush();
  };
  const windowEvents = [BEFORE_QUIT_EVENT, 'pagehide', 'beforeunload'];
  for (const name of windowEvents) window.addEventListener(name, flush);
  document.addEventListener('visibilitychange', onHidden);
  return () => {
    for (const name of windowEvents) window.removeEventListener(name, flush);
    document.removeEventListener('visibilitychange', onHidden);
  };
}
