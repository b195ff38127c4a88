// The player on the Linux desktop, end to end: started with files on its
// command line, the one player on the session bus, steered by playerctl over
// MPRIS (status, metadata of the playing track, play-pause, next, previous,
// position and seek, volume, rate, loop, shuffle, stop, open), with its Seeked
// and PropertiesChanged signals seen by dbus-monitor; a second start hands its
// files to the first and ends with 0; mistakes on the command line are
// answered without touching the running player, and missing files are named
// while the others still open.
//
// The host only mirrors what the page reports, so every value playerctl
// reads back after a request has made the whole trip: bus → host → page →
// player → report → host → bus.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, startAgain, waitFor, type PageWindow, type Profile } from './harness/app';
import { makeTaggedTone, tempDir, type ToneFormat } from './harness/fixtures';
import { callPlayerObject, playbackStatusChanges } from './harness/mprisSignals';

const run = promisify(execFile);
const MP3: ToneFormat = { name: 'MP3', ext: 'mp3', codec: ['-c:a', 'libmp3lame', '-b:a', '96k'] };
const SECONDS = 30;

let app: DesktopApp;
let profile: Profile;
let dir: string;
let monitor: ChildProcess;
let signals = '';
const files: Record<string, string> = {};

async function playerctl(...args: string[]): Promise<string> {
  const { stdout } = await run('playerctl', ['--player=tunova', ...args]);
  return stdout.trim();
}

/** The page's player and active queue, read through its session handle. */
const page = () =>
  app.run(() => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as {
      controller: {
        getSnapshot(): {
          currentTrack: { path: string } | null;
          isPlaying: boolean;
          shuffle: boolean;
          repeatMode: string;
        };
      };
      queues: { activeQueue: { currentIndex: number; tracks: { path: string }[] } };
      settings: { get(key: string): unknown };
      engine: { getCurrentTime(): number };
    };
    const p = s.controller.getSnapshot();
    return {
      path: p.currentTrack?.path ?? null,
      isPlaying: p.isPlaying,
      shuffle: p.shuffle,
      repeat: p.repeatMode,
      volume: s.settings.get('volume') as number,
      speed: s.settings.get('speed') as number,
      position: s.engine.getCurrentTime(),
      queue: s.queues.activeQueue.tracks.map((t) => t.path),
      currentIndex: s.queues.activeQueue.currentIndex,
    };
  });

const until = (what: string, probe: () => Promise<boolean>) => waitFor(what, probe, 20000, 150);
const titleIs = (title: string) =>
  until(`"${title}" to be the track`, async () => (await playerctl('metadata', 'title')) === title);
const statusIs = (status: string) => until(`status ${status}`, async () => (await playerctl('status')) === status);

