// Names of the sorting tags (album artist, track and disc, year, genres,
// composer) wherever a view shows or edits them, and the setting that orders
// a folder's tracks by them. `{value}` is a number, or "3/12".
import { createLookup, type StringTable } from './lookup';

export type TrackTagsKey =
  | 'tagDetails'
  | 'albumArtist'
  | 'artists'
  | 'trackNumber'
  | 'trackTotal'
  | 'discNumber'
  | 'discTotal'
  | 'year'
  | 'genre'
  | 'composer'
  | 'trackPosition'
  | 'discPosition'
  | 'folderOrderTitle'
  | 'folderOrderLabel'
  | 'folderOrderByName'
  | 'folderOrderByTrack';

export const trackTagsStrings: StringTable<TrackTagsKey> = {
  he: {
    tagDetails: 'פרטי השיר',
    albumArtist: 'אמן האלבום',
    artists: 'אמנים',
    trackNumber: 'מספר רצועה',
    trackTotal: 'מתוך',
    discNumber: 'מספר דיסק',
    discTotal: 'מתוך דיסקים',
    year: 'שנה',
    genre: 'סגנון',
    composer: 'מלחין',
    trackPosition: 'רצועה {value}',
    discPosition: 'דיסק {value}',
    folderOrderTitle: 'סדר השירים בתיקייה',
    folderOrderLabel: 'סדר השירים בתוך כל תיקייה בספרייה',
    folderOrderByName: 'לפי שם הקובץ',
    folderOrderByTrack: 'לפי מספר דיסק ורצועה',
  },
  en: {
    tagDetails: 'Track details',
    albumArtist: 'Album artist',
    artists: 'Artists',
    trackNumber: 'Track number',
    trackTotal: 'of',
    discNumber: 'Disc number',
    discTotal: 'of discs',
    year: 'Year',
    genre: 'Genre',
    composer: 'Composer',
    trackPosition: 'Track {value}',
    discPosition: 'Disc {value}',
    folderOrderTitle: 'Order Within Folders',
    folderOrderLabel: 'Order of the tracks within each library folder',
    folderOrderByName: 'By file name',
    folderOrderByTrack: 'By disc and track number',
  },
};

export const ttt = createLookup(trackTagsStrings, 'own-column');
