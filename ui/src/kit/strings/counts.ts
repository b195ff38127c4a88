// Every text of the page that holds a count, in its plural forms (see
// plural.ts). Hebrew writes one as the singular with "אחד/אחת" after it,
// except where a figure stands beside the text in the picture and the words
// must hold the same figure (the queue cells' accessible names).
import { createCountLookup, type PluralTable } from './plural';

export type CountKey =
  | 'tracks'
  | 'tracksFigure'
  | 'plays'
  | 'rateStars'
  | 'seconds'
  | 'scannedFiles'
  | 'foundTracks'
  | 'loadedTracks'
  | 'exportNotOnDisk'
  | 'exportInexpressible'
  | 'importMissing'
  | 'importUnsupported';

export const countStrings: PluralTable<CountKey> = {
  he: {
    tracks: { one: 'שיר אחד', other: '{count} שירים' },
    tracksFigure: { one: '{count} שיר', other: '{count} שירים' },
    plays: { one: 'שמיעה אחת', other: '{count} שמיעות' },
    rateStars: { one: 'דרג כוכב אחד', other: 'דרג {count} כוכבים' },
    seconds: { one: 'שנייה אחת', other: '{count} שניות' },
    scannedFiles: { one: 'נסרק קובץ אחד', other: 'נסרקו {count} קבצים' },
    foundTracks: { one: 'נמצא שיר אחד', other: 'נמצאו {count} שירים' },
    loadedTracks: { one: 'סורק כונן... נטען שיר אחד', other: 'סורק כונן... נטענו {count} שירים' },
    exportNotOnDisk: {
      one: 'שיר אחד לא נכלל: הוא נגרר לחלון, והנגן אינו יודע היכן הוא שמור בדיסק.',
      other: '{count} שירים לא נכללו: הם נגררו לחלון, והנגן אינו יודע היכן הם שמורים בדיסק.',
    },
    exportInexpressible: {
      one: 'שיר אחד לא נכלל: את נתיב הקובץ שלו אי אפשר לכתוב ברשימת M3U.',
      other: '{count} שירים לא נכללו: את נתיבי הקבצים שלהם אי אפשר לכתוב ברשימת M3U.',
    },
    importMissing: {
      one: 'קובץ אחד מהרשימה לא נמצא ולא נוסף.',
      other: '{count} קבצים מהרשימה לא נמצאו ולא נוספו.',
    },
    importUnsupported: {
      one: 'רשומה אחת ברשימה אינה קובץ או כתובת שהנגן יכול לפתוח, ולא נוספה.',
      other: '{count} רשומות ברשימה אינן קבצים או כתובות שהנגן יכול לפתוח, ולא נוספו.',
    },
  },
  en: {
    tracks: { one: '{count} track', other: '{count} tracks' },
    tracksFigure: { one: '{count} track', other: '{count} tracks' },
    plays: { one: '{count} play', other: '{count} plays' },
    rateStars: { one: 'Rate {count} star', other: 'Rate {count} stars' },
    seconds: { one: '{count} second', other: '{count} seconds' },
    scannedFiles: { one: 'Scanned {count} file', other: 'Scanned {count} files' },
    foundTracks: { one: 'Found {count} track', other: 'Found {count} tracks' },
    loadedTracks: { one: 'Scanning folder... Loaded {count} song', other: 'Scanning folder... Loaded {count} songs' },
    exportNotOnDisk: {
      one: '1 track was left out: it was dropped into the window, and the player does not know where it is on disk.',
      other:
        '{count} tracks were left out: they were dropped into the window, and the player does not know where they are on disk.',
    },
    exportInexpressible: {
      one: '1 track was left out: its file path cannot be written in an M3U playlist.',
      other: '{count} tracks were left out: their file paths cannot be written in an M3U playlist.',
    },
    importMissing: {
      one: '1 file of the playlist was not found and was left out.',
      other: '{count} files of the playlist were not found and were left out.',
    },
    importUnsupported: {
      one: '1 entry of the playlist is not a file or address the player can open, and was left out.',
      other: '{count} entries of the playlist are not files or addresses the player can open, and were left out.',
    },
  },
};

/** The text of a counted key for `count`, in the column of `lang`. */
export const ct = createCountLookup(countStrings);
