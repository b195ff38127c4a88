// Names of the sorting tags (album artist, track and disc, year, genres,
// composer) wherever a view shows them, and the setting that orders
// a folder's tracks by them.
import { createLookup, type StringTable } from './lookup';

export type TrackTagsKey =
  | 'tagDetails'
  | 'albumArtist'
  | 'artists'
  | 'trackPosition'
  | 'discPosition'
  | 'year'
  | 'genre'
  | 'composer'
  | 'folderOrderTitle'
  | 'folderOrderLabel'
  | 'folderOrderByName'
  | 'folderOrderByTrack';

export const trackTagsStrings: StringTable<TrackTagsKey> = {
  he: {
    tagDetails: 'פרטי השיר',
    albumArtist: 'אמן האלבום',
    artists: 'אמנים',
    trackPosition: 'רצועה',
    discPosition: 'דיסק',
    year: 'שנה',
    genre: 'סגנון',
    composer: 'מלחין',
    folderOrderTitle: 'סדר השירים בתיקייה',
    folderOrderLabel: 'סדר השירים בתוך כל תיקייה בספרייה',
    folderOrderByName: 'לפי שם הקובץ',
    folderOrderByTrack: 'לפי מספר דיסק ורצועה',
  },
  en: {
    tagDetails: 'Track details',
    albumArtist: 'Album artist',
    artists: 'Artists',
    trackPosition: 'Track',
    discPosition: 'Disc',
    year: 'Year',
    genre: 'Genre',
    composer: 'Composer',
    folderOrderTitle: 'Order Within Folders',
    folderOrderLabel: 'Order of the tracks within each library folder',
    folderOrderByName: 'By file name',
    folderOrderByTrack: 'By disc and track number',
  },
};

export const ttt = createLookup(trackTagsStrings, 'own-column');
