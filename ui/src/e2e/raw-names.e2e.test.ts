// Files whose names are not valid UTF-8 (a Latin-1 archive, a copy from an old
// Windows disk), from the scan through the page to every later command. The
// scan gives such files a path in which the name's bytes are escaped; the page
// keeps it as it is and hands it back, and the host finds the file again.
import { execFile } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, startAgain, waitFor, type PageWindow, type Settled } from './harness/app';
import { TONE_FORMATS, makeTone, tempDir } from './harness/fixtures';

interface Track {
  id: string;
  name: string;
  path: string;
}
interface Folder {
  name: string;
  path: string;
  subfolders: Folder[];
  tracks: Track[];
}

/** A path of raw bytes: the folder's path (UTF-8) followed by byte strings. */
function rawPath(base: string, ...parts: Buffer[]): Buffer {
  return Buffer.concat([Buffer.from(base), ...parts.flatMap((part) => [Buffer.from('/'), part])]);
}

function ok(result: Settled): unknown {
  expect(result, JSON.stringify(result)).toMatchObject({ ok: true });
  return result.value;
}

let app: DesktopApp;
let dir: string;
// "Café" and "über.mp3" in Latin-1: 0xE9 and 0xFC are not UTF-8 on their own.
const folderName = Buffer.from([0x43, 0x61, 0x66, 0xe9]);
const trackName = Buffer.from([0xfc, 0x62, 0x65, 0x72, 0x2e, 0x6d, 0x70, 0x33]);
const lyricsName = Buffer.from([0xfc, 0x62, 0x65, 0x72, 0x2e, 0x6c, 0x72, 0x63]);

beforeAll(async () => {
  const mp3 = TONE_FORMATS.find((f) => f.ext === 'mp3');
  if (!mp3) throw new Error('no MP3 format');
  dir = tempDir('raw-names');
  const tone = makeTone(dir, mp3, 1);
  mkdirSync(rawPath(dir, folderName));
  copyFileSync(tone, rawPath(dir, folderName, trackName));
  writeFileSync(rawPath(dir, folderName, lyricsName), '[00:00.50]la la\n');
  app = await DesktopApp.launch();
});

afterAll(async () => {
  await app?.kill();
});

describe('a file whose name is not UTF-8', () => {
  it('is scanned, and its id leads every command back to the file', async () => {
    const root = ok(await app.invoke('scan_directory_native', { dirPath: dir })) as Folder;
    const folder = root.subfolders[0];
    const track = folder?.tracks[0];
    if (!track) throw new Error(`no track in ${JSON.stringify(root)}`);
    // Shown with a replacement character, kept with its bytes.
    expect(track.name).toBe('\uFFFDber');
    expect(track.id).toBe(track.path);
    expect(track.id).not.toContain('\uFFFD');

    ok(await app.invoke('parse_metadata_native', { filePath: track.id }));
    expect(ok(await app.invoke('read_lrc_file', { filePath: track.id }))).toBe('[00:00.50]la la\n');
    expect(ok(await app.invoke('write_mp3_tags', { filePath: track.id, tags: { title: 'Über' } }))).toBe(true);
    const tags = ok(await app.invoke('parse_metadata_native', { filePath: track.id })) as { title: string };
    expect(tags.title).toBe('Über');
    // The tag went into the file itself, and no other file was made.
    expect(
      readFileSync(rawPath(dir, folderName, trackName))
        .subarray(0, 3)
        .toString(),
    ).toBe('ID3');
    expect(readdirSync(rawPath(dir, folderName))).toHaveLength(2);

    // A playlist saved beside it, under the folder's escaped path.
    const list = `${folder.path}/list.json`;
    ok(await app.invoke('write_text_file', { filePath: list, content: '[]' }));
    expect(readFileSync(rawPath(dir, folderName, Buffer.from('list.json'))).toString()).toBe('[]');
    expect(ok(await app.invoke('read_text_file', { filePath: list }))).toBe('[]');
  });

  it('plays through the media address, which opens the file by its bytes', async () => {
    const root = ok(await app.invoke('scan_directory_native', { dirPath: dir })) as Folder;
    const track = root.subfolders[0]?.tracks[0];
    if (!track) throw new Error(`no track in ${JSON.stringify(root)}`);
    const size = readFileSync(rawPath(dir, folderName, trackName)).length;
    const got = await app.run(
      (id: string) =>
        new Promise<{ status: number; length: number }>((resolve) => {
          const req = new XMLHttpRequest();
          req.open('GET', (window as unknown as PageWindow).__tunovaHost.mediaUrl(id));
          req.responseType = 'arraybuffer';
          req.onload = () => resolve({ status: req.status, length: (req.response as ArrayBuffer).byteLength });
          req.onerror = () => resolve({ status: -1, length: 0 });
          req.send();
        }),
      track.id,
    );
    expect(got).toEqual({ status: 200, length: size });
    // The engine's media element decodes it: its length becomes known.
    const duration = await app.run(
      (id: string) =>
        new Promise<number>((resolve) => {
          const audio = new Audio((window as unknown as PageWindow).__tunovaHost.mediaUrl(id));
          audio.onloadedmetadata = () => resolve(audio.duration);
          audio.onerror = () => resolve(-1);
        }),
      track.id,
    );
    expect(duration).toBeGreaterThan(0.5);
  });
});

