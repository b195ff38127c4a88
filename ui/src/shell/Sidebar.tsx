// The navigation sidebar: brand row with the mini-player button, the four view
// buttons, the now-playing card and the library line.
import { Disc3, Folder as FolderIcon, FolderHeart, Minimize2, Music, Radio, Settings } from 'lucide-react';
import type { Folder } from '../library/model';
import type { Track } from '../domain/track';
import { pair, t, type Lang, type MainKey } from '../kit/strings';
import type { View } from './types';

export interface SidebarProps {
  lang: Lang;
  view: View;
  onNavigate: (view: View) => void;
  onEnterMiniPlayer: () => void;
  currentTrack: Track | null;
  isPlaying: boolean;
  rootFolder: Folder | null;
}

const NAV: { view: View; key: MainKey; Icon: typeof Music }[] = [
  { view: 'now-playing', key: 'nowPlaying', Icon: Music },
  { view: 'library', key: 'library', Icon: FolderHeart },
  { view: 'radio', key: 'radio', Icon: Radio },
  { view: 'settings', key: 'settings', Icon: Settings },
];

export function Sidebar({
  lang,
  view,
  onNavigate,
  onEnterMiniPlayer,
  currentTrack,
  isPlaying,
  rootFolder,
}: SidebarProps) {
  return (
    <nav
      className="surface-fade flex w-56 shrink-0 flex-col justify-between border-e border-line bg-sidebar"
      data-testid="sidebar"
    >
      <div className="flex flex-col gap-6 p-4">
        {/* The brand row keeps one order in both languages: brand left, button right. */}
        <div dir="ltr" data-testid="brand-row" className="flex items-center justify-between gap-2 text-left">
          <div className="flex min-w-0 items-center gap-2">
            <div className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-brand">
              <Disc3 className={`h-5 w-5 text-black ${isPlaying ? 'animate-spin-slow' : ''}`} aria-hidden />
            </div>
            <div className="min-w-0">
              <div className="truncate text-sm font-bold text-primary">
                Tunova <span className="text-brand">Desktop</span>
              </div>
              <div className="truncate text-[10px] text-muted">{t(lang, 'localMusicPlayer')}</div>
            </div>
          </div>
          <button
            type="button"
            onClick={onEnterMiniPlayer}
            title={pair(lang, 'עבור למצב מיני-נגן', 'Switch to MiniPlayer')}
            aria-label={pair(lang, 'עבור למצב מיני-נגן', 'Switch to MiniPlayer')}
            className="rounded-lg p-1.5 text-secondary transition-colors duration-150 hover:bg-card-hover hover:text-brand"
          >
            <Minimize2 className="h-4 w-4" aria-hidden />
          </button>
        </div>

        <ul className="flex flex-col gap-1">
          {NAV.map(({ view: target, key, Icon }) => {
            const active = view === target;
            return (
              <li key={target}>
                <button
                  type="button"
                  onClick={() => onNavigate(target)}
                  aria-current={active ? 'page' : undefined}
                  className={`flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-sm font-medium transition-colors duration-150 ${
                    active ? 'bg-brand/10 text-brand' : 'text-secondary hover:bg-card-hover hover:text-primary'
                  }`}
                >
                  <Icon className="h-4 w-4 shrink-0" aria-hidden />
                  <span className="truncate">{t(lang, key)}</span>
                </button>
              </li>
            );
          })}
        </ul>
      </div>

      <div className="flex flex-col gap-3 border-t border-line p-4">
        {currentTrack && view !== 'now-playing' && (
          <button
            type="button"
            onClick={() => onNavigate('now-playing')}
            title={pair(lang, 'חזור למתנגן עכשיו', 'Back to Now Playing')}
            data-testid="now-playing-card"
            className="flex items-center gap-3 rounded-xl border border-line bg-card p-2 text-start transition-colors duration-150 hover:bg-card-hover"
          >
            {currentTrack.coverUrl ? (
              <img src={currentTrack.coverUrl} alt="" className="h-10 w-10 shrink-0 rounded-lg object-cover" />
            ) : (
              <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-gray-900">
                <Music className="h-4 w-4 text-gray-400" aria-hidden />
              </div>
            )}
            <div className="min-w-0">
              <div className="truncate text-xs font-semibold text-primary">
                <bdi>{currentTrack.name}</bdi>
              </div>
              <div className="truncate text-[10px] text-brand">
                {isPlaying ? `▶ ${t(lang, 'playingText')}` : `⏸ ${t(lang, 'pausedText')}`}
              </div>
            </div>
          </button>
        )}
        {rootFolder ? (
          <div
            className="flex min-w-0 items-center gap-2 text-xs text-muted"
            title={rootFolder.name}
            data-testid="library-line"
          >
            <FolderIcon className="h-3.5 w-3.5 shrink-0" aria-hidden />
            <span className="truncate">
              <bdi>{rootFolder.name}</bdi>
            </span>
          </div>
        ) : (
          <div className="text-xs text-muted" data-testid="library-line">
            {t(lang, 'loadLibraryWarning')}
          </div>
        )}
      </div>
    </nav>
  );
}
