// What the page says for each kind of failure the host names by a code
// (src/commands/result.h): the host's failures are said in the interface's
// language; a failure without a known code is shown in the host's own text.
import { errorCodeOf } from '../../host/errorCodes';
import { createLookup, type Lang, type StringTable } from './lookup';

export type HostErrorCode =
  | 'not-found'
  | 'permission-denied'
  | 'no-space'
  | 'read-only'
  | 'is-directory'
  | 'not-regular-file'
  | 'not-audio-file'
  | 'invalid-text'
  | 'too-large'
  | 'name-too-long'
  | 'invalid-path'
  | 'in-use'
  | 'device-error'
  | 'write-failed'
  | 'scan-failed'
  | 'not-granted';

export const hostErrorStrings: StringTable<HostErrorCode> = {
  he: {
    'not-found': 'הקובץ או התיקייה לא נמצאו.',
    'permission-denied': 'אין הרשאה לגשת לקובץ.',
    'no-space': 'אין מספיק מקום פנוי בדיסק.',
    'read-only': 'הדיסק או התיקייה מוגנים מפני כתיבה.',
    'is-directory': 'זו תיקייה ולא קובץ.',
    'not-regular-file': 'זה אינו קובץ רגיל.',
    'not-audio-file': 'זה אינו קובץ שמע, והתגיות לא נכתבו בו.',
    'invalid-text': 'תוכן הקובץ אינו טקסט בקידוד UTF-8.',
    'too-large': 'הקובץ גדול מדי.',
    'name-too-long': 'שם הקובץ ארוך מדי.',
    'invalid-path': 'נתיב הקובץ אינו תקין.',
    'in-use': 'הקובץ נמצא בשימוש של תוכנה אחרת.',
    'device-error': 'שגיאת קלט/פלט בדיסק.',
    'write-failed': 'הכתיבה לקובץ נכשלה.',
    'scan-failed': 'סריקת התיקייה נכשלה.',
    'not-granted': 'הקובץ או התיקייה לא נבחרו בנגן, ולכן אין גישה אליהם. יש לבחור אותם שוב.',
  },
  en: {
    'not-found': 'The file or folder was not found.',
    'permission-denied': 'Permission to access the file was denied.',
    'no-space': 'There is not enough free space on the disk.',
    'read-only': 'The disk or folder is write-protected.',
    'is-directory': 'This is a folder, not a file.',
    'not-regular-file': 'This is not a regular file.',
    'not-audio-file': 'This is not an audio file; its tags were not written.',
    'invalid-text': 'The file is not UTF-8 text.',
    'too-large': 'The file is too large.',
    'name-too-long': 'The file name is too long.',
    'invalid-path': 'The file path is not valid.',
    'in-use': 'The file is in use by another program.',
    'device-error': 'An input/output error occurred on the disk.',
    'write-failed': 'Writing to the file failed.',
    'scan-failed': 'The folder could not be scanned.',
    'not-granted': 'This file or folder was not chosen in the player, so it cannot be opened. Please choose it again.',
  },
};

export const het = createLookup(hostErrorStrings, 'own-column');

/** Whether `code` is one the page says in its own words. */
export function isHostErrorCode(code: string): code is HostErrorCode {
  return Object.prototype.hasOwnProperty.call(hostErrorStrings.en, code);
}

/** The host's text of a failure (or an error's message), or null when it has none. */
function textOf(error: unknown): string | null {
  if (typeof error === 'string') return error !== '' ? error : null;
  if (error instanceof Error) return error.message !== '' ? error.message : null;
  return null;
}

/** Whether the host named the kind of this failure by a code the page knows. */
export function isKnownHostError(error: unknown): boolean {
  const code = errorCodeOf(error);
  return code !== null && isHostErrorCode(code);
}

/** What the user is told of a host failure in `lang`; null for an error with neither a known code nor a text. */
export function hostErrorText(lang: Lang, error: unknown): string | null {
  const code = errorCodeOf(error);
  if (code !== null && isHostErrorCode(code)) return het(lang, code);
  return textOf(error);
}
