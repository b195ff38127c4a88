import { afterEach, describe, expect, it } from 'vitest';
import { forgetErrorCodes, noteErrorCode } from '../host/errorCodes';
import { problemsMessage } from './openFiles';

afterEach(() => forgetErrorCodes());

describe('the message about items that could not be opened', () => {
  it('says a host failure of a named kind in the interface’s language, and any other in the host’s text', () => {
    noteErrorCode('Permission denied (os error 13)', 'permission-denied');
    const problems = [
      { kind: 'unreadable', path: '/m/a.m3u', error: 'Permission denied (os error 13)' },
      { kind: 'unreadable', path: '/m/b.m3u', error: 'Interrupted system call (os error 4)' },
    ] as const;
    expect(problemsMessage('he', problems)).toBe(
      'חלק מהפריטים לא נפתחו:\n/m/a.m3u: אין הרשאה לגשת לקובץ.\n/m/b.m3u: Interrupted system call (os error 4)',
    );
    expect(problemsMessage('en', problems)).toBe(
      'Some items could not be opened:\n/m/a.m3u: Permission to access the file was denied.\n/m/b.m3u: Interrupted system call (os error 4)',
    );
  });
});