beforeAll(async () => {
  dir = tempDir('desktop');
  mkdirSync(path.join(dir, 'More'));
  const tone = (name: string, title: string) =>
    (files[title] = makeTaggedTone(path.join(dir, name), MP3, { title, artist: 'Band', album: 'LP' }, SECONDS));
  tone('one.mp3', 'One');
  tone('two.mp3', 'Two');
  tone('שלוש.mp3', 'Three');
  tone('More/a.mp3', 'Four');
  tone('More/b.mp3', 'Five');
  tone('six.mp3', 'Six');
  writeFileSync(path.join(dir, 'list.m3u8'), '#EXTM3U\n#EXTINF:30,Band - Six\nsix.mp3\n');

  // Every signal of the player's object, from before it starts.
  monitor = spawn('dbus-monitor', ['--session', "type='signal',path='/org/mpris/MediaPlayer2'"], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  monitor.stdout?.on('data', (chunk: Buffer) => (signals += chunk.toString()));

  profile = newProfile('desktop');
  app = await DesktopApp.launch({ profile, args: [files.One, files.Two] });
});

afterAll(async () => {
  monitor?.kill();
  await app?.kill();
});

describe('the command line and MPRIS with the real player', () => {
  it('plays the files of its command line and shows the playing track to playerctl', async () => {
    await statusIs('Playing');
    await titleIs('One');
    expect(await playerctl('metadata', '--format', '{{artist}}|{{album}}|{{xesam:url}}')).toBe(
      `Band|LP|file://${files.One}`,
    );
    // The length comes once the player has read the file.
    await until(
      'the length',
      async () => Math.abs(Number(await playerctl('metadata', 'mpris:length')) / 1e6 - SECONDS) < 0.2,
    );
    const p = await page();
    expect(p.queue).toEqual([files.One, files.Two]);
    expect(p.currentIndex).toBe(0);
  });

  it('is the one player on the bus, so a media key (plain play-pause) pauses and plays it', async () => {
    // The web engine's own media session would add a second player once
    // sound plays; playerctl without --player (what a media key runs) would
    // then pause only the engine's element behind the player's back.
    await statusIs('Playing');
    const { stdout } = await run('playerctl', ['--list-all']);
    expect(stdout.trim().split('\n')).toEqual(['tunova']);
    await run('playerctl', ['play-pause']);
    await statusIs('Paused');
    expect((await page()).isPlaying).toBe(false);
    await run('playerctl', ['play-pause']);
    await statusIs('Playing');
    expect((await page()).isPlaying).toBe(true);
  });

  it('pauses and plays on play-pause, stops and plays again', async () => {
    await playerctl('play-pause');
    await statusIs('Paused');
    expect((await page()).isPlaying).toBe(false);
    await playerctl('play-pause');
    await statusIs('Playing');
    await playerctl('stop');
    await statusIs('Stopped');
    await playerctl('play');
    await statusIs('Playing');
    await titleIs('One');
  });

  it('moves to the next and the previous track', async () => {
    await playerctl('next');
    await titleIs('Two');
    expect((await page()).path).toBe(files.Two);
    await playerctl('previous');
    await titleIs('One');
    expect((await page()).currentIndex).toBe(0);
  });

  it('sets and moves the position, and says so with Seeked', async () => {
    /** Waits for a Seeked signal after `from` in the monitor's output whose place (s) passes `check`. */
    const seeked = (what: string, from: number, check: (seconds: number) => boolean) =>
      until(`Seeked ${what}`, async () =>
        [...signals.slice(from).matchAll(/member=Seeked[^\n]*\n\s*int64 (\d+)/g)].some((m) =>
          check(Number(m[1]) / 1e6),
        ),
      );
    // A playing position is read a moment after the request, so it may be a little on.
    let from = signals.length;
    await playerctl('position', '10');
    await until('the position near 10 s', async () => {
      const at = Number(await playerctl('position'));
      return at >= 10 && at < 12.5;
    });
    expect((await page()).position).toBeGreaterThanOrEqual(10);
    await seeked('at 10 s', from, (at) => at >= 10 && at < 10.5);

    from = signals.length;
    await playerctl('position', '5+');
    await until('the position 5 s on', async () => Number(await playerctl('position')) >= 15);
    await seeked('5 s on', from, (at) => at >= 15 && at < 18);

    from = signals.length;
    await playerctl('position', '8-');
    await until('the position 8 s back', async () => {
      const at = Number(await playerctl('position'));
      return at >= 7 && at < 12;
    });
    await seeked('8 s back', from, (at) => at >= 7 && at < 11);
  });

  it('stays Playing through Next, Previous and seeks while playing', async () => {
    await statusIs('Playing');
    const from = signals.length;
    await playerctl('next');
    await titleIs('Two');
    await until('Two to play', async () => (await page()).position > 0.5);
    await playerctl('position', '12');
    await until('the position near 12 s', async () => (await page()).position >= 12);
    await playerctl('position', '4+');
    await until('the position 4 s on', async () => (await page()).position >= 16);
    await playerctl('previous');
    await titleIs('One');
    await until('One to play', async () => (await page()).position > 0.5);
    // Time for a late report to arrive.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const span = signals.slice(from);
    // The watch saw the span: the two track changes are in it.
    expect(span.match(/string "Metadata"/g)?.length ?? 0).toBeGreaterThanOrEqual(2);
    expect(playbackStatusChanges(span).filter((c) => c.status !== 'Playing')).toEqual([]);
    expect(await playerctl('status')).toBe('Playing');
  });

  it('follows volume, rate, loop and shuffle requests', async () => {
    await playerctl('volume', '0.4');
    await until('volume 0.4', async () => Number(await playerctl('volume')) === 0.4);
    expect((await page()).volume).toBe(0.4);

    await callPlayerObject('org.freedesktop.DBus.Properties.Set', 'org.mpris.MediaPlayer2.Player', 'Rate', '<1.5>');
    await until('speed 1.5', async () => (await page()).speed === 1.5);

    for (const [loop, repeat] of [
      ['Track', 'one'],
      ['Playlist', 'all'],
      ['None', 'off'],
    ]) {
      await playerctl('loop', loop);
      await until(`loop ${loop}`, async () => (await playerctl('loop')) === loop);
      expect((await page()).repeat).toBe(repeat);
    }
    await playerctl('shuffle', 'On');
    await until('shuffle on', async () => (await playerctl('shuffle')) === 'On');
    expect((await page()).shuffle).toBe(true);
    await playerctl('shuffle', 'Off');
    await until('shuffle off', async () => (await playerctl('shuffle')) === 'Off');

    // Every change went out as PropertiesChanged.
    const changes = signals.split('\nsignal ').filter((s) => s.includes('member=PropertiesChanged'));
    for (const name of ['PlaybackStatus', 'Metadata', 'Volume', 'Rate', 'LoopStatus', 'Shuffle']) {
      expect(
        changes.some((c) => c.includes(`string "${name}"`)),
        name,
      ).toBe(true);
    }
  });

  it('answers a wrong property value or argument with InvalidArgs and changes nothing', async () => {
    const before = await page();
    const call = (method: string, ...args: string[]) =>
      callPlayerObject(method, ...args).then(
        () => 'answered',
        (error: { stderr?: string }) => error.stderr ?? String(error),
      );
    const set = (name: string, value: string) =>
      call('org.freedesktop.DBus.Properties.Set', 'org.mpris.MediaPlayer2.Player', name, value);
    for (const [name, value, says] of [
      ['LoopStatus', "<'Bogus'>", 'Unknown loop status: Bogus'],
      ['Volume', "<'loud'>", "Volume takes a value of type 'd', not 's'"],
      ['Rate', '<true>', "Rate takes a value of type 'd', not 'b'"],
      ['Shuffle', "<'yes'>", "Shuffle takes a value of type 'b', not 's'"],
    ]) {
      const answer = await set(name, value);
      expect(answer, name).toContain('org.freedesktop.DBus.Error.InvalidArgs');
      expect(answer, name).toContain(says);
    }
    const track = await playerctl('metadata', 'mpris:trackid');
    expect(await call('org.mpris.MediaPlayer2.Player.SetPosition', track, 'int64 -5')).toContain(
      'org.freedesktop.DBus.Error.InvalidArgs',
    );
    // A right value still answers, and the player is as it was.
    expect(await set('LoopStatus', "<'None'>")).toBe('answered');
    const after = await page();
    expect([after.repeat, after.volume, after.speed, after.shuffle]).toEqual([
      before.repeat,
      before.volume,
      before.speed,
      before.shuffle,
    ]);
  });

  it('a second start hands its files, folders and playlists to the running player, which shows itself', async () => {
    await app.closeWindow((await app.mainWindow()).id);
    await until('the window to hide', async () => !(await app.mainWindow()).mapped);
    const before = (await page()).queue.length;

    const second = await startAgain(profile, [files.Three, path.join(dir, 'More'), path.join(dir, 'list.m3u8')]);
    expect(second).toMatchObject({ code: 0 });
    await titleIs('Three');
    const p = await page();
    expect(p.queue.slice(before)).toEqual([files.Three, files.Four, files.Five, files.Six]);
    expect(p.currentIndex).toBe(before);
    await until('the window to come back', async () => (await app.mainWindow()).mapped);
    expect(app.running).toBe(true);
  });

  it('opens a file URI and a folder URI from the media controls in the active queue, and refuses other files', async () => {
    await playerctl('open', `file://${encodeURI(files.Five)}`);
    await titleIs('Five');
    expect((await page()).queue.at(-1)).toBe(files.Five);

    const before = (await page()).queue.length;
    await playerctl('open', `file://${encodeURI(path.join(dir, 'More'))}`);
    await titleIs('Four');
    expect((await page()).queue.slice(before)).toEqual([files.Four, files.Five]);

    // Not an audio file, a playlist or a folder: nothing reaches the queue.
    writeFileSync(path.join(dir, 'notes.txt'), 'private');
    const queue = (await page()).queue.length;
    await playerctl('open', `file://${encodeURI(path.join(dir, 'notes.txt'))}`).catch(() => '');
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect((await page()).queue.length).toBe(queue);
  });

  it('answers --help, --version and mistakes itself, without a display and leaving the player alone', async () => {
    const queue = (await page()).queue.length;
    const noDisplay = { DISPLAY: '', WAYLAND_DISPLAY: '' };
    const help = await startAgain(profile, ['--help'], noDisplay);
    expect(help.code).toBe(0);
    expect(help.stdout).toMatch(/^Usage: tunova-desktop /);
    const version = await startAgain(profile, ['--version'], noDisplay);
    expect(version).toMatchObject({ code: 0, stdout: expect.stringMatching(/^Tunova Desktop \d+\.\d+\.\d+\n$/) });

    const unknown = await startAgain(profile, ['--frobnicate', files.One], noDisplay);
    expect(unknown.code).toBe(2);
    expect(unknown.stderr).toContain("tunova-desktop: unknown option '--frobnicate'");
    const missing = await startAgain(profile, [path.join(dir, 'gone.mp3')], noDisplay);
    expect(missing.code).toBe(1);
    expect(missing.stderr).toBe(`tunova-desktop: no such file or folder: ${path.join(dir, 'gone.mp3')}\n`);

    expect((await page()).queue.length).toBe(queue);
    expect(app.running).toBe(true);
  });

  it('opens the files that are there when some of the line are missing, and names the missing ones', async () => {
    const before = (await page()).queue.length;
    const gone = path.join(dir, 'gone.mp3');
    const second = await startAgain(profile, [gone, files.Two]);
    expect(second.code).toBe(1);
    expect(second.stderr.split('\n')[0]).toBe(`tunova-desktop: no such file or folder: ${gone}`);
    await titleIs('Two');
    expect((await page()).queue.slice(before)).toEqual([files.Two]);
  });
});
