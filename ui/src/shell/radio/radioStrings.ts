// The radio view's own texts: the stations' English names and descriptions
// (the Hebrew ones live with the stations), and the card's states.
import { createLookup, type StringTable } from '../../kit/strings';

type RadioKey = 'webRadio' | 'play' | 'stop' | 'connecting' | 'unreachable' | 'interrupted' | 'stations';

export const radioStrings: StringTable<RadioKey> = {
  he: {
    webRadio: 'רדיו אינטרנט',
    play: 'נגן את {name}',
    stop: 'עצור את {name}',
    connecting: 'מתחבר…',
    unreachable: 'לא ניתן להתחבר לתחנה',
    interrupted: 'השידור נקטע',
    stations: 'תחנות רדיו',
  },
  en: {
    webRadio: 'Web Radio',
    play: 'Play {name}',
    stop: 'Stop {name}',
    connecting: 'Connecting…',
    unreachable: 'Could not connect to the station',
    interrupted: 'The broadcast was interrupted',
    stations: 'Radio stations',
  },
};

export const rt = createLookup(radioStrings, 'own-column');

/** English display names and descriptions, by station id. */
const ENGLISH: Readonly<Record<string, { name: string; description: string }>> = {
  kcm: { name: 'Kol Chai Music', description: 'Jewish & Hasidic music 24/6' },
  'kol-chai': { name: 'Radio Kol Chai', description: 'Leading Haredi talk & music station' },
  'kol-play': { name: 'Radio Kol Play', description: 'High-quality Jewish music and programs' },
  'kol-barama': { name: 'Radio Kol Barama', description: 'Haredi talk, Torah lessons, and music' },
  'geula-fm': {
    name: 'Geula FM',
    description: 'Hasidic music, new releases and classics (may be blocked by your filter)',
  },
  moreshet: { name: 'Kan Moreshet', description: 'Jewish heritage, culture and music (may be blocked by your filter)' },
  'jewish-music-stream': { name: 'JewishMusic Stream', description: 'Jewish music broadcast worldwide' },
};

/** A station's English name and description (empty for a station the table lacks). */
export function englishStation(id: string): { name: string; description: string } {
  return Object.prototype.hasOwnProperty.call(ENGLISH, id) ? ENGLISH[id] : { name: '', description: '' };
}
