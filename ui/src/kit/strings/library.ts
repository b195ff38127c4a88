// The library view's own string table (no fallback to the other language).
import { createLookup, type StringTable } from './lookup';

type LibraryKey =
  | 'selectFolder'
  | 'scanning'
  | 'playAll'
  | 'shuffleAll'
  | 'searchPlaceholder'
  | 'noLibraryTitle'
  | 'noLibrarySub'
  | 'allFilteredTitle'
  | 'allFilteredSub'
  | 'searchResultsTitle'
  | 'noSearchResults'
  | 'playFolder'
  | 'addToQueue'
  | 'showInFolder'
  | 'library'
  | 'offline'
  | 'offlineTitle';

export const libraryStrings: StringTable<LibraryKey> = {
  he: {
    selectFolder: 'בחר תיקייה',
    offline: 'לא מחובר',
    offlineTitle: 'תיקיית הספרייה אינה זמינה כעת. מוצגת הספרייה כפי שהייתה בפעם האחרונה; היא תתעדכן כשהתיקייה תחזור.',
    scanning: 'נסרק... ({count})',
    playAll: 'נגן הכל',
    shuffleAll: 'ערבב הכל',
    searchPlaceholder: 'חיפוש מהיר בספריה...',
    noLibraryTitle: 'טרם נטענה תיקיית מקור',
    noLibrarySub: 'לחץ על "בחר תיקייה" כדי לטעון ולנהל את השירים מהמחשב שלך.',
    allFilteredTitle: 'כל השירים סוננו',
    allFilteredSub: 'כל השירים בתיקייה קצרים מהסף שנקבע ({threshold} שניות). כבה את הסינון או הנמך אותו כדי להציגם.',
    searchResultsTitle: 'תוצאות חיפוש עבור "{query}" ({count})',
    noSearchResults: 'לא נמצאו שירים תואמים לחיפוש',
    playFolder: 'נגן תיקייה',
    addToQueue: 'הוסף לתור',
    showInFolder: 'הצג בתיקייה',
    library: 'ספריית תיקיות',
  },
  en: {
    selectFolder: 'Select Folder',
    offline: 'Offline',
    offlineTitle:
      'The library folder cannot be reached now. The library is shown as it was last time; it is brought up to date when the folder is back.',
    scanning: 'Scanning... ({count})',
    playAll: 'Play All',
    shuffleAll: 'Shuffle All',
    searchPlaceholder: 'Quick search in library...',
    noLibraryTitle: 'No library loaded yet',
    noLibrarySub: 'Click "Select Folder" to load and manage songs from your computer.',
    allFilteredTitle: 'All tracks filtered',
    allFilteredSub:
      'All songs in this folder are shorter than the threshold ({threshold}s). Disable or lower the filter to show them.',
    searchResultsTitle: 'Search results for "{query}" ({count})',
    noSearchResults: 'No matching tracks found',
    playFolder: 'Play Folder',
    addToQueue: 'Add to Queue',
    showInFolder: 'Show in Folder',
    library: 'Folder Library',
  },
};

export const lt = createLookup(libraryStrings, 'own-column');
