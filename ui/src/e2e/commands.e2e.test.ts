// The eight host commands invoked from the page against real files.
import { copyFileSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import type { PageWindow, Settled } from './harness/app';
import {
  TONE_FORMATS,
  makeLinkedTree,
  makePng,
  makeSyntheticLibrary,
  makeTone,
  tempDir,
  writeTaggedMp3,
  type Id3Fields,
} from './harness/fixtures';
import { shareRestartingApp } from './harness/shared';

interface Folder {
  name: string;
  path: string;
  subfolders: Folder[];
  tracks: { id: string; name: string; path: string; size: number; duration: number | null }[];
}

function allTracks(folder: Folder): Folder['tracks'] {
  return [...folder.tracks, ...folder.subfolders.flatMap(allTracks)];
}

function expectResolved(result: Settled, value: unknown): void {
  expect(result, JSON.stringify(result)).toMatchObject({ ok: true });
  expect(result.value).toEqual(value);
}

/** A rejection must carry the error text itself, never an Error object. */
function expectRejected(result: Settled, text: string | RegExp): void {
  expect(result.ok, JSON.stringify(result)).toBe(false);
  expect(result.errorType).toBe('string');
  if (typeof text === 'string') expect(result.value).toBe(text);
  else expect(result.value).toMatch(text);
}

// A command that brings the program down fails its own test; the tests after
// it get a fresh program.
const shared = shareRestartingApp();
let dir: string;
let tagged: string;
let fields: Id3Fields;
let pngBytes: Buffer;
const mp3Format = TONE_FORMATS.find((f) => f.ext === 'mp3');

beforeAll(async () => {
  if (!mp3Format) throw new Error('no MP3 format');
  dir = tempDir('commands');
  const plain = makeTone(dir, mp3Format, 1);
  pngBytes = makePng(path.join(dir, 'cover.png'));
  fields = {
    title: 'שיר הבדיקה',
    artist: 'Test Artist',
    album: 'Album Ü',
    lyrics: 'line one\nשורה שתיים',
    picture: { mime: 'image/png', data: pngBytes },
  };
  tagged = path.join(dir, 'tagged song.mp3');
  writeTaggedMp3(plain, tagged, fields);
});

describe('scan_directory_native', () => {
  it("lists exactly the synthetic library's playable files with their sizes", async () => {
    const library = await makeSyntheticLibrary(tempDir('library'));
    const result = await shared.app.invoke('scan_directory_native', { dirPath: library.root });
    expect(result.ok, JSON.stringify(result.value).slice(0, 300)).toBe(true);
    const root = result.value as Folder;
    expect(root.path).toBe(library.root);
    expect(root.name).toBe('library');
    const listed = new Map(allTracks(root).map((t) => [t.path, t]));
    const expected = library.manifest.filter((row) => row.inScan);
    expect([...listed.keys()].sort()).toEqual(expected.map((row) => path.join(library.root, row.relpath)).sort());
    for (const row of expected) {
      const track = listed.get(path.join(library.root, row.relpath));
      expect(track?.size, row.relpath).toBe(row.size);
      expect(track?.id).toBe(track?.path);
    }
  }, 240_000);

  it('sends progress events while it runs, all before its result', async () => {
    const root = tempDir('big');
    const source = makeTone(root, { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] }, 0.05);
    const count = makeLinkedTree(path.join(root, 'tree'), source, 40, 150);
    const outcome = await shared.app.run(
      async (dirPath: string) => {
        const host = (window as unknown as PageWindow).__tunovaHost;
        const events: { filesSeen: number; tracksFound: number; afterResult: boolean }[] = [];
        let settled = false;
        const stop = host.listen('scan-progress', (p) => events.push({ ...p, afterResult: settled }));
        try {
          const tree = await host.invoke<{ subfolders: { tracks: unknown[] }[] }>('scan_directory_native', { dirPath });
          settled = true;
          // Anything still in flight would arrive now.
          await new Promise((resolve) => setTimeout(resolve, 300));
          const tracks = tree.subfolders.reduce((sum, f) => sum + f.tracks.length, 0);
          return { tracks, events };
        } finally {
          stop();
        }
      },
      path.join(root, 'tree'),
    );
    expect(outcome.tracks).toBe(count);
    expect(outcome.events.length).toBeGreaterThan(0);
    expect(outcome.events.filter((e) => e.afterResult)).toEqual([]);
    let previous = { filesSeen: 0, tracksFound: 0 };
    for (const e of outcome.events) {
      expect(e.filesSeen).toBeGreaterThanOrEqual(previous.filesSeen);
      expect(e.tracksFound).toBeGreaterThanOrEqual(previous.tracksFound);
      expect(e.tracksFound).toBeLessThanOrEqual(count);
      previous = e;
    }
  });

  it.each([
    ['a missing folder', 'missing', 'Directory does not exist'],
    ['a file', 'file', 'Failed to scan directory'],
  ])('fails for %s', async (_label, kind, error) => {
    const target = kind === 'file' ? tagged : path.join(dir, 'no such folder');
    expectRejected(await shared.app.invoke('scan_directory_native', { dirPath: target }), error);
  });
});

