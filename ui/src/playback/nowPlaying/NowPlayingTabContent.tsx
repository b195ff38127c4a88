// The now-playing view's tab contents fed from the playback session. Each tab
// reads only the slices it shows: the position, which changes several times
// a second, reaches the lyrics alone.
import { useCallback, useMemo } from 'react';
import type { Track } from '../../domain/track';
import type { Lang } from '../../kit/strings';
import { canShowInFolder, showInFolder } from '../../library/scan';
import { useSetting } from '../../settings';
import { bookmarksOf, planAddBookmark } from '../bookmarks';
import { useStoreSelector } from '../hooks';
import type { PlaybackSession } from '../session';
import { playCountOf, ratingOf } from '../stats';
import { BookmarksTab } from './BookmarksTab';
import { CoverTab } from './CoverTab';
import { LyricsView } from './LyricsView';
import type { ReadEmbeddedLyrics, ReadLrc } from './lyricsSource';
import { VisualizerTab } from './Visualizer';

/** The four tabs, in their order on screen. */
export type NowPlayingTabId = 'vinyl' | 'lyrics' | 'visualizer' | 'bookmarks';

interface TabProps {
  session: PlaybackSession;
  lang: Lang;
  track: Track;
}

function ConnectedCover({ session, lang, track, onEditTags }: TabProps & { onEditTags?(track: Track): void }) {
  const rating = useStoreSelector(session.stats, (map) => ratingOf(map, track.path));
  const playCount = useStoreSelector(session.stats, (map) => playCountOf(map, track.path));
  const speed = useSetting(session.settings, 'speed');
  const onRate = useCallback((value: number) => session.stats.setRating(track.path, value), [session, track.path]);
  return (
    <CoverTab
      lang={lang}
      track={track}
      rating={rating}
      playCount={playCount}
      speed={speed}
      onRate={onRate}
      onSpeedChange={session.sound.setSpeed}
      onEditTags={onEditTags}
      onShowInFolder={canShowInFolder() ? showInFolder : undefined}
    />
  );
}

function ConnectedLyrics({
  session,
  lang,
  track,
  readLrc,
  readEmbedded,
}: TabProps & { readLrc?: ReadLrc; readEmbedded?: ReadEmbeddedLyrics }) {
  const { controller, engine } = session;
  const playerTime = useStoreSelector(controller, (s) => s.currentTime);
  const isPlaying = useStoreSelector(controller, (s) => s.isPlaying);
  const speed = useSetting(session.settings, 'speed');
  // The lines follow the sound as heard, which trails the player's position
  // by the output's latency while it plays (and by nothing once paused).
  // Taken once per position update, so the view sees one value for each.
  const currentTime = useMemo(() => engine.getHeardTime(playerTime), [playerTime, isPlaying, engine]);
  const readPosition = useCallback(() => engine.getHeardTime(), [engine]);
  const clock = useMemo(() => ({ isPlaying, speed, readPosition }), [isPlaying, speed, readPosition]);
  return (
    <LyricsView
      track={track}
      currentTime={currentTime}
      lang={lang}
      readLrc={readLrc}
      readEmbedded={readEmbedded}
      clock={clock}
      onSeek={controller.seek}
    />
  );
}

function ConnectedVisualizer({ session, lang }: Omit<TabProps, 'track'>) {
  const isPlaying = useStoreSelector(session.controller, (s) => s.isPlaying);
  const { engine } = session;
  const readData = useCallback(() => engine.getAnalyserData(), [engine]);
  return <VisualizerTab lang={lang} isPlaying={isPlaying} readData={readData} />;
}

function ConnectedBookmarks({ session, lang, track, showMessage }: TabProps & { showMessage(text: string): void }) {
  const { bookmarks, controller } = session;
  const list = useStoreSelector(bookmarks, (map) => bookmarksOf(map, track.path));
  const onAdd = (noteText: string): boolean => {
    // The position of this moment, read when the user adds rather than followed on every update.
    const outcome = planAddBookmark(track, controller.getSnapshot().currentTime, noteText, lang);
    if (outcome.kind === 'refused') showMessage(outcome.message);
    if (outcome.kind !== 'add') return false;
    bookmarks.add(outcome.path, outcome.bookmark);
    return true;
  };
  return (
    <BookmarksTab
      lang={lang}
      bookmarks={list}
      onAdd={onAdd}
      onDelete={(id) => bookmarks.delete(track.path, id)}
      onJump={(timestamp) => controller.seek(timestamp)}
    />
  );
}

export interface NowPlayingTabContentProps {
  session: PlaybackSession;
  lang: Lang;
  tab: NowPlayingTabId;
  /** Opens the tag editor for a track (the cover's edit button); the root supplies it. */
  onEditTags?(track: Track): void;
  /** The host's LRC lookup; the facade's unless a test hands in its own. */
  readLrc?: ReadLrc;
  /** The host's reading of the lyrics in a file's tags; the host's unless a test hands in its own. */
  readEmbedded?: ReadEmbeddedLyrics;
  /** Shows a message box (the page's alert, which the host shows without holding up the page). */
  showMessage?(text: string): void;
}

const alertBox = (text: string) => window.alert(text);

/** The selected tab's content for the current track; nothing while no track is current. */
export function NowPlayingTabContent({
  session,
  lang,
  tab,
  onEditTags,
  readLrc,
  readEmbedded,
  showMessage = alertBox,
}: NowPlayingTabContentProps) {
  const track = useStoreSelector(session.controller, (s) => s.currentTrack);
  if (!track) return null;
  switch (tab) {
    case 'vinyl':
      return <ConnectedCover session={session} lang={lang} track={track} onEditTags={onEditTags} />;
    case 'lyrics':
      return (
        <ConnectedLyrics session={session} lang={lang} track={track} readLrc={readLrc} readEmbedded={readEmbedded} />
      );
    case 'visualizer':
      return <ConnectedVisualizer session={session} lang={lang} />;
    case 'bookmarks':
      return <ConnectedBookmarks session={session} lang={lang} track={track} showMessage={showMessage} />;
  }
}
