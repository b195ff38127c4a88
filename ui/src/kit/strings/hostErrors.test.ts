import { afterEach, describe, expect, it } from 'vitest';
import { forgetErrorCodes, noteErrorCode } from '../../host/errorCodes';
import { hostErrorText } from './hostErrors';

afterEach(() => forgetErrorCodes());

describe('the host’s failures in the interface’s language', () => {
  it.each([
    ['he', 'No space left on device (os error 28)', 'no-space', 'אין מספיק מקום פנוי בדיסק.'],
    ['en', 'No space left on device (os error 28)', 'no-space', 'There is not enough free space on the disk.'],
    // The system's own language does not matter: the code says the kind.
    ['he', 'Keine Berechtigung (os error 13)', 'permission-denied', 'אין הרשאה לגשת לקובץ.'],
    ['he', 'File not found', 'not-found', 'הקובץ או התיקייה לא נמצאו.'],
    ['he', 'Not an audio file', 'not-audio-file', 'זה אינו קובץ שמע, והתגיות לא נכתבו בו.'],
    // A code the page does not know, or none, leaves the host's text.
    ['he', 'Something new (os error 99)', 'future-kind', 'Something new (os error 99)'],
    ['he', 'Interrupted system call (os error 4)', '', 'Interrupted system call (os error 4)'],
  ])('%s: "%s" (%s)', (lang, text, code, expected) => {
    noteErrorCode(text, code);
    expect(hostErrorText(lang, text)).toBe(expected);
  });
});
