// The now-playing tabs' own string tables (no fallback to the other
// language): one for the cover and bookmarks tabs, one for the lyrics view.
// The edit, speed and show-in-folder texts and the spectrum caption are shared
// with other views and come from the main table.
import { createLookup, type StringTable } from '../../kit/strings';

type NowPlayingKey =
  | 'tabsLabel'
  | 'coverAlt'
  | 'ratingLabel'
  | 'playCount'
  | 'bookmarksHeading'
  | 'notePlaceholder'
  | 'addBookmark'
  | 'noBookmarks'
  | 'deleteBookmark';

/** `{count}` is a play count; the stars' names are counted texts (counts.ts). */
export const nowPlayingStrings: StringTable<NowPlayingKey> = {
  he: {
    tabsLabel: 'מתנגן כעת',
    coverAlt: 'עטיפת אלבום',
    ratingLabel: 'דירוג',
    playCount: 'הושמע: {count}',
    bookmarksHeading: 'סימניות והערות',
    notePlaceholder: 'הוסף הערה בנקודת הזמן הנוכחית...',
    addBookmark: 'הוסף',
    noBookmarks: 'אין סימניות לשיר זה עדיין.',
    deleteBookmark: 'מחק סימנייה',
  },
  en: {
    tabsLabel: 'Now Playing',
    coverAlt: 'Album Cover',
    ratingLabel: 'Rating',
    playCount: 'Played: {count}',
    bookmarksHeading: 'Bookmarks & Notes',
    notePlaceholder: 'Add note at current time...',
    addBookmark: 'Add',
    noBookmarks: 'No bookmarks for this track yet.',
    deleteBookmark: 'Delete bookmark',
  },
};

export const npt = createLookup(nowPlayingStrings, 'own-column');

type LyricsKey =
  | 'selectTrack'
  | 'lyricsWillAppear'
  | 'loadingLyrics'
  | 'noLyrics'
  | 'placeLrcFile'
  | 'timedLinesLabel'
  | 'plainLyricsNote';

/** The backquotes around .lrc are part of the texts and are shown. */
export const lyricsStrings: StringTable<LyricsKey> = {
  he: {
    selectTrack: 'בחר שיר להשמעה',
    lyricsWillAppear: 'מילים מסונכרנות יוצגו כאן.',
    loadingLyrics: 'טוען מילים...',
    noLyrics: 'אין מילים מסונכרנות זמינות',
    placeLrcFile: 'הנח קובץ מילים מסונכרנות (`.lrc`) באותו השם ובאותה התיקייה ליד קובץ המוזיקה.',
    timedLinesLabel: 'מילות השיר: לחיצה על שורה מנגנת ממנה',
    plainLyricsNote: 'מילות השיר, ללא תזמון',
  },
  en: {
    selectTrack: 'Select track to play',
    lyricsWillAppear: 'Synced lyrics will be displayed here.',
    loadingLyrics: 'Loading lyrics...',
    noLyrics: 'No synced lyrics available',
    placeLrcFile: 'Place a synced lyrics file (`.lrc`) with the same name in the same folder next to the music file.',
    timedLinesLabel: 'Lyrics: choose a line to play from there',
    plainLyricsNote: 'Lyrics, without timing',
  },
};

export const lyt = createLookup(lyricsStrings, 'own-column');
