// The tag editor's own string table (no fallback to the other language).
import { createLookup, type StringTable } from '../../kit/strings';

export type TagEditorKey =
  | 'pathError'
  | 'writeError'
  | 'unknownError'
  | 'title'
  | 'coverArt'
  | 'changeCover'
  | 'songTitle'
  | 'artistName'
  | 'albumName'
  | 'lyricsLabel'
  | 'lyricsPlaceholder'
  | 'cancel'
  | 'saving'
  | 'saveChanges';

export const tagEditorStrings: StringTable<TagEditorKey> = {
  he: {
    pathError: 'לא ניתן היה לזהות את נתיב הקובץ המלא במחשב.',
    writeError: 'שגיאה בכתיבת התגיות לקובץ.',
    unknownError: 'שגיאה לא ידועה בעדכון הקובץ.',
    title: 'עורך תגיות קובץ',
    coverArt: 'עטיפת אלבום',
    changeCover: 'החלף עטיפה',
    songTitle: 'שם השיר',
    artistName: 'שם האמן',
    albumName: 'שם האלבום',
    lyricsLabel: 'מילות השיר (Unsynced Lyrics)',
    lyricsPlaceholder: 'הקלד כאן את מילות השיר (לא מסונכרן)...',
    cancel: 'ביטול',
    saving: 'שומר קובץ...',
    saveChanges: 'שמור שינויים',
  },
  en: {
    pathError: 'Could not identify the full file path on the computer.',
    writeError: 'Error writing tags to the file.',
    unknownError: 'Unknown error updating the file.',
    title: 'File Tag Editor',
    coverArt: 'Album Cover',
    changeCover: 'Change Cover',
    songTitle: 'Song Title',
    artistName: 'Artist Name',
    albumName: 'Album Name',
    lyricsLabel: 'Lyrics (Unsynced)',
    lyricsPlaceholder: 'Type the song lyrics here (unsynced)...',
    cancel: 'Cancel',
    saving: 'Saving file...',
    saveChanges: 'Save Changes',
  },
};

export const tet = createLookup(tagEditorStrings, 'own-column');
