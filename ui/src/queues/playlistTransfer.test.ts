import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import type { MessageOptions } from '../host';
import {
  CHECK_CHUNK,
  existingAudioFiles,
  exportPlaylist,
  importPlaylist,
  isM3uPath,
  PLAYLIST_DIALOG_FILTERS,
  type TransferDeps,
} from './playlistTransfer';
import { serializePlaylist } from './playlistFile';
import { forgetErrorCodes, noteErrorCode } from '../host/errorCodes';
import { errorText } from '../library/tagEditor/tagEdit';
import type { Queue } from './queueOps';

function track(path: string, extra: Partial<Track> = {}): Track {
  return { id: path, name: 'Song', artist: 'Artist', album: 'Album', duration: 61.4, size: 10, path, ...extra };
}

/** A page around the transfer: a file system of texts, dialogs answering with set paths, and a record of what was said. */
function fakePage(answer: unknown, files: Record<string, string> = {}, existing: string[] = []) {
  const messages: { text: string; kind?: MessageOptions['kind'] }[] = [];
  const logs: unknown[][] = [];
  const written: Record<string, string> = {};
  const dialogs: { filters: unknown; suggestedName?: string }[] = [];
  const deps: TransferDeps = {
    lang: 'en',
    openFileDialog: async (filters) => {
      dialogs.push({ filters });
      return answer;
    },
    saveFileDialog: async (filters, suggestedName) => {
      dialogs.push({ filters, suggestedName });
      return answer;
    },
    readText: async (path) => {
      if (!(path in files)) throw 'File not found';
      return files[path];
    },
    writeText: async (path, content) => {
      if (path.startsWith('/readonly/')) throw 'Permission denied (os error 13)';
      written[path] = content;
      return null;
    },
    existingFiles: async (paths, onChecked) => {
      onChecked?.(paths.length, paths.length);
      return new Set(paths.filter((p) => existing.includes(p)));
    },
    message: (text, options) => messages.push({ text, kind: options?.kind }),
    log: (...args) => logs.push(args),
    now: () => 1700000000000,
    random: () => 0.25,
  };
  const target = {
    activeQueueId: 2,
    onRenameQueue: vi.fn<(id: number, name: string) => void>(),
    onReorderQueue: vi.fn<(tracks: Track[]) => void>(),
    onTracksAdded:
      vi.fn<(tracks: readonly Track[], onProgress?: (done: number, total: number) => void) => Promise<void> | void>(),
  };
  return { deps, messages, logs, written, dialogs, target };
}

const queue: Queue = {
  id: 2,
  name: 'Evening',
  currentIndex: 0,
  tracks: [
    track('/music/a.mp3'),
    track('/music/sub/b.flac', { name: 'B', artist: 'Unknown Artist' }),
    track('', { id: 'drop-1-0.5-c.mp3', name: 'C' }),
  ],
};

describe('export', () => {
  it('offers JSON and M3U in the save dialog with the suggested name', async () => {
    const page = fakePage(null);
    await exportPlaylist(queue, page.deps);
    expect(page.dialogs).toEqual([{ filters: PLAYLIST_DIALOG_FILTERS, suggestedName: 'Evening.json' }]);
    expect(PLAYLIST_DIALOG_FILTERS).toEqual([
      { name: 'JSON Playlist', extensions: ['json'] },
      { name: 'M3U Playlist', extensions: ['m3u8', 'm3u'] },
    ]);
    // A cancelled dialog writes and says nothing.
    expect(page.written).toEqual({});
    expect(page.messages).toEqual([]);
  });

  it('writes JSON for a .json name and M3U8 for an .m3u8 name, noting tracks a playlist cannot hold', async () => {
    const json = fakePage('/lists/evening.json');
    await exportPlaylist(queue, json.deps);
    expect(json.written).toEqual({ '/lists/evening.json': serializePlaylist(queue) });
    expect(json.messages).toEqual([{ text: 'Playlist exported successfully!', kind: undefined }]);

    const m3u = fakePage('/music/evening.M3U8');
    await exportPlaylist(queue, m3u.deps);
    expect(m3u.written['/music/evening.M3U8']).toBe(
      ['#EXTM3U', '#PLAYLIST:Evening', '#EXTINF:61,Artist - Song', 'a.mp3', '#EXTINF:61,B', 'sub/b.flac', ''].join(
        '\n',
      ),
    );
    expect(m3u.messages).toEqual([
      {
        text: 'Playlist exported successfully!\n1 track was left out: it was dropped into the window, and the player does not know where it is on disk.',
        kind: undefined,
      },
    ]);
  });

  it('a failed write is logged and reported', async () => {
    const page = fakePage('/readonly/x.json');
    await exportPlaylist(queue, page.deps);
    expect(page.logs).toEqual([['Failed to export playlist:', 'Permission denied (os error 13)']]);
    expect(page.messages).toEqual([{ text: 'Failed to export playlist.', kind: 'error' }]);
  });
});