describe('parse_metadata_native', () => {
  it("reads the tags and the picture of an MP3, in the record's key order", async () => {
    const result = await shared.app.invoke('parse_metadata_native', { filePath: tagged });
    expectResolved(result, {
      title: fields.title,
      artist: fields.artist,
      album: fields.album,
      coverUrl: `data:image/png;base64,${pngBytes.toString('base64')}`,
      lyrics: fields.lyrics,
    });
    expect(Object.keys(result.value as object)).toEqual(['title', 'artist', 'album', 'coverUrl', 'lyrics']);
  });

  it('fails for a missing file', async () => {
    expectRejected(
      await shared.app.invoke('parse_metadata_native', { filePath: path.join(dir, 'gone.mp3') }),
      'File not found',
    );
  });
});

describe('parse_metadata_batch', () => {
  interface Fetched {
    status: number;
    type: string | null;
    bytes: number[];
  }
  const fetchBytes = (address: string) =>
    shared.app.run(
      (url: string) =>
        new Promise<Fetched>((resolve) => {
          const req = new XMLHttpRequest();
          req.open('GET', url);
          req.responseType = 'arraybuffer';
          req.onload = () =>
            resolve({
              status: req.status,
              type: req.getResponseHeader('Content-Type'),
              bytes: [...new Uint8Array(req.response as ArrayBuffer)],
            });
          req.onerror = () => resolve({ status: -1, type: null, bytes: [] });
          req.send();
        }),
      address,
    );

  it('answers tags in order with the picture left in the file, served by the cover address', async () => {
    const missing = path.join(dir, 'missing.mp3');
    const result = await shared.app.invoke('parse_metadata_batch', { filePaths: [tagged, missing] });
    expect(result.ok, JSON.stringify(result)).toBe(true);
    const [found, absent] = result.value as {
      filePath: string;
      title: string;
      lyrics: string;
      coverVersion: string | null;
      error: string | null;
    }[];
    expect(found).toMatchObject({ filePath: tagged, title: fields.title, lyrics: fields.lyrics, error: null });
    expect(absent).toMatchObject({ filePath: missing, title: null, coverVersion: null, error: 'File not found' });
    expect(found.coverVersion).toEqual(expect.any(String));

    const address = await shared.app.run(
      (file: string, version: string) => (window as unknown as PageWindow).__tunovaHost.coverUrl(file, version),
      tagged,
      found.coverVersion!,
    );
    expect(address).toMatch(/^tunova:\/\/app\/cover\//);
    const got = await fetchBytes(address);
    expect(got.status).toBe(200);
    expect(got.type).toBe('image/png');
    expect(Buffer.from(got.bytes).equals(pngBytes)).toBe(true);
    // The cover address never hands out a file's own bytes.
    const plainFile = await shared.app.run(
      (file: string) => (window as unknown as PageWindow).__tunovaHost.coverUrl(file, '1'),
      path.join(dir, 'cover.png'),
    );
    expect((await fetchBytes(plainFile)).status).not.toBe(200);
  });
});

describe('write_mp3_tags', () => {
  it('changes only the given items', async () => {
    const copy = path.join(dir, 'edit me.mp3');
    copyFileSync(tagged, copy);
    expectResolved(
      await shared.app.invoke('write_mp3_tags', { filePath: copy, tags: { title: 'New title', unsyncedLyrics: '' } }),
      true,
    );
    const after = await shared.app.invoke('parse_metadata_native', { filePath: copy });
    expectResolved(after, {
      title: 'New title',
      artist: fields.artist,
      album: fields.album,
      coverUrl: `data:image/png;base64,${pngBytes.toString('base64')}`,
      lyrics: '',
    });
  });

  it('rejects a tag value that is not a string before touching the file', async () => {
    const copy = path.join(dir, 'keep me.mp3');
    copyFileSync(tagged, copy);
    const before = readFileSync(copy);
    const result = await shared.app.invoke('write_mp3_tags', { filePath: copy, tags: { title: 5 } });
    expectRejected(result, /title|tags/);
    expect(readFileSync(copy).equals(before)).toBe(true);
  });

  it('fails for a missing file', async () => {
    const missing = path.join(dir, 'absent.mp3');
    expectRejected(
      await shared.app.invoke('write_mp3_tags', { filePath: missing, tags: { title: 'x' } }),
      'File not found',
    );
    expect(existsSync(missing)).toBe(false);
  });
});

describe('read_lrc_file', () => {
  it('reads the LRC file beside the audio file', async () => {
    const lrc = '[00:00.50]שורה ראשונה\n[00:01.00]second line\n';
    writeFileSync(path.join(dir, 'tagged song.lrc'), lrc);
    expectResolved(await shared.app.invoke('read_lrc_file', { filePath: tagged }), lrc);
  });

  it.each([
    // Hebrew lyrics as Windows programs save them: windows-1255, and UTF-16 with its byte-order mark.
    [
      'windows-1255',
      Buffer.from('[00:00.50]\xf9\xe5\xf8\xe4 \xf8\xe0\xf9\xe5\xf0\xe4, \xf9\xec\xe5\xed \xf2\xe5\xec\xed\n', 'latin1'),
    ],
    [
      'UTF-16 with its mark',
      Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('[00:00.50]שורה ראשונה, שלום עולם\n', 'utf16le')]),
    ],
  ])('reads lyrics saved in %s as text', async (_label, bytes) => {
    writeFileSync(path.join(dir, 'tagged song.lrc'), bytes);
    expectResolved(
      await shared.app.invoke('read_lrc_file', { filePath: tagged }),
      '[00:00.50]שורה ראשונה, שלום עולם\n',
    );
  });

  it.each([
    ['an audio file without lyrics', 'plain.mp3', 'LRC file not found'],
    ['an empty path', '', 'Invalid file path'],
  ])('fails for %s', async (_label, name, error) => {
    const filePath = name ? path.join(dir, 'elsewhere', name) : '';
    expectRejected(await shared.app.invoke('read_lrc_file', { filePath }), error);
  });
});

