// Texts that only assistive technology reads: announcements and the names of
// controls whose look says what they are (sliders, the queue drawer).
import { createLookup, type StringTable } from './lookup';

type A11yKey = 'nowPlaying' | 'nowPlayingBy' | 'seek' | 'seekValue' | 'volume' | 'queueDrawer';

export const a11yStrings: StringTable<A11yKey> = {
  he: {
    nowPlaying: 'מתנגן עכשיו: {name}',
    nowPlayingBy: 'מתנגן עכשיו: {name} מאת {artist}',
    seek: 'מיקום בשיר',
    seekValue: '{position} מתוך {duration}',
    volume: 'עוצמת קול',
    queueDrawer: 'תור השמעה',
  },
  en: {
    nowPlaying: 'Now playing: {name}',
    nowPlayingBy: 'Now playing: {name} by {artist}',
    seek: 'Seek',
    seekValue: '{position} of {duration}',
    volume: 'Volume',
    queueDrawer: 'Play queue',
  },
};

export const a11yt = createLookup(a11yStrings, 'own-column');
