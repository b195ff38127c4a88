// Shell state names shared by the root and its regions.
export type View = 'now-playing' | 'library' | 'radio' | 'settings';
export type { NowPlayingTabId as NowPlayingTab } from '../playback/nowPlaying/NowPlayingTabContent';
