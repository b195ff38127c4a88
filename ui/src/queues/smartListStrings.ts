// The smart playlists' own string table: the four titles and the list view's texts.
import { createLookup, type StringTable } from '../kit/strings';
import type { SmartListKind } from './smartLists';

type SmartListKey = SmartListKind | 'backToFolders' | 'emptyTitle' | 'emptyHint';

export const smartListStrings: StringTable<SmartListKey> = {
  he: {
    recent: 'הושמעו לאחרונה',
    most: 'הכי מושמעים',
    top: 'בדירוג גבוה',
    never: 'לא הושמעו מעולם',
    backToFolders: '← חזרה לתיקיות',
    emptyTitle: 'אין שירים ברשימה זו עדיין',
    emptyHint: 'נגן שירים מקומיים או דרג אותם כדי למלא רשימה זו.',
  },
  en: {
    recent: 'Recently Played',
    most: 'Most Played',
    top: 'Top Rated',
    never: 'Never Played',
    backToFolders: '← Back to Folders',
    emptyTitle: 'No songs in this list yet',
    emptyHint: 'Play local songs or rate them to populate this list.',
  },
};

export const smartListText = createLookup(smartListStrings, 'own-column');