describe('read_text_file and write_text_file', () => {
  it.each([
    ['Hebrew and English', 'שלום\nhello\r\n'],
    ['a byte-order mark, kept', '\uFEFF{"a": 1}'],
    ['nothing', ''],
  ])('write then read back %s', async (_label, content) => {
    const file = path.join(dir, `text ${content.length}.json`);
    writeFileSync(file, 'an older, longer content that must disappear entirely');
    expectResolved(await shared.app.invoke('write_text_file', { filePath: file, content }), null);
    expect(readFileSync(file).equals(Buffer.from(content, 'utf8'))).toBe(true);
    expectResolved(await shared.app.invoke('read_text_file', { filePath: file }), content);
  });

  it('refuses text that is not UTF-8', async () => {
    const file = path.join(dir, 'latin1.txt');
    writeFileSync(file, Buffer.from([0x63, 0x61, 0x66, 0xe9]));
    expectRejected(await shared.app.invoke('read_text_file', { filePath: file }), 'stream did not contain valid UTF-8');
  });

  it.each([
    ['read_text_file', { filePath: 'nonexistent-e2e/a.txt' }],
    ['write_text_file', { filePath: 'nonexistent-e2e/a.txt', content: 'x' }],
  ])('%s reports the system error for a missing folder', async (command, args) => {
    const missing = { ...args, filePath: path.join(dir, args.filePath) };
    expectRejected(await shared.app.invoke(command, missing), /\(os error 2\)$/);
  });
});

describe('show_item_in_folder and open_external_url', () => {
  it('hands a file over to the file manager', async () => {
    expectResolved(await shared.app.invoke('show_item_in_folder', { filePath: tagged }), null);
  });

  it.each(['https://example.invalid/a?b=1&c=2;d', 'http://127.0.0.1:9/x'])('hands %s to the browser', async (url) => {
    expectResolved(await shared.app.invoke('open_external_url', { url }), null);
  });

  it.each([
    'javascript:alert(1)',
    'file:///etc/passwd',
    '',
    'example.invalid',
    'https://ok.invalid/\nrm',
    'mailto:someone@example.invalid',
  ])('refuses to open %j', async (url) => {
    expectRejected(await shared.app.invoke('open_external_url', { url }), /./);
  });
});

describe('the bridge', () => {
  it.each([
    ['read_text_file', {}, 'filePath'],
    ['write_text_file', { filePath: 7, content: 'x' }, 'filePath'],
    ['write_text_file', { filePath: '/tmp/never-written.txt' }, 'content'],
    ['scan_directory_native', { dirPath: null }, 'dirPath'],
  ])('rejects %s with arguments %j, naming the argument and the command', async (command, args, key) => {
    const result = await shared.app.invoke(command, args);
    expectRejected(result, new RegExp(key));
    expect(result.value).toContain(command);
  });

  it('rejects an unknown command', async () => {
    expectRejected(await shared.app.invoke('delete_everything', { filePath: '/' }), /delete_everything/);
  });

  it('answers concurrent calls in order, each with its own result', async () => {
    const files = ['a', 'b', 'c', 'd'].map((n) => {
      const file = path.join(dir, `${n}.txt`);
      writeFileSync(file, n.repeat(3));
      return file;
    });
    const results = await shared.app.run(
      (paths: string[]) =>
        Promise.all(
          paths.map((filePath) =>
            (window as unknown as PageWindow).__tunovaHost.invoke('read_text_file', { filePath }),
          ),
        ),
      files,
    );
    expect(results).toEqual(['aaa', 'bbb', 'ccc', 'ddd']);
  });
});
