// What a playlist import tells the user beyond "imported": entries whose file
// cannot be found, entries that could not be read and why, and a file that is
// no playlist at all; and how far a long import is. `{count}`, `{entry}`,
// `{done}` and `{total}` are numbers; `{field}` is a field name of the file,
// left as it is written there.
import { createLookup, type StringTable } from './lookup';

export type PlaylistImportKey =
  | 'unavailableOne'
  | 'unavailableMany'
  | 'skippedOne'
  | 'skippedMany'
  | 'moreFaults'
  | 'refusedBecause'
  | 'faultNotJson'
  | 'faultNoTrackList'
  | 'faultNotObject'
  | 'faultNotText'
  | 'faultNotAmount'
  | 'faultName'
  | 'progressReading'
  | 'progressChecking'
  | 'progressTags';

export const playlistImportStrings: StringTable<PlaylistImportKey> = {
  he: {
    unavailableOne:
      'לשיר אחד ברשימה אין קובץ זמין (הקובץ חסר או שלא צוין נתיב). הוא מסומן בתור כלא זמין, ואפשר להסיר אותו משם.',
    unavailableMany:
      'ל-{count} שירים ברשימה אין קובץ זמין (הקובץ חסר או שלא צוין נתיב). הם מסומנים בתור כלא זמינים, ואפשר להסיר אותם משם.',
    skippedOne: 'פריט אחד ברשימה לא נקרא ולא נוסף:',
    skippedMany: '{count} פריטים ברשימה לא נקראו ולא נוספו:',
    moreFaults: 'ועוד {count}.',
    refusedBecause: 'הסיבה: {reason}',
    faultNotJson: 'הקובץ אינו טקסט JSON',
    faultNoTrackList: 'בקובץ אין רשימת "tracks"',
    faultNotObject: 'פריט {entry}: אינו אובייקט',
    faultNotText: 'פריט {entry}: השדה "{field}" אינו טקסט',
    faultNotAmount: 'פריט {entry}: השדה "{field}" אינו מספר אי-שלילי',
    faultName: 'השדה "name" של הרשימה אינו טקסט, ולכן שם התור לא שונה',
    progressReading: 'קורא את רשימת ההשמעה...',
    progressChecking: 'בודק את הקבצים: {done} מתוך {total}',
    progressTags: 'קורא את התגיות: {done} מתוך {total}',
  },
  en: {
    unavailableOne:
      '1 entry of the playlist has no file that can be found (the file is missing or no path is given). It is marked unavailable in the queue, where you can remove it.',
    unavailableMany:
      '{count} entries of the playlist have no file that can be found (the file is missing or no path is given). They are marked unavailable in the queue, where you can remove them.',
    skippedOne: '1 entry of the playlist could not be read and was left out:',
    skippedMany: '{count} entries of the playlist could not be read and were left out:',
    moreFaults: 'and {count} more.',
    refusedBecause: 'Reason: {reason}',
    faultNotJson: 'the file is not JSON text',
    faultNoTrackList: 'the file has no "tracks" list',
    faultNotObject: 'entry {entry}: not an object',
    faultNotText: 'entry {entry}: "{field}" is not text',
    faultNotAmount: 'entry {entry}: "{field}" is not a number of 0 or more',
    faultName: 'the playlist\'s "name" is not text, so the queue keeps its name',
    progressReading: 'Reading the playlist...',
    progressChecking: 'Checking the files: {done} of {total}',
    progressTags: 'Reading the tags: {done} of {total}',
  },
};

export const pit = createLookup(playlistImportStrings, 'own-column');
