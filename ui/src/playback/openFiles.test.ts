import { afterEach, describe, expect, it, vi } from 'vitest';
import { isLiveStream } from '../domain/track';
import { forgetErrorCodes, noteErrorCode } from '../host/errorCodes';
import { problemsMessage, tracksOfItems, type OpenFilesDeps } from './openFiles';

describe('opening items from outside the page', () => {
  it('takes a stream address as one live-stream track, reading and scanning nothing for it', async () => {
    const deps: OpenFilesDeps = {
      scanFolder: vi.fn(async () => []),
      readText: vi.fn(async () => '#EXTM3U\n/m/a.mp3\n'),
      appendAndPlay: vi.fn(),
      message: vi.fn(),
      lang: () => 'en',
    };
    const { tracks, problems } = await tracksOfItems(
      [
        // Named like a playlist and flagged as a folder: an address is still only an address.
        { path: 'https://radio.example/list.m3u', folder: true },
        { path: '/m/list.m3u8', folder: false },
      ],
      deps,
    );
    expect(tracks.map((t) => [t.id, t.name, t.duration, t.metadataLoaded, isLiveStream(t)])).toEqual([
      ['https://radio.example/list.m3u', 'https://radio.example/list.m3u', 0, true, true],
      ['/m/a.mp3', 'a', 0, false, false],
    ]);
    expect(deps.readText).toHaveBeenCalledTimes(1);
    expect(deps.readText).toHaveBeenCalledWith('/m/list.m3u8');
    expect(deps.scanFolder).not.toHaveBeenCalled();
    expect(problems).toEqual([]);
  });
});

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
