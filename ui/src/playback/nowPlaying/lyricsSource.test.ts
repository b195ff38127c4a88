import { describe, expect, it, vi } from 'vitest';
import type { Track } from '../../domain/track';
import { parseLrc } from '../lrc';
import {
  audioPathOf,
  loadLyricLines,
  loadTrackLyrics,
  lyricsFromText,
  msUntilNextLine,
  type TrackLyrics,
} from './lyricsSource';

const track = (fields: Partial<Track> = {}): Track => ({
  id: '/music/a.mp3',
  name: 'a',
  artist: 'X',
  album: 'Y',
  duration: 100,
  size: 1,
  path: '/music/a.mp3',
  ...fields,
});

describe('audioPathOf', () => {
  const dropped = (path?: unknown) => Object.assign(new Blob(['x']), path === undefined ? {} : { path });
  it.each<[string, Track, string | null]>([
    ['a scanned track: its path', track(), '/music/a.mp3'],
    ['a dropped file that knows its own path', track({ path: 'a.mp3', file: dropped('/drop/a.mp3') }), '/drop/a.mp3'],
    [
      'a dropped file without a path of its own: the track’s path',
      track({ path: '/drop/b.mp3', file: dropped() }),
      '/drop/b.mp3',
    ],
    ['a dropped file whose path is empty', track({ path: '/drop/c.mp3', file: dropped('') }), '/drop/c.mp3'],
    ['no path anywhere', track({ path: '', file: dropped() }), null],
  ])('%s', (_label, t, path) => {
    expect(audioPathOf(t)).toBe(path);
  });
});

describe('loadLyricLines', () => {
  const lrc = '[00:02.00]Two\n[00:01.00]One';

  it('reads the LRC beside the track’s own path and parses it', async () => {
    const readLrc = vi.fn().mockResolvedValue({ success: true, content: lrc });
    await expect(loadLyricLines(track(), readLrc)).resolves.toEqual(parseLrc(lrc));
    expect(readLrc).toHaveBeenCalledWith('/music/a.mp3');
  });

  it.each([
    ['a missing file', { success: false, error: 'LRC file not found' }],
    ['an empty file', { success: true, content: '' }],
    ['a success without content', { success: true }],
  ])('%s gives no lines and logs nothing', async (_label, result) => {
    const log = vi.fn();
    await expect(loadLyricLines(track(), vi.fn().mockResolvedValue(result), log)).resolves.toEqual([]);
    expect(log).not.toHaveBeenCalled();
  });

  it('logs a thrown failure and gives no lines', async () => {
    const log = vi.fn();
    const error = new Error('bridge gone');
    await expect(loadLyricLines(track(), vi.fn().mockRejectedValue(error), log)).resolves.toEqual([]);
    expect(log).toHaveBeenCalledWith('Failed to load LRC file:', error);
  });

  it('asks nothing for a track without a path', async () => {
    const readLrc = vi.fn();
    await expect(loadLyricLines(track({ path: '' }), readLrc)).resolves.toEqual([]);
    expect(readLrc).not.toHaveBeenCalled();
  });
});

describe('lyricsFromText', () => {
  it.each<[string, string, TrackLyrics]>([
    [
      'LRC text with old Mac line endings (as some taggers store it)',
      '[00:01.00]One\r[00:02.00]Two',
      { kind: 'timed', lines: parseLrc('[00:01.00]One\n[00:02.00]Two') },
    ],
    [
      'words: line endings made line feeds, blank lines around them dropped, inner ones and indents kept',
      '\r\n  \r\n  Verse one\r\n\r\nשורה שתיים\r\n\r\n',
      { kind: 'plain', text: '  Verse one\n\nשורה שתיים' },
    ],
    ['blank text', ' \n\t\r\n', { kind: 'none' }],
    ['header tags only are words, not times', '[ar:Someone]', { kind: 'plain', text: '[ar:Someone]' }],
  ])('%s', (_label, text, lyrics) => {
    expect(lyricsFromText(text)).toEqual(lyrics);
  });
});

describe('loadTrackLyrics', () => {
  const noLrc = vi.fn().mockResolvedValue({ success: false, error: 'LRC file not found' });

  it('takes the LRC file’s lines and does not read the tags', async () => {
    const readEmbedded = vi.fn();
    const readLrc = vi.fn().mockResolvedValue({ success: true, content: '[00:01.00]File' });
    await expect(loadTrackLyrics(track(), readLrc, readEmbedded)).resolves.toEqual({
      kind: 'timed',
      lines: [{ time: 1, text: 'File' }],
    });
    expect(readEmbedded).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<Track>, () => Promise<string | null>, TrackLyrics, boolean]>([
    [
      'an LRC file without lines: the tags as the host reads them',
      {},
      async () => '[00:03.00]Tag',
      { kind: 'timed', lines: [{ time: 3, text: 'Tag' }] },
      false,
    ],
    [
      'tags without lyrics: none, whatever the record held',
      { lyrics: 'stale' },
      async () => null,
      { kind: 'none' },
      false,
    ],
    [
      'a failed read: the record’s lyrics, and the failure logged',
      { lyrics: 'Kept words' },
      () => Promise.reject(new Error('gone')),
      { kind: 'plain', text: 'Kept words' },
      true,
    ],
  ])('%s', async (_label, fields, readEmbedded, expected, logged) => {
    const log = vi.fn();
    await expect(loadTrackLyrics(track(fields), noLrc, vi.fn(readEmbedded), log)).resolves.toEqual(expected);
    expect(log.mock.calls.map(([message]) => message)).toEqual(logged ? ['Failed to read lyrics from tags:'] : []);
  });

  it('uses the record’s lyrics for a track without a file path, asking the host nothing', async () => {
    const readEmbedded = vi.fn();
    await expect(
      loadTrackLyrics(track({ path: '', lyrics: '[00:00.50]Dropped' }), noLrc, readEmbedded),
    ).resolves.toEqual({ kind: 'timed', lines: [{ time: 0.5, text: 'Dropped' }] });
    expect(readEmbedded).not.toHaveBeenCalled();
  });
});

describe('msUntilNextLine', () => {
  const lines = parseLrc('[00:05.00]a\n[00:10.00]b');
  it.each<[string, number, number, number | null]>([
    ['before the first line', 4, 1, 1000],
    ['exactly at a line: the one after it', 5, 1, 5000],
    ['at double speed the wait halves', 6, 2, 2000],
    ['at half speed it doubles', 9, 0.5, 2000],
    ['a speed that is not usable counts as 1', 9, 0, 1000],
    ['after the last line', 10, 1, null],
    ['a position that is not a number', Number.NaN, 1, null],
  ])('%s', (_label, position, speed, ms) => {
    const got = msUntilNextLine(lines, position, speed);
    if (ms === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(ms, 6);
  });
});
