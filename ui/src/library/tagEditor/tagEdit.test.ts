import { describe, expect, it, vi } from 'vitest';
import type { Track } from '../../domain/track';
import {
  draftOf,
  errorText,
  fullPathOf,
  readBlobAsBase64,
  saveTagEdits,
  savedPatch,
  tagsToWrite,
  type TagSaveDeps,
} from './tagEdit';

const track = (over: Partial<Track> = {}): Track => ({
  id: '/music/a.mp3',
  name: 'Song',
  artist: 'Artist',
  album: 'Album',
  duration: 100,
  size: 10,
  path: '/music/a.mp3',
  coverUrl: null,
  lyrics: null,
  metadataLoaded: true,
  ...over,
});

const dropped = (extra: Record<string, unknown> = {}) => Object.assign(new Blob(['x']), extra);

describe('the texts the editor starts from', () => {
  it('takes the track’s texts, and empty lyrics when it has none', () => {
    expect(draftOf(track())).toEqual({ title: 'Song', artist: 'Artist', album: 'Album', lyrics: '' });
    expect(draftOf(track({ lyrics: 'line 1\nline 2' })).lyrics).toBe('line 1\nline 2');
  });
});

describe('fullPathOf', () => {
  it.each<[string, Partial<Track>, string | null]>([
    ['a scanned track: its path', {}, '/music/a.mp3'],
    ['a Windows path', { id: 'C:\\M\\a.mp3', path: 'C:\\M\\a.mp3' }, 'C:\\M\\a.mp3'],
    [
      'a dropped file that carries its full path',
      { id: 'drop-1', path: 'a.mp3', file: dropped({ path: '/home/u/a.mp3' }) },
      '/home/u/a.mp3',
    ],
    [
      'a dropped track whose drop supplied the full path',
      { id: 'drop-2', path: '/home/u/b.mp3', file: dropped() },
      '/home/u/b.mp3',
    ],
    ['a dropped track known only by its name', { id: 'drop-3', path: 'c.mp3', file: dropped() }, null],
    [
      'a dropped track with an empty path on its file',
      { id: 'drop-4', path: 'd.mp3', file: dropped({ path: '' }) },
      null,
    ],
    ['a track without a path', { id: 'x', path: '' }, null],
    ['a live stream', { id: 'https://radio.example/live', path: 'https://radio.example/live' }, null],
  ])('%s', (_label, over, expected) => {
    expect(fullPathOf(track(over))).toBe(expected);
  });
});

describe('tagsToWrite and savedPatch', () => {
  const original = { title: 'untagged file', artist: 'Unknown Artist', album: 'Unknown Album', lyrics: '' };
  const draft = { title: '  New Title ', artist: '\tUnknown Artist\n', album: ' ', lyrics: '\n line one\nline two \n' };

  it('sends only the texts the user changed, trimmed, and the picture only when one was chosen', () => {
    // The artist shown as a placeholder and left alone is never written; the album cleared is.
    expect(tagsToWrite(draft, original)).toEqual({
      title: 'New Title',
      album: '',
      unsyncedLyrics: 'line one\nline two',
    });
    expect(tagsToWrite(original, original, { base64: 'AAEC', mime: '' })).toEqual({
      coverImageBase64: 'AAEC',
      coverImageMime: '',
    });
    expect(tagsToWrite({ ...original, title: ' untagged file ' }, original)).toEqual({});
  });

  it('patches the changed texts and the preview as the cover, leaving the cover out without one', () => {
    expect(savedPatch(draft, original, 'blob:page/1')).toEqual({
      name: 'New Title',
      album: '',
      lyrics: 'line one\nline two',
      coverUrl: 'blob:page/1',
    });
    const withoutCover = savedPatch(draft, original, null);
    expect('coverUrl' in withoutCover).toBe(false);
    expect('metadataLoaded' in withoutCover).toBe(false);
  });
});

