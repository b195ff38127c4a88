// The root's string table. Keys are typed: a key missing from either column is
// a compile error here, and looking up an unknown key is one at the call site.
import { createLookup, type StringTable } from './lookup';

type MainKey =
  // Navigation and shell
  | 'nowPlaying'
  | 'library'
  | 'radio'
  | 'settings'
  | 'tunovaDesktop'
  | 'localMusicPlayer'
  | 'loadLibraryWarning'
  | 'playingText'
  | 'pausedText'
  | 'scanningMusic'
  | 'scanningWait'
  | 'dragAndDropTitle'
  | 'dragAndDropSub'
  | 'nowPlayingOnboardingSub'
  | 'selectFolder'
  // Now-playing view
  | 'editTags'
  | 'showInFolder'
  | 'audioSpectrum'
  | 'speedLabel'
  | 'speedReset'
  // Library and playlists
  | 'playAll'
  | 'shuffleAll'
  | 'radioHeader'
  // Settings view
  | 'settingsTitle'
  | 'themeSection'
  | 'themeDark'
  | 'themeLight'
  | 'themeSystem'
  | 'languageSection'
  | 'pitchSpeedSection'
  | 'pitchLabel'
  | 'pitchReset'
  | 'crossfadeTitle'
  | 'crossfadeDurationText'
  | 'crossfadeOff'
  | 'filterShortTracks'
  | 'resumeTitle'
  | 'resumeLabel'
  | 'resumeHint'
  | 'sleepTimerTitle'
  | 'sleepTimerStatus'
  | 'sleepTimerOffIn'
  | 'sleepTimerEndSong'
  | 'sleepTimerInactive'
  | 'sleepTimer15m'
  | 'sleepTimer30m'
  | 'sleepTimer60m'
  | 'sleepTimerEndSongBtn'
  | 'sleepTimerEndSongBtnActive'
  | 'sleepTimerCancelBtn'
  | 'creditsSection'
  | 'creditsCreatedBy'
  | 'systemInfoTitle'
  | 'systemInfoText1'
  | 'systemInfoText2'
  | 'systemInfoText3'
  // The page's records
  | 'recordsRefused';

export type { MainKey };

/** Where the credit lines send the reader. */
export const AUTHOR_NAME = 'the Tunova Desktop contributors';
export const AUTHOR_NAME_HE = 'תורמי Tunova Desktop';
export const AUTHOR_HOME_URL = 'https://tunova.app';

