// The now-playing view: the onboarding screen while nothing is current, else
// the four tabs. The tab contents (cover with ratings, lyrics, visualizer,
// bookmarks) belong to the playback views and are mounted here by the root.
import type { KeyboardEvent, ReactNode } from 'react';
import { Disc3 } from 'lucide-react';
import { isKnownArtist, type Track } from '../../domain/track';
import { dirProps } from '../../kit/direction';
import { pair, t, type Lang } from '../../kit/strings';
import { generatedCover } from '../../kit/cover';
import { tabAfterKey, tabIds } from '../../kit/tabs';
import type { NowPlayingTab } from '../types';
import { Onboarding } from './Onboarding';

export interface NowPlayingViewProps {
  lang: Lang;
  currentTrack: Track | null;
  isPlaying: boolean;
  tab: NowPlayingTab;
  onTabChange: (tab: NowPlayingTab) => void;
  onSelectFolder: () => void;
  onOpenLibrary: () => void;
  /** Content of the selected tab supplied by the playback views; a plain cover when absent. */
  renderTab?: (tab: NowPlayingTab) => ReactNode;
}

const TABS: { tab: NowPlayingTab; he: string; en: string }[] = [
  { tab: 'vinyl', he: 'כריכה', en: 'Cover' },
  { tab: 'lyrics', he: 'מילים', en: 'Lyrics' },
  { tab: 'visualizer', he: 'ויזואלייזר', en: 'Visualizer' },
  { tab: 'bookmarks', he: 'סימניות', en: 'Bookmarks' },
];

function PlainCover({ lang, track, isPlaying }: { lang: Lang; track: Track; isPlaying: boolean }) {
  return (
    <div className="flex flex-col items-center gap-4">
      {track.coverUrl ? (
        <img
          src={track.coverUrl}
          alt=""
          title={t(lang, 'editTags')}
          className={`h-64 w-64 rounded-full object-cover shadow-2xl ${isPlaying ? 'animate-spin-slow' : ''}`}
        />
      ) : (
        <div
          className="flex h-64 w-64 items-center justify-center rounded-full shadow-2xl"
          style={{ background: generatedCover(track.name) }}
        >
          <Disc3 className={`h-20 w-20 text-white/20 ${isPlaying ? 'animate-spin-slow' : ''}`} aria-hidden />
        </div>
      )}
      <div className="text-center">
        <h2 className="text-xl font-bold text-primary">
          <bdi>{track.name}</bdi>
        </h2>
        {isKnownArtist(track.artist) && (
          <p className="text-sm text-secondary">
            <bdi>{track.artist}</bdi>
          </p>
        )}
      </div>
    </div>
  );
}

export function NowPlayingView({
  lang,
  currentTrack,
  isPlaying,
  tab,
  onTabChange,
  onSelectFolder,
  onOpenLibrary,
  renderTab,
}: NowPlayingViewProps) {
  const region = dirProps(lang);
  // Home and End move the selection and the focus with it; the arrows stay the player's (previous and next track).
  const onTabKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const to = tabAfterKey(event.key, TABS.length);
    if (to === null) return;
    event.preventDefault();
    onTabChange(TABS[to].tab);
    document.getElementById(tabIds('now-playing', TABS[to].tab).tab)?.focus();
  };
  const ids = tabIds('now-playing', tab);
  return (
    <section
      dir={region.dir}
      className={`${region.className} flex h-full min-h-0 flex-col`}
      data-testid="now-playing-view"
    >
      {currentTrack ? (
        <div className="flex h-full min-h-0 flex-col items-center gap-6 p-6">
          <div role="tablist" onKeyDown={onTabKey} className="flex rounded-xl border border-line bg-app p-1">
            {TABS.map((entry) => (
              <button
                key={entry.tab}
                type="button"
                role="tab"
                id={tabIds('now-playing', entry.tab).tab}
                aria-selected={tab === entry.tab}
                // Only the selected tab's panel exists.
                aria-controls={tab === entry.tab ? ids.panel : undefined}
                onClick={() => onTabChange(entry.tab)}
                className={`rounded-lg px-4 py-1.5 text-xs font-semibold transition-colors duration-150 ${
                  tab === entry.tab ? 'bg-brand text-black' : 'text-secondary hover:text-primary'
                }`}
              >
                {pair(lang, entry.he, entry.en)}
              </button>
            ))}
          </div>
          <div
            role="tabpanel"
            id={ids.panel}
            aria-labelledby={ids.tab}
            tabIndex={0}
            className="flex min-h-0 w-full flex-1 items-center justify-center"
          >
            {renderTab ? (
              renderTab(tab)
            ) : tab === 'vinyl' ? (
              <PlainCover lang={lang} track={currentTrack} isPlaying={isPlaying} />
            ) : null}
          </div>
        </div>
      ) : (
        <Onboarding lang={lang} onSelectFolder={onSelectFolder} onOpenLibrary={onOpenLibrary} />
      )}
    </section>
  );
}