/** The page's active queue and current track, by path. */
const playing = () =>
  app.run(() => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as {
      controller: { getSnapshot(): { currentTrack: { path: string } | null } };
      queues: { activeQueue: { tracks: { path: string }[] } };
    };
    return {
      current: s.controller.getSnapshot().currentTrack?.path ?? null,
      queue: s.queues.activeQueue.tracks.map((t) => t.path),
    };
  });

/** The path text the page keeps for the track: each byte that is not UTF-8 as U+EF00 plus the byte. */
const escaped = (bytes: Buffer) =>
  [...bytes].map((b) => (b < 0x80 ? String.fromCharCode(b) : String.fromCharCode(0xef00 + b))).join('');

/** Waits until `path` is the current track and the queue's last entry. */
const untilPlaying = (path: string) =>
  waitFor(
    `${JSON.stringify(path)} to be the current track`,
    async () => {
      const p = await playing();
      return p.current === path && p.queue.at(-1) === path;
    },
    20000,
    150,
  );

describe('a file whose name is not UTF-8, named from outside', () => {
  const run = promisify(execFile);
  const trackText = () => `${dir}/${escaped(folderName)}/${escaped(trackName)}`;
  const fileAddress = () =>
    `file://${encodeURI(dir)}/${[...folderName, 0x2f, ...trackName]
      .map((b) => (b < 0x80 && b !== 0x25 ? String.fromCharCode(b) : `%${b.toString(16).toUpperCase()}`))
      .join('')}`;

  it('opens from the command line of a second start, by its bytes and by its file address', async () => {
    const before = (await playing()).queue.length;
    const second = await startAgain(app.profile, [rawPath(dir, folderName, trackName)]);
    expect(second.code).toBe(0);
    await untilPlaying(trackText());

    const third = await startAgain(app.profile, [fileAddress()]);
    expect(third.code).toBe(0);
    await waitFor('the second entry', async () => (await playing()).queue.length === before + 2, 20000, 150);
    expect((await playing()).queue.slice(before)).toEqual([trackText(), trackText()]);
  });

  it('opens from the media controls, by its escaped file address', async () => {
    // This player's own name on the bus: another player may hold the plain one.
    const bus = (...args: string[]) => run('gdbus', ['call', '--session', ...args]);
    const plain = 'org.mpris.MediaPlayer2.tunova';
    const owner = await bus(
      '--dest',
      'org.freedesktop.DBus',
      '--object-path',
      '/org/freedesktop/DBus',
      '--method',
      'org.freedesktop.DBus.GetConnectionUnixProcessID',
      plain,
    ).catch(() => ({ stdout: '' }));
    const name = owner.stdout.includes(`${app.pid}`) ? plain : `${plain}.instance${app.pid}`;
    const before = (await playing()).queue.length;
    await bus(
      '--dest',
      name,
      '--object-path',
      '/org/mpris/MediaPlayer2',
      '--method',
      'org.mpris.MediaPlayer2.Player.OpenUri',
      fileAddress(),
    );
    await waitFor('the entry', async () => (await playing()).queue.length === before + 1, 20000, 150);
    await untilPlaying(trackText());

    // The same name spelt in UTF-8 is another file, which is not there.
    const utf8 = fileAddress().replace('%E9', '%C3%A9');
    const refused = await bus(
      '--dest',
      name,
      '--object-path',
      '/org/mpris/MediaPlayer2',
      '--method',
      'org.mpris.MediaPlayer2.Player.OpenUri',
      utf8,
    ).then(
      () => '',
      (error: { stderr?: string }) => error.stderr ?? '',
    );
    expect(refused).toContain('org.freedesktop.DBus.Error.InvalidArgs');
  });

  it('plays when the program starts with it on its command line', async () => {
    // One player at a time: the first goes before the next starts.
    await app.kill();
    app = await DesktopApp.launch({ args: [rawPath(dir, folderName, trackName)] });
    await untilPlaying(trackText());
  });
});