export const mainTable: StringTable<MainKey> = {
  he: {
    nowPlaying: 'מתנגן עכשיו',
    library: 'ספריית תיקיות',
    radio: 'רדיו שידור חי',
    settings: 'הגדרות',
    tunovaDesktop: 'Tunova Desktop',
    localMusicPlayer: 'נגן מוזיקה מקומי',
    loadLibraryWarning: 'טרם נטענה ספרייה',
    playingText: 'מנגן',
    pausedText: 'מושהה',
    scanningMusic: 'סורק קבצי מוזיקה...',
    scanningWait: 'אנא המתן, האפליקציה סורקת את התיקייה שנבחרה ומארגנת את השירים שלך.',
    dragAndDropTitle: 'שחרר קבצים או תיקיות כאן',
    dragAndDropSub: 'השירים יתווספו אוטומטית לתור ההשמעה הנוכחי',
    nowPlayingOnboardingSub: 'גרור קבצי מוזיקה לכאן, או בחר תיקייה מהמחשב שלך.',
    selectFolder: 'בחר תיקייה',
    editTags: 'ערוך תגיות',
    showInFolder: 'הצג בתיקייה',
    audioSpectrum: 'ספקטרום תדרים · Web Audio API',
    speedLabel: 'מהירות השמעה: {value}x',
    speedReset: 'איפוס ל-1.0',
    playAll: 'נגן הכל',
    shuffleAll: 'ערבב הכל',
    radioHeader: 'תחנות רדיו יהודיות / חרדיות בשידור חי',
    settingsTitle: 'הגדרות שמע וממשק',
    themeSection: 'מראה האפליקציה (Theme)',
    themeDark: 'כהה premium',
    themeLight: 'בהיר premium',
    themeSystem: 'מערכת',
    languageSection: 'שפת הממשק (Language)',
    pitchSpeedSection: 'גובה צליל וקצב השמעה (Pitch/Speed)',
    pitchLabel: 'גובה צליל (טרנספוזיציה): {value} חצי טון',
    pitchReset: 'איפוס ל-0',
    crossfadeTitle: 'עמעום קרוספייד וסינון',
    crossfadeDurationText: 'עמעום צולב (Crossfade):',
    crossfadeOff: 'כבוי',
    filterShortTracks: 'סנן קבצים קצרים',
    resumeTitle: 'בהפעלה הבאה',
    resumeLabel: 'להמשיך מאיפה שהפסקתי',
    resumeHint:
      'עוצמת השמע, הקצב, גובה הצליל, העמעום, האקולייזר, סינון הקבצים הקצרים, הערבוב והחזרה נשמרים, והשיר הנוכחי חוזר מושהה במקום שבו עצר.',
    sleepTimerTitle: 'טיימר שינה (Sleep Timer)',
    sleepTimerStatus: 'סטטוס טיימר:',
    sleepTimerOffIn: 'כבוי בעוד {time}',
    sleepTimerEndSong: 'יכבה בסוף השיר הנוכחי',
    sleepTimerInactive: 'לא פעיל',
    sleepTimer15m: '15 דקות',
    sleepTimer30m: '30 דקות',
    sleepTimer60m: '60 דקות',
    sleepTimerEndSongBtn: 'כבה בסוף השיר הנוכחי',
    sleepTimerEndSongBtnActive: '✓ מופעל: בסוף השיר',
    sleepTimerCancelBtn: 'בטל טיימר',
    creditsSection: 'קרדיטים ואודות',
    creditsCreatedBy: `תודה ל${AUTHOR_NAME_HE} שבנו את הנגן הזה. מוזמנים לבקר באתר הבית שלנו:`,
    systemInfoTitle: 'מידע על המוצר',
    systemInfoText1: 'Tunova Desktop v1.0.0 Redesigned',
    systemInfoText2: 'נבנה עם React, TypeScript, Tailwind CSS ו-Web Audio API על גבי Qt WebEngine.',
    systemInfoText3: 'האפליקציה פועלת באופן מקומי לחלוטין ואינה אוספת מידע או דורשת חיבור אינטרנט.',
    recordsRefused:
      'לא ניתן לשמור את השינויים שלך ({reason}). הם שמורים בזיכרון בינתיים, והנגן ינסה לשמור אותם שוב בכל כמה שניות.',
  },
  en: {
    nowPlaying: 'Now Playing',
    library: 'Folder Library',
    radio: 'Live Radio',
    settings: 'Settings',
    tunovaDesktop: 'Tunova Desktop',
    localMusicPlayer: 'Local Music Player',
    loadLibraryWarning: 'No library loaded yet',
    playingText: 'Playing',
    pausedText: 'Paused',
    scanningMusic: 'Scanning music files...',
    scanningWait: 'Please wait, the application is scanning the selected folder and organizing your songs.',
    dragAndDropTitle: 'Drop files or folders here',
    dragAndDropSub: 'Songs will be automatically added to the active queue',
    nowPlayingOnboardingSub: 'Drag music files here, or select a folder from your computer.',
    selectFolder: 'Select Folder',
    editTags: 'Edit Tags',
    showInFolder: 'Show in folder',
    audioSpectrum: 'Frequency Spectrum · Web Audio API',
    speedLabel: 'Playback Speed: {value}x',
    speedReset: 'Reset to 1.0',
    playAll: 'Play All',
    shuffleAll: 'Shuffle All',
    radioHeader: 'Jewish & Haredi Music Radio Stations',
    settingsTitle: 'Audio & Interface Settings',
    themeSection: 'Appearance & Interface Theme',
    themeDark: 'Premium Dark',
    themeLight: 'Premium Light',
    themeSystem: 'System (Auto)',
    languageSection: 'Interface Language',
    pitchSpeedSection: 'Playback Pitch & Speed',
    pitchLabel: 'Pitch Shift: {value} semitones',
    pitchReset: 'Reset to 0',
    crossfadeTitle: 'Crossfade & Filters',
    crossfadeDurationText: 'Crossfade Duration:',
    crossfadeOff: 'Off',
    filterShortTracks: 'Filter short tracks',
    resumeTitle: 'Next Start',
    resumeLabel: 'Continue where I left off',
    resumeHint:
      'Volume, speed, pitch, crossfade, the equalizer, the short-track filter, shuffle and repeat are kept, and the current track comes back paused where it stopped.',
    sleepTimerTitle: 'Sleep Timer',
    sleepTimerStatus: 'Timer Status:',
    sleepTimerOffIn: 'Off in {time}',
    sleepTimerEndSong: 'Will stop at the end of the current song',
    sleepTimerInactive: 'Inactive',
    sleepTimer15m: '15 Minutes',
    sleepTimer30m: '30 Minutes',
    sleepTimer60m: '60 Minutes',
    sleepTimerEndSongBtn: 'Stop at the end of current track',
    sleepTimerEndSongBtnActive: '✓ Active: End of track',
    sleepTimerCancelBtn: 'Cancel Timer',
    creditsSection: 'Credits & About',
    creditsCreatedBy: `Thanks to ${AUTHOR_NAME}, who built this player. Visit our home page:`,
    systemInfoTitle: 'Product Information',
    systemInfoText1: 'Tunova Desktop v1.0.0 Redesigned',
    systemInfoText2: 'Built with React, TypeScript, Tailwind CSS and the Web Audio API on Qt WebEngine.',
    systemInfoText3: 'The app works completely locally and does not collect any data or require internet.',
    recordsRefused:
      'Your changes could not be saved. The player keeps them meanwhile and tries again every few seconds. Reason: {reason}',
  },
};

/** Looks up a text of the root's table for `lang`, with the Hebrew fallback. */
export const t = createLookup(mainTable, 'hebrew-fallback');