describe('import', () => {
  const playlistJson = JSON.stringify({ name: 'Morning', tracks: [{ name: 'One', path: '/m/1.mp3', duration: 5 }] });

  it('a JSON file replaces the entries and renames the queue', async () => {
    const page = fakePage('/l/p.json', { '/l/p.json': playlistJson }, ['/m/1.mp3']);
    await importPlaylist(page.target, page.deps);
    expect(page.target.onRenameQueue).toHaveBeenCalledWith(2, 'Morning');
    const [tracks] = page.target.onReorderQueue.mock.calls[0];
    expect(tracks).toEqual([
      {
        id: 'imported-1700000000000-0-0.25',
        name: 'One',
        artist: 'Unknown Artist',
        album: 'Unknown Album',
        duration: 5,
        size: 0,
        path: '/m/1.mp3',
        coverUrl: null,
        lyrics: null,
        metadataLoaded: false,
      },
    ]);
    // The new entries' tags are read once they are in the queue.
    expect(page.target.onTracksAdded).toHaveBeenCalledWith(tracks);
    expect(page.messages).toEqual([{ text: 'Playlist imported successfully!', kind: undefined }]);
  });

  it('a JSON file keeps entries without a file, marked, resolves relative paths and says how many', async () => {
    const text = JSON.stringify({
      name: 'Trip',
      tracks: [
        { name: 'Here', path: '/m/here.mp3' },
        { name: 'Gone', path: '/m/gone.mp3' },
        { name: 'Beside', path: 'beside.mp3' },
        { name: 'Lost', path: '../lost.mp3' },
        { name: 'Nowhere' },
        { name: 'Radio', path: 'https://radio.example/live' },
      ],
    });
    const page = fakePage('/l/trip.json', { '/l/trip.json': text }, ['/m/here.mp3', '/l/beside.mp3']);
    const asked: string[][] = [];
    const existingFiles = page.deps.existingFiles!;
    page.deps.existingFiles = (paths) => {
      asked.push([...paths]);
      return existingFiles(paths);
    };
    await importPlaylist(page.target, page.deps);
    // One check for the whole list; streams and entries without a path are not asked about.
    expect(asked).toEqual([['/m/here.mp3', '/m/gone.mp3', '/l/beside.mp3', '/lost.mp3']]);
    const [tracks] = page.target.onReorderQueue.mock.calls[0];
    expect(tracks.map((t) => [t.name, t.path, t.unavailable === true])).toEqual([
      ['Here', '/m/here.mp3', false],
      ['Gone', '/m/gone.mp3', true],
      ['Beside', '/l/beside.mp3', false],
      ['Lost', '/lost.mp3', true],
      ['Nowhere', '', true],
      ['Radio', 'https://radio.example/live', false],
    ]);
    expect(page.messages.map((m) => m.text)).toEqual([
      'Playlist imported successfully!\n3 entries of the playlist have no file that can be found (the file is missing or no path is given). They are marked unavailable in the queue, where you can remove them.',
    ]);
  });

  it('a JSON file with entries that cannot be read imports the rest and names the reasons', async () => {
    const text = JSON.stringify({ tracks: [{ path: '/m/a.mp3' }, { path: 7 }, 'x', { path: '/m/b.mp3' }] });
    const page = fakePage('/l/p.json', { '/l/p.json': text }, ['/m/a.mp3', '/m/b.mp3']);
    await importPlaylist(page.target, { ...page.deps, lang: 'he' });
    const [tracks] = page.target.onReorderQueue.mock.calls[0];
    expect(tracks.map((t) => t.path)).toEqual(['/m/a.mp3', '/m/b.mp3']);
    expect(page.messages.map((m) => m.text.split('\n'))).toEqual([
      [
        'רשימת ההשמעה יובאה בהצלחה!',
        '2 פריטים ברשימה לא נקראו ולא נוספו:',
        'פריט 2: השדה "path" אינו טקסט',
        'פריט 3: אינו אובייקט',
      ],
    ]);
  });

  it.each([
    ['a cancelled dialog', null, {}, [], []],
    ['an answer that is not one path', ['/a.json', '/b.json'], {}, [], []],
    [
      'a file that cannot be read',
      '/l/gone.json',
      {},
      [['Failed to import playlist:', 'File not found']],
      ['Failed to import playlist.'],
    ],
    [
      'text that is not JSON',
      '/l/p.json',
      { '/l/p.json': '{"tracks": [' },
      [['Failed to import playlist:', expect.stringContaining('SyntaxError')]],
      ['Failed to import playlist.\nReason: the file is not JSON text'],
    ],
    [
      'JSON without a tracks list',
      '/l/p.json',
      { '/l/p.json': '{"name":"x"}' },
      [],
      ['Invalid playlist file format.\nReason: the file has no "tracks" list'],
    ],
    [
      'no entry that can be read',
      '/l/p.json',
      { '/l/p.json': '{"tracks":[{"duration":"long"}]}' },
      [['Failed to import playlist:', 'entry 1: "duration" is not a number of 0 or more']],
      ['Failed to import playlist.\nReason: entry 1: "duration" is not a number of 0 or more'],
    ],
  ])('%s changes nothing', async (_what, answer, files, logs, messages) => {
    const page = fakePage(answer, files);
    await importPlaylist(page.target, page.deps);
    expect(page.target.onRenameQueue).not.toHaveBeenCalled();
    expect(page.target.onReorderQueue).not.toHaveBeenCalled();
    expect(page.logs).toEqual(logs);
    expect(page.messages.map((m) => m.text)).toEqual(messages);
  });

  it('an M3U file keeps the files that exist and streams, and reports the rest in one message', async () => {
    const text = [
      '#EXTM3U',
      '#EXTINF:12,Band - Here',
      'here.mp3',
      '# a comment',
      '',
      'gone.mp3',
      'file:///abs/there.ogg',
      '/abs/missing.flac',
      'http://radio.example/stream',
      'smb://nas/share/x.mp3',
    ].join('\n');
    const page = fakePage('/lists/mix.m3u', { '/lists/mix.m3u': text }, ['/lists/here.mp3', '/abs/there.ogg']);
    await importPlaylist(page.target, page.deps);
    // No "#PLAYLIST:" name: the queue is named after the file.
    expect(page.target.onRenameQueue).toHaveBeenCalledWith(2, 'mix');
    const [tracks] = page.target.onReorderQueue.mock.calls[0];
    expect(tracks.map((t) => [t.path, t.name, t.artist, t.duration])).toEqual([
      ['/lists/here.mp3', 'Here', 'Band', 12],
      ['/abs/there.ogg', 'there', 'Unknown Artist', 0],
      ['http://radio.example/stream', 'http://radio.example/stream', 'Unknown Artist', 0],
    ]);
    expect(page.messages).toEqual([
      {
        text: [
          'Playlist imported successfully!',
          '2 files of the playlist were not found and were left out.',
          '1 entry of the playlist is not a file or address the player can open, and was left out.',
        ].join('\n'),
        kind: undefined,
      },
    ]);
  });

  it('an M3U file none of whose files exist leaves the queue alone; an empty one empties it', async () => {
    const lost = fakePage('/l/old.m3u8', { '/l/old.m3u8': '#EXTM3U\n#PLAYLIST:Old\na.mp3\nb.mp3\n' });
    await importPlaylist(lost.target, lost.deps);
    expect(lost.target.onReorderQueue).not.toHaveBeenCalled();
    expect(lost.target.onRenameQueue).not.toHaveBeenCalled();
    expect(lost.messages).toEqual([
      { text: "None of the playlist's files were found. The queue was not changed.", kind: 'warning' },
    ]);

    const empty = fakePage('/l/empty.m3u8', { '/l/empty.m3u8': '#EXTM3U\n#PLAYLIST:Empty\n' });
    await importPlaylist(empty.target, empty.deps);
    expect(empty.target.onRenameQueue).toHaveBeenCalledWith(2, 'Empty');
    expect(empty.target.onReorderQueue).toHaveBeenCalledWith([]);
    expect(empty.messages.map((m) => m.text)).toEqual(['Playlist imported successfully!']);
  });

  it('Hebrew messages carry the Hebrew note', async () => {
    const page = fakePage('/l/p.m3u', { '/l/p.m3u': '/m/a.mp3\n/m/b.mp3\n' }, ['/m/a.mp3']);
    await importPlaylist(page.target, { ...page.deps, lang: 'he' });
    expect(page.messages.map((m) => m.text)).toEqual([
      'רשימת ההשמעה יובאה בהצלחה!\nקובץ אחד מהרשימה לא נמצא ולא נוסף.',
    ]);
  });
});