describe('saveTagEdits', () => {
  function deps(result: Awaited<ReturnType<TagSaveDeps['writeTags']>> = { success: true }) {
    return {
      writeTags: vi.fn<TagSaveDeps['writeTags']>(async () => result),
      readBase64: vi.fn<TagSaveDeps['readBase64']>(async () => 'iVBORw=='),
      log: vi.fn(),
    };
  }
  const draft = { title: ' T ', artist: 'A', album: 'B', lyrics: '' };

  it('writes the changed texts, trimmed, to the track’s path and gives the patch; unchanged ones are left out', async () => {
    const d = deps();
    // The track has no lyrics, and the empty lyrics field is left as it was.
    const outcome = await saveTagEdits(track({ coverUrl: 'data:image/png;base64,old' }), draft, null, d);
    expect(d.writeTags).toHaveBeenCalledWith('/music/a.mp3', { title: 'T', artist: 'A', album: 'B' });
    expect(d.readBase64).not.toHaveBeenCalled();
    expect(outcome).toEqual({
      ok: true,
      patch: { name: 'T', artist: 'A', album: 'B', coverUrl: 'data:image/png;base64,old' },
    });
    expect(d.log).not.toHaveBeenCalled();
    // Only the title changed: only the title is written.
    const titleOnly = deps();
    await saveTagEdits(track(), { title: 'New', artist: 'Artist', album: 'Album', lyrics: '' }, null, titleOnly);
    expect(titleOnly.writeTags).toHaveBeenCalledWith('/music/a.mp3', { title: 'New' });
  });

  it('sends a chosen picture’s bytes and type, and its preview becomes the cover', async () => {
    const d = deps();
    const file = new Blob(['png'], { type: 'image/png' });
    const outcome = await saveTagEdits(track(), draft, { file, mime: 'image/png', url: 'blob:page/7' }, d);
    expect(d.readBase64).toHaveBeenCalledWith(file);
    expect(d.writeTags.mock.calls[0][1]).toMatchObject({ coverImageBase64: 'iVBORw==', coverImageMime: 'image/png' });
    expect(outcome).toMatchObject({ ok: true, patch: { coverUrl: 'blob:page/7' } });
  });

  it.each([
    [
      'no path: nothing is sent',
      track({ id: 'drop', path: 'a.mp3', file: new Blob() }),
      { success: true },
      { kind: 'path' },
    ],
    [
      'the host’s own text',
      track(),
      { success: false, error: 'Permission denied (os error 13)' },
      { kind: 'write', hostError: 'Permission denied (os error 13)' },
    ],
    ['the host gave no text', track(), { success: false }, { kind: 'write' }],
    ['the host gave an empty text', track(), { success: false, error: '' }, { kind: 'write' }],
  ] as const)('fails and logs: %s', async (_label, t, result, failure) => {
    const d = deps(result);
    const outcome = await saveTagEdits(t, draft, null, d);
    expect(outcome).toEqual({ ok: false, failure });
    if (failure.kind === 'path') expect(d.writeTags).not.toHaveBeenCalled();
    expect(d.log).toHaveBeenCalledWith('Error saving tag edits:', expect.anything());
  });

  it('fails with the picture reader’s message, or none, and writes nothing', async () => {
    const picture = { file: new Blob(), mime: 'image/jpeg', url: 'blob:page/2' };
    for (const [thrown, failure] of [
      [new Error('The picture could not be read.'), { kind: 'other', message: 'The picture could not be read.' }],
      [{}, { kind: 'other' }],
    ] as const) {
      const d = { ...deps(), readBase64: vi.fn(async () => Promise.reject(thrown)) };
      expect(await saveTagEdits(track(), draft, picture, d)).toEqual({ ok: false, failure });
      expect(d.writeTags).not.toHaveBeenCalled();
      expect(d.log).toHaveBeenCalledWith('Error saving tag edits:', thrown);
    }
  });
});

describe('errorText', () => {
  it.each([
    [
      { kind: 'path' },
      'לא ניתן היה לזהות את נתיב הקובץ המלא במחשב.',
      'Could not identify the full file path on the computer.',
    ],
    [{ kind: 'write' }, 'שגיאה בכתיבת התגיות לקובץ.', 'Error writing tags to the file.'],
    [{ kind: 'write', hostError: 'File not found' }, 'File not found', 'File not found'],
    [{ kind: 'other' }, 'שגיאה לא ידועה בעדכון הקובץ.', 'Unknown error updating the file.'],
    [{ kind: 'other', message: 'boom' }, 'boom', 'boom'],
  ] as const)('%j', (failure, he, en) => {
    expect(errorText(failure, 'he')).toBe(he);
    expect(errorText(failure, 'en')).toBe(en);
  });
});

describe('readBlobAsBase64', () => {
  it('gives the bytes in standard Base64 without a prefix', async () => {
    const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0xff, 0xfe, 0x00]);
    expect(await readBlobAsBase64(new Blob([bytes], { type: 'image/png' }))).toBe('iVBOR//+AA==');
    expect(await readBlobAsBase64(new Blob([]))).toBe('');
  });
});
