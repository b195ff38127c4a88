// The page's root: it owns the shared state by composing one hook per domain,
// starts everything up in a fixed order, places the regions and overlays, and
// is the only place that changes the current view.
//
// Where playback plugs in:
// - `usePlayback` (ui/src/playback) is the playback domain: it offers
//   `currentTrack`, `isPlaying`, `onPlayTracks(tracks, startIndex?)`,
//   `onAddTracks(tracks)`, `loadLibraryIntoQueue(tracks)`, `onPlayPause`,
//   `onNext` and `onPrev`, and calls `showNowPlaying` whenever an operation
//   switches the page to the now-playing view (play, or the first add into an
//   idle empty queue).
// - Its start-up steps run in the marked slot of the start-up sequence, so the
//   order stays: language → statistics, sound check, bookmarks → queues
//   restored → engine volume/speed/pitch and time updates → "media-action" →
//   theme → queues stored → library path stored and rescanned → tag pass
//   (2 s after each scanned tree; the session's enrichment, which also reads
//   a track's tags just before it first plays).
// - Every setting (language, theme, library path, the short-track filter and
//   the sound settings) is held once, by the settings store made here; the
//   session binds its sound settings to the engine.
// - The smart playlists (`useSmartPlaylists`: the four lists, the user's lists
//   by rules and the selected one) and the station player (`useStationPlayer`: which station connects,
//   which failed) are held here, so both outlive a visit to another view.
// - The player bar sits in <footer> with `isQueueOpen` and `onToggleQueue`.
//   The queue panel stands as a drawer over the main region's left edge or,
//   pinned, as a column beside the view; the now-playing tabs come through
//   NowPlayingView's `renderTab` (NowPlayingTabContent, whose `onEditTags`
//   gives the cover its edit button and opens the tag editor for a track).
import { useCallback, useMemo, useState, type ReactNode } from 'react';
import type { Track } from '../domain/track';
import { getAllTracksFromNode } from '../library/model';
import { LibraryView } from '../library/LibraryView';
import { TagEditor, useTagEditor } from '../library/tagEditor';
import { pickAndScanFolder } from '../library/scan';
import { useLibrary } from '../library/useLibrary';
import { directionOf } from '../kit/direction';
import { SettingsStore, useSetting } from '../settings';
import { createFolderChoice } from './folderChoice';
import { useLanguage } from './useLanguage';
import { useThemeSetting } from './useThemeSetting';
import { useScanState } from './useScanState';
import { usePlayback } from '../playback/usePlayback';
import { ConnectedPlayerBar } from '../playback/ConnectedPlayerBar';
import { NowPlayingTabContent } from '../playback/nowPlaying/NowPlayingTabContent';
import { useDropOverlay } from './useDropOverlay';
import { useDropImport } from './useDropImport';
import { useQueuePanelState } from './useQueuePanelState';
import { useQueuePanelUi } from '../queues/panel/useQueuePanelUi';
import { ConnectedQueuePanel } from './ConnectedQueuePanel';
import { QueueDrawer } from './QueueDrawer';
import { requestWindowLayout } from './window';
import { Sidebar } from './Sidebar';
import { DropOverlay, ScanOverlay } from './overlays';
import { RecordsAlert } from './RecordsAlert';
import type { PageRecords } from '../kit/pageRecords';
import { MiniPlayer } from './MiniPlayer';
import { TrackAnnouncer } from './TrackAnnouncer';
import { NowPlayingView } from './views/NowPlayingView';
import { LibraryPage } from './views/LibraryPage';
import { RadioView } from './views/RadioView';
import { useStationPlayer } from './radio/useStationPlayer';
import { useSmartPlaylists } from './useSmartPlaylists';
import { RuleListEditorLayer, SelectedSmartList, SmartListColumn, useRuleListEditing } from './smartListsArea';
import { SettingsView } from './views/SettingsView';
import { ConnectedBackupCard } from './backup/ConnectedBackupCard';
import type { NowPlayingTab, View } from './types';

/**
 * Behind the full layout: two large soft glows, brand at the top left and blue
 * at the bottom right, pulsing. They are drawn as radial gradients rather than
 * blurred circles: the look is the same, but a filter over 60% of the window
 * would be re-rendered on every frame of the pulse where the compositor has no
 * GPU, while a gradient layer is drawn once and only its opacity changes.
 * The panels in front of them are opaque, so the pulse stands still (`glow-pulse` in index.css).
 */
function BackgroundGlows() {
  return (
    <div className="pointer-events-none absolute inset-0 overflow-hidden" aria-hidden>
      <div
        className="absolute -left-[20%] -top-[20%] h-[100%] w-[100%] glow-pulse"
        style={{ background: 'radial-gradient(closest-side, #f59e0b1a, #f59e0b0d 45%, #f59e0b00)' }}
      />
      <div
        className="absolute -bottom-[20%] -right-[20%] h-[100%] w-[100%] glow-pulse"
        style={{ background: 'radial-gradient(closest-side, #2b7fff0d, #2b7fff07 45%, #2b7fff00)' }}
      />
    </div>
  );
}