it('tells M3U files by their extension', () => {
  expect(['a.m3u', 'b.M3U8', 'c.json', 'd.m3u.json', 'e', 'm3u8'].map(isM3uPath)).toEqual([
    true,
    true,
    false,
    false,
    false,
    false,
  ]);
});

it('asks the host about every distinct path once, a chunk a call, and tells how many are checked', async () => {
  const check = vi.fn(async (paths: readonly string[]) => paths.map((p) => p.endsWith('a.mp3')));
  expect(await existingAudioFiles(['/m/a.mp3', '/m/b.mp3', '/m/a.mp3'], check)).toEqual(new Set(['/m/a.mp3']));
  expect(check.mock.calls).toEqual([[['/m/a.mp3', '/m/b.mp3']]]);
  expect(await existingAudioFiles([], check)).toEqual(new Set());
  expect(check).toHaveBeenCalledTimes(1);

  check.mockClear();
  const many = Array.from({ length: CHECK_CHUNK + 2 }, (_, i) => `/m/${i}/a.mp3`);
  const checked: [number, number][] = [];
  const found = await existingAudioFiles([...many, many[0]], check, (done, total) => checked.push([done, total]));
  expect(found.size).toBe(many.length);
  expect(check.mock.calls.map(([paths]) => paths.length)).toEqual([CHECK_CHUNK, 2]);
  expect(checked).toEqual([
    [CHECK_CHUNK, many.length],
    [many.length, many.length],
  ]);
});

