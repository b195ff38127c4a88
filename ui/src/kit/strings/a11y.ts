// Texts that only assistive technology reads: announcements and the names of
// controls whose look says what they are (sliders, the queue drawer).
import { createLookup, type StringTable } from './lookup';

export type A11yKey =
  | 'nowPlaying'
  | 'nowPlayingBy'
  | 'seek'
  | 'seekValue'
  | 'volume'
  | 'queueDrawer'
  // The settings sliders, named by what they set (the label beside each carries the value).
  | 'crossfadeSlider'
  | 'thresholdSlider'
  | 'speedSlider'
  | 'loudnessPreampSlider'
  | 'loudnessUntaggedPreampSlider'
  | 'pitchSlider';

export const a11yStrings: StringTable<A11yKey> = {
  he: {
    nowPlaying: 'מתנגן עכשיו: {name}',
    nowPlayingBy: 'מתנגן עכשיו: {name} מאת {artist}',
    seek: 'מיקום בשיר',
    seekValue: '{position} מתוך {duration}',
    volume: 'עוצמת קול',
    queueDrawer: 'תור השמעה',
    crossfadeSlider: 'משך המעבר בשניות',
    thresholdSlider: 'סף השירים הקצרים בשניות',
    speedSlider: 'מהירות הניגון',
    loudnessPreampSlider: 'הגברה לשירים עם תגי עוצמה, בדציבלים',
    loudnessUntaggedPreampSlider: 'הגברה לשירים בלי תגי עוצמה, בדציבלים',
    pitchSlider: 'גובה הצליל בחצאי טונים',
  },
  en: {
    nowPlaying: 'Now playing: {name}',
    nowPlayingBy: 'Now playing: {name} by {artist}',
    seek: 'Seek',
    seekValue: '{position} of {duration}',
    volume: 'Volume',
    queueDrawer: 'Play queue',
    crossfadeSlider: 'Crossfade length in seconds',
    thresholdSlider: 'Short-track threshold in seconds',
    speedSlider: 'Playback speed',
    loudnessPreampSlider: 'Preamp for tracks with loudness tags, in dB',
    loudnessUntaggedPreampSlider: 'Preamp for tracks without loudness tags, in dB',
    pitchSlider: 'Pitch in semitones',
  },
};

export const a11yt = createLookup(a11yStrings, 'own-column');
