// The queue panel's own string table (no fallback to the other language).
// `{id}` is a number; the counted texts are in counts.ts.
import { createLookup, type StringTable } from './lookup';

type QueuePanelKey =
  | 'closeQueue'
  | 'pinQueue'
  | 'unpinQueue'
  | 'queueTitle'
  | 'queueLabel'
  | 'selectQueue'
  | 'showLess'
  | 'showAll'
  | 'shuffle'
  | 'clear'
  | 'emptyTitle'
  | 'emptySub'
  | 'noTracks'
  | 'moveUp'
  | 'moveDown'
  | 'remove'
  | 'rename'
  | 'renameField'
  | 'renameSave'
  | 'renameCancel'
  | 'import'
  | 'importTitle'
  | 'export'
  | 'exportTitle'
  | 'duplicate'
  | 'duplicateTitle'
  | 'duplicateHeading'
  | 'searchPlaceholder'
  | 'clearSearch'
  | 'moveToQueue'
  | 'moveHeading'
  | 'closeChooser'
  | 'entries'
  | 'unavailable'
  | 'unavailableTitle'
  | 'removeUnavailable'
  | 'removeUnavailableTitle';

export const queuePanelStrings: StringTable<QueuePanelKey> = {
  he: {
    closeQueue: 'סגור תור',
    pinQueue: 'הצמד תור',
    unpinQueue: 'בטל הצמדה',
    queueTitle: 'תור השמעה',
    queueLabel: 'תור {id}',
    selectQueue: 'בחר תור השמעה',
    showLess: 'הצג פחות',
    showAll: 'הצג את כל 20 התורים',
    shuffle: 'ערבב',
    clear: 'נקה',
    emptyTitle: 'תור זה ריק',
    emptySub: 'גרור קבצים לכאן או הוסף שירים מדפדפן התיקיות כדי למלא את התור.',
    noTracks: 'אין שירים התואמים לסינון בתור',
    moveUp: 'העבר למעלה',
    moveDown: 'העבר למטה',
    remove: 'הסר מהתור',
    rename: 'שנה שם',
    renameField: 'שם התור',
    renameSave: 'שמור שם',
    renameCancel: 'בטל שינוי שם',
    import: 'ייבוא',
    importTitle: 'ייבוא רשימת השמעה (JSON או M3U)',
    export: 'ייצוא',
    exportTitle: 'ייצוא רשימת השמעה (JSON או M3U)',
    duplicate: 'שכפל',
    duplicateTitle: 'שכפל תור זה לתור אחר',
    duplicateHeading: 'בחר תור יעד לשכפול:',
    searchPlaceholder: 'חיפוש בתור ההשמעה...',
    clearSearch: 'נקה חיפוש',
    moveToQueue: 'העבר לתור אחר',
    moveHeading: 'העבר שיר לתור:',
    closeChooser: 'סגור',
    entries: 'שירי התור',
    unavailable: 'לא זמין',
    unavailableTitle: 'הקובץ של שיר זה לא נמצא',
    removeUnavailable: 'הסר {count} לא זמינים',
    removeUnavailableTitle: 'הסרת השירים שהקובץ שלהם לא נמצא מהתור ({count})',
  },
  en: {
    closeQueue: 'Close Queue',
    pinQueue: 'Pin Queue',
    unpinQueue: 'Unpin Queue',
    queueTitle: 'Playback Queue',
    queueLabel: 'Queue {id}',
    selectQueue: 'Select Playback Queue',
    showLess: 'Show Less',
    showAll: 'Show all 20 queues',
    shuffle: 'Shuffle',
    clear: 'Clear',
    emptyTitle: 'This queue is empty',
    emptySub: 'Drag files here or add songs from the folder browser to fill the queue.',
    noTracks: 'No matching songs in queue',
    moveUp: 'Move Up',
    moveDown: 'Move Down',
    remove: 'Remove from Queue',
    rename: 'Rename',
    renameField: 'Queue name',
    renameSave: 'Save name',
    renameCancel: 'Cancel rename',
    import: 'Import',
    importTitle: 'Import Playlist (JSON or M3U)',
    export: 'Export',
    exportTitle: 'Export Playlist (JSON or M3U)',
    duplicate: 'Duplicate',
    duplicateTitle: 'Duplicate this queue to another',
    duplicateHeading: 'Select target queue to duplicate:',
    searchPlaceholder: 'Search in queue...',
    clearSearch: 'Clear search',
    moveToQueue: 'Move to another queue',
    moveHeading: 'Move track to queue:',
    closeChooser: 'Close',
    entries: 'Queue entries',
    unavailable: 'Unavailable',
    unavailableTitle: "This entry's file cannot be found",
    removeUnavailable: 'Remove {count} unavailable',
    removeUnavailableTitle: 'Remove the entries whose files cannot be found from the queue ({count})',
  },
};

export const qpt = createLookup(queuePanelStrings, 'own-column');