it('tells how far an import is until the tags of its entries are read', async () => {
  const page = fakePage('/lists/mix.m3u', { '/lists/mix.m3u': 'a.mp3\nb.mp3\n' }, ['/lists/a.mp3', '/lists/b.mp3']);
  const steps: unknown[] = [];
  page.deps.onProgress = (progress) => steps.push(progress);
  let tagsRead = () => {};
  page.target.onTracksAdded.mockImplementation((tracks, onProgress) => {
    onProgress?.(0, tracks.length);
    return new Promise<void>((resolve) => {
      tagsRead = () => {
        onProgress?.(tracks.length, tracks.length);
        resolve();
      };
    });
  });
  await importPlaylist(page.target, page.deps);
  expect(page.target.onReorderQueue).toHaveBeenCalledTimes(1);
  expect(steps).toEqual([
    { step: 'reading' },
    { step: 'checking', done: 2, total: 2 },
    { step: 'tags', done: 0, total: 2 },
  ]);
  tagsRead();
  await vi.waitFor(() => expect(steps.at(-1)).toBeNull());
  expect(steps.slice(3)).toEqual([{ step: 'tags', done: 2, total: 2 }, null]);

  // A file that cannot be read ends the progress too.
  const failed = fakePage('/lists/gone.m3u');
  const failedSteps: unknown[] = [];
  failed.deps.onProgress = (progress) => failedSteps.push(progress);
  await importPlaylist(failed.target, failed.deps);
  expect(failedSteps).toEqual([{ step: 'reading' }, null]);
});

describe('host failures', () => {
  afterEach(() => forgetErrorCodes());

  it('the host’s reason for a failure is said in the interface’s language where the user meets it', async () => {
    noteErrorCode('Permission denied (os error 13)', 'permission-denied');
    expect(errorText({ kind: 'write', hostError: 'Permission denied (os error 13)' }, 'he')).toBe(
      'אין הרשאה לגשת לקובץ.',
    );
    noteErrorCode('No space left on device (os error 28)', 'no-space');
    const messages: string[] = [];
    await exportPlaylist(
      { id: 0, name: 'x', tracks: [], currentIndex: -1 },
      {
        lang: 'he',
        saveFileDialog: async () => '/m/x.json',
        writeText: async () => Promise.reject('No space left on device (os error 28)'),
        message: (text) => messages.push(text),
        log: () => {},
      },
    );
    expect(messages).toEqual(['ייצוא רשימת ההשמעה נכשל.\nאין מספיק מקום פנוי בדיסק.']);
  });
});
