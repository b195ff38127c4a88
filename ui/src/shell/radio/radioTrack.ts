// What a station becomes when it plays, and how the view names it in each
// language. Plain functions, no React.
import type { Track } from '../../domain/track';
import type { Lang } from '../../kit/strings';
import type { Station } from './stations';
import { englishStation, rt } from './radioStrings';

/** The artist of every station's track, in both languages. */
export const LIVE_ARTIST = 'שידור חי';

/**
 * The track a playing station makes current: its address as id and path (so
 * the rest of the page knows it as a live stream), its Hebrew name in both
 * languages, its frequency as the album, and no end.
 */
export function radioTrack(station: Station): Track {
  return {
    id: station.url,
    name: station.name,
    artist: LIVE_ARTIST,
    album: station.frequency,
    duration: Infinity,
    size: 0,
    path: station.url,
  };
}

/** Whether this station is the one playing now. */
export function isStationPlaying(station: Station, currentTrack: Track | null, isPlaying: boolean): boolean {
  return isPlaying && currentTrack !== null && currentTrack.id === station.url;
}

export interface StationLabels {
  name: string;
  frequency: string;
  description: string;
  /** The description's tooltip: the whole Hebrew text, which the card cuts; none in English. */
  descriptionTitle?: string;
}

/**
 * The card's texts: Hebrew from the station list; English names and
 * descriptions from the view's table, and for a frequency that names no FM
 * band the words "Web Radio".
 */
export function stationLabels(station: Station, lang: Lang): StationLabels {
  if (lang === 'he') {
    return {
      name: station.name,
      frequency: station.frequency,
      description: station.description,
      descriptionTitle: station.description,
    };
  }
  const english = englishStation(station.id);
  return {
    name: english.name || station.name,
    frequency: station.frequency.includes('FM') ? station.frequency : rt(lang, 'webRadio'),
    description: english.description || station.description,
  };
}
