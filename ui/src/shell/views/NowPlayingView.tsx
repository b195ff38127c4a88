// The now-playing view: the onboarding screen while nothing is current, else
// the four tabs. The tab contents (cover with ratings, lyrics, visualizer,
// bookmarks) belong to the playback views and are mounted here by the root.
import type { ReactNode } from 'react';
import { Disc3 } from 'lucide-react';
import { isKnownArtist, type Track } from '../../domain/track';
import { dirProps } from '../../kit/direction';
import { pair, t, type Lang } from '../../kit/strings';
import { generatedCover } from '../../kit/cover';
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
  /** Opens the tag editor for the current track (the cover is its button). */
  onEditTags?: (track: Track) => void;
}

const TABS: { tab: NowPlayingTab; he: string; en: string }[] = [
  { tab: 'vinyl', he: 'כריכה', en: 'Cover' },
  { tab: 'lyrics', he: 'מילים', en: 'Lyrics' },
  { tab: 'visualizer', he: 'ויזואלייזר', en: 'Visualizer' },
  { tab: 'bookmarks', he: 'סימניות', en: 'Bookmarks' },
];

function PlainCover({ lang, track, isPlaying, onEditTags }: { lang: Lang; track: Track; isPlaying: boolean; onEditTags?: (track: Track) => void }) {
  return (
    <div className="flex flex-col items-center gap-4">
      <button
        type="button"
        title={t(lang, 'editTags')}
        aria-label={t(lang, 'editTags')}
        disabled={!onEditTags}
        onClick={() => onEditTags?.(track)}
        className="rounded-full focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60"
        data-testid="edit-tags"
      >
        {track.coverUrl ? (
          <img src={track.coverUrl} alt="" className={`h-64 w-64 rounded-full object-cover shadow-2xl ${isPlaying ? 'animate-spin-slow' : ''}`} />
        ) : (
          <div className="flex h-64 w-64 items-center justify-center rounded-full shadow-2xl" style={{ background: generatedCover(track.name) }}>
            <Disc3 className={`h-20 w-20 text-white/20 ${isPlaying ? 'animate-spin-slow' : ''}`} aria-hidden />
          </div>
        )}
      </button>
      <div className="text-center">
        <h2 className="text-xl font-bold text-primary">{track.name}</h2>
        {isKnownArtist(track.artist) && <p className="text-sm text-secondary">{track.artist}</p>}
      </div>
    </div>
  );
}

export function NowPlayingView({ lang, currentTrack, isPlaying, tab, onTabChange, onSelectFolder, onOpenLibrary, renderTab, onEditTags }: NowPlayingViewProps) {
  const region = dirProps(lang);
  return (
    <section dir={region.dir} className={`${region.className} flex h-full min-h-0 flex-col`} data-testid="now-playing-view">
      {currentTrack ? (
        <div className="flex h-full min-h-0 flex-col items-center gap-6 p-6">
          <div role="tablist" className="flex rounded-xl border border-line bg-app p-1">
            {TABS.map((entry) => (
              <button
                key={entry.tab}
                type="button"
                role="tab"
                aria-selected={tab === entry.tab}
                onClick={() => onTabChange(entry.tab)}
                className={`rounded-lg px-4 py-1.5 text-xs font-semibold transition-colors duration-150 ${
                  tab === entry.tab ? 'bg-brand text-black' : 'text-secondary hover:text-primary'
                }`}
              >
                {pair(lang, entry.he, entry.en)}
              </button>
            ))}
          </div>
          <div className="flex min-h-0 w-full flex-1 items-center justify-center">
            {renderTab ? renderTab(tab) : tab === 'vinyl' ? <PlainCover lang={lang} track={currentTrack} isPlaying={isPlaying} onEditTags={onEditTags} /> : null}
          </div>
        </div>
      ) : (
        <Onboarding lang={lang} onSelectFolder={onSelectFolder} onOpenLibrary={onOpenLibrary} />
      )}
    </section>
  );
}
