// The player bar's own string table (no fallback to the other language).
import { createLookup, type StringTable } from './lookup';

type PlayerBarKey =
  | 'repeatOff'
  | 'repeatOne'
  | 'repeatAll'
  | 'repeatFolder'
  | 'notPlaying'
  | 'shuffleTitle'
  | 'prevTitle'
  | 'nextTitle'
  | 'playTitle'
  | 'pauseTitle'
  | 'liveStream'
  | 'queueTitle'
  | 'unmute'
  | 'mute'
  | 'volumeLabel';

export const playerBarStrings: StringTable<PlayerBarKey> = {
  he: {
    repeatOff: 'חזרה: כבוי',
    repeatOne: 'חזרה: שיר אחד',
    repeatAll: 'חזרה: הכל',
    repeatFolder: 'חזרה: תיקייה',
    notPlaying: 'לא מנוגן שיר',
    shuffleTitle: 'ערבב שירים',
    prevTitle: 'השיר הקודם (חץ שמאלה)',
    nextTitle: 'השיר הבא (חץ ימינה)',
    playTitle: 'נגן (Space)',
    pauseTitle: 'השהה (Space)',
    liveStream: 'שידור חי',
    queueTitle: 'תור השמעה',
    unmute: 'בטל השתקה',
    mute: 'השתק',
    volumeLabel: 'עוצמת קול: {val}%',
  },
  en: {
    repeatOff: 'Repeat: Off',
    repeatOne: 'Repeat: One Song',
    repeatAll: 'Repeat: All Songs',
    repeatFolder: 'Repeat: Folder',
    notPlaying: 'No track playing',
    shuffleTitle: 'Shuffle Songs',
    prevTitle: 'Previous Track (Arrow Left)',
    nextTitle: 'Next Track (Arrow Right)',
    playTitle: 'Play (Space)',
    pauseTitle: 'Pause (Space)',
    liveStream: 'Live Stream',
    queueTitle: 'Playback Queue',
    unmute: 'Unmute',
    mute: 'Mute',
    volumeLabel: 'Volume: {val}%',
  },
};

export const pbt = createLookup(playerBarStrings, 'own-column');