export function App({ records }: { records?: PageRecords } = {}) {
  const [view, setView] = useState<View>('library');
  const [nowPlayingTab, setNowPlayingTab] = useState<NowPlayingTab>('vinyl');
  const queueUi = useQueuePanelState();
  // The drawer's panel keeps its picker, search and editors while the drawer
  // is shut; the pinned column's starts afresh each time it is shown.
  const drawerPanelUi = useQueuePanelUi();
  const [isMiniPlayer, setMiniPlayer] = useState(false);
  const showNowPlaying = useCallback(() => setView('now-playing'), []);
  // Every setting, read from storage once; the hooks below write back what is stored.
  const [settings] = useState(() => new SettingsStore());

  // Start-up, in order (each hook's effects run in the order of these calls).
  // 1. Language, read from storage and written back.
  const [lang, setLang] = useLanguage(settings);
  // 2. Playback slot: statistics, sound check, bookmarks, queues, engine, "media-action".
  const playback = usePlayback({ onShowNowPlaying: showNowPlaying, settings });
  // 3. Theme applied and stored.
  const [theme, setTheme] = useThemeSetting(settings);
  // 4. Library: path stored on every change, the stored path scanned again.
  const [scan, scanControls] = useScanState();
  const library = useLibrary(scanControls, settings, playback.session.enrichment, playback.session.libraryChanged);
  const exclusionEnabled = useSetting(settings, 'exclusionEnabled');
  const exclusionThreshold = useSetting(settings, 'exclusionThreshold');
  const dragging = useDropOverlay();
  const smart = useSmartPlaylists(playback.session.stats, playback.session.ruleLists, library.rootFolder);
  const ruleListEditing = useRuleListEditing(lang);
  const stations = useStationPlayer(playback.session);
  // The tag editor edits the current track; a save reaches every copy of it.
  const tagEditor = useTagEditor({ currentTrack: playback.currentTrack, onSave: playback.session.patchTrack });

  const { onPlayTracks, onAddTracks, loadLibraryIntoQueue } = playback;
  // Dropped files join the queue at once; their tags follow in the background.
  const { tagsOfAdded } = playback.session;
  const onAddDropped = useCallback(
    (tracks: Track[]) => {
      onAddTracks(tracks);
      void tagsOfAdded(tracks);
    },
    [onAddTracks, tagsOfAdded],
  );
  useDropImport(onAddDropped, exclusionEnabled, exclusionThreshold);
  const onPlayTracksFromViews = useCallback((tracks: Track[]) => onPlayTracks(tracks), [onPlayTracks]);
  const { controller } = playback.session;
  // A smart playlist's row plays its track at once and leaves every queue as it is.
  const onPlaySmartRow = useCallback((track: Track) => void controller.playTrack(track, true), [controller]);

  // The one folder choice: the library's button and the onboarding both take it.
  const { onRootFolderLoaded } = library;
  const chooseFolder = useMemo(
    () => createFolderChoice({ pick: pickAndScanFolder, scan: scanControls, onLoaded: onRootFolderLoaded }),
    [scanControls, onRootFolderLoaded],
  );
  const onLibrarySelectFolder = useCallback(() => void chooseFolder(), [chooseFolder]);
  // From the onboarding, the new library also fills the queue (without playing) and shows.
  const onOnboardingSelectFolder = useCallback(async () => {
    const folder = await chooseFolder();
    if (!folder) return;
    const tracks = getAllTracksFromNode(folder);
    if (tracks.length > 0) loadLibraryIntoQueue(tracks);
    setView('library');
  }, [chooseFolder, loadLibraryIntoQueue]);

  const toggleMiniPlayer = useCallback(async () => {
    const entering = !isMiniPlayer;
    try {
      await requestWindowLayout(entering);
    } catch (error) {
      console.error('Failed to toggle MiniPlayer size:', error);
    }
    // The layout flips even when the window refused, and shows inside the window as it is.
    setMiniPlayer(entering);
  }, [isMiniPlayer]);

  // The track change is announced, and a refused write of the records said, in both layouts.
  const announcer = (
    <>
      <TrackAnnouncer lang={lang} track={playback.currentTrack} />
      {records && <RecordsAlert records={records} lang={lang} />}
    </>
  );
  if (isMiniPlayer) {
    return (
      <>
        {announcer}
        <MiniPlayer
          lang={lang}
          currentTrack={playback.currentTrack}
          isPlaying={playback.isPlaying}
          onPlayPause={playback.onPlayPause}
          onNext={playback.onNext}
          onPrev={playback.onPrev}
          onLeave={() => void toggleMiniPlayer()}
        />
      </>
    );
  }

  const dir = directionOf(lang);
  const pinnedOpen = queueUi.isQueueOpen && queueUi.isPinned;
  const drawerOpen = queueUi.isQueueOpen && !queueUi.isPinned;
  const queuePanel = (ui?: typeof drawerPanelUi) => (
    <ConnectedQueuePanel
      session={playback.session}
      lang={lang}
      isPinned={queueUi.isPinned}
      onClose={queueUi.onClose}
      onTogglePin={queueUi.onTogglePin}
      ui={ui}
    />
  );

  let content: ReactNode;
  switch (view) {
    case 'now-playing':
      content = (
        <NowPlayingView
          lang={lang}
          currentTrack={playback.currentTrack}
          isPlaying={playback.isPlaying}
          tab={nowPlayingTab}
          onTabChange={setNowPlayingTab}
          onSelectFolder={() => void onOnboardingSelectFolder()}
          onOpenLibrary={() => setView('library')}
          renderTab={(tab) => (
            <NowPlayingTabContent
              session={playback.session}
              lang={lang}
              tab={tab}
              onEditTags={tagEditor.openTagEditor}
            />
          )}
        />
      );
      break;
    case 'library':
      content = (
        <LibraryPage
          lang={lang}
          smartPlaylists={<SmartListColumn lang={lang} smart={smart} editing={ruleListEditing} />}
        >
          {smart.selected || smart.selectedRuleList ? (
            <SelectedSmartList
              lang={lang}
              smart={smart}
              store={playback.session.ruleLists}
              editing={ruleListEditing}
              currentTrack={playback.currentTrack}
              onPlayTracks={onPlayTracksFromViews}
              onPlayTrack={onPlaySmartRow}
            />
          ) : (
            <LibraryView
              lang={lang}
              rootFolder={library.rootFolder}
              offline={library.offline}
              exclusionEnabled={exclusionEnabled}
              exclusionThreshold={exclusionThreshold}
              onPlayTracks={onPlayTracksFromViews}
              onAddTracks={onAddTracks}
              isScanning={scan.scanning}
              onSelectFolder={onLibrarySelectFolder}
            />
          )}
        </LibraryPage>
      );
      break;
    case 'radio':
      content = (
        <RadioView
          lang={lang}
          currentTrack={playback.currentTrack}
          isPlaying={playback.isPlaying}
          stations={stations}
        />
      );
      break;
    case 'settings':
      content = (
        <SettingsView
          lang={lang}
          onLangChange={setLang}
          theme={theme}
          onThemeChange={setTheme}
          session={playback.session}
          backupCard={<ConnectedBackupCard lang={lang} session={playback.session} />}
        />
      );
      break;
  }

  return (
    <div
      className="relative flex h-screen w-screen flex-col overflow-hidden bg-app text-primary transition-[background-color,color] duration-[250ms] select-none"
      data-testid="app"
    >
      <BackgroundGlows />
      {announcer}
      <div dir={dir} className="relative flex min-h-0 flex-1" data-testid="body-row">
        <Sidebar
          lang={lang}
          view={view}
          onNavigate={setView}
          onEnterMiniPlayer={() => void toggleMiniPlayer()}
          currentTrack={playback.currentTrack}
          isPlaying={playback.isPlaying}
          rootFolder={library.rootFolder}
        />
        <main className="surface-fade relative flex min-w-0 flex-1 bg-main">
          {pinnedOpen && (
            <div className="surface-fade w-80 shrink-0 border-e border-line bg-drawer" data-testid="queue-column">
              {queuePanel()}
            </div>
          )}
          <div className="relative min-h-0 min-w-0 flex-1">{content}</div>
          {scan.scanning && <ScanOverlay lang={lang} scanned={scan.scanned} found={scan.found} />}
          {/* The drawer covers the main region's left edge in both languages, never the sidebar or the footer. */}
          {drawerOpen && (
            <QueueDrawer lang={lang} onClose={queueUi.onClose}>
              {queuePanel(drawerPanelUi)}
            </QueueDrawer>
          )}
        </main>
      </div>
      <footer dir={dir} className="surface-fade relative border-t border-line bg-sidebar" data-testid="footer">
        <ConnectedPlayerBar
          session={playback.session}
          isQueueOpen={queueUi.isQueueOpen}
          onToggleQueue={queueUi.onToggleQueue}
          lang={lang}
        />
      </footer>
      {dragging && <DropOverlay lang={lang} />}
      <TagEditor editor={tagEditor} lang={lang} />
      <RuleListEditorLayer lang={lang} smart={smart} store={playback.session.ruleLists} editing={ruleListEditing} />
    </div>
  );
}
