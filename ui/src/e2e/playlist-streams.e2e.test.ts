// Stream entries of playlists on the real program: an M3U with an https and a
// plain http stream line is imported into a queue, each entry plays as a live
// stream on the radio player (heard at the sink) and the queue writes the
// addresses back on export; a stream address reaches the queue and plays
// through the media controls' OpenUri (playerctl open) and through a later
// start's command line. The streams' hosts are sent to local servers by a
// host-resolver rule; no host is named in the page's policy.
import { execFile } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, startAgain, waitFor, type PageWindow, type Profile } from './harness/app';
import { TONE_FORMATS, makeTone, tempDir } from './harness/fixtures';
import { audibleSpan, medianTone, recordFor } from './harness/sound';
import { StreamServer } from './harness/streams';

const run = promisify(execFile);
const SECURE = 'https://streams.test';
const PLAIN = 'http://plain.test';
const SECURE_HZ = 440;
const PLAIN_HZ = 660;

let app: DesktopApp;
let profile: Profile;
let dir: string;
let secure: StreamServer;
let plain: StreamServer;

interface PageView {
  queue: { name: string; path: string; duration: number }[];
  currentIndex: number;
  current: { name: string; path: string } | null;
  isPlaying: boolean;
  radioTime: number;
  rows: string[];
  bar: string;
}

const page = () =>
  app.run((): PageView => {
    const w = window as unknown as PageWindow;
    const s = w.__tunovaPlayback as {
      controller: { getSnapshot(): { currentTrack: { name: string; path: string } | null; isPlaying: boolean } };
      queues: { activeQueue: { currentIndex: number; tracks: { name: string; path: string; duration: number }[] } };
      engine: { radioElement: HTMLMediaElement };
    };
    const p = s.controller.getSnapshot();
    const q = s.queues.activeQueue;
    return {
      queue: q.tracks.map((t) => ({ name: t.name, path: t.path, duration: t.duration })),
      currentIndex: q.currentIndex,
      current: p.currentTrack ? { name: p.currentTrack.name, path: p.currentTrack.path } : null,
      isPlaying: p.isPlaying,
      radioTime: s.engine.radioElement.currentTime,
      rows: [...document.querySelectorAll('[data-testid="queue-row"] bdi')].map((b) => b.textContent ?? ''),
      bar: document.querySelector('[data-testid="footer"]')?.textContent ?? '',
    };
  });

/**
 * Waits until `url` is the current track, playing, and the radio player has
 * played past a second of it; a timeout names the player's last state and
 * the page's console.
 */
async function waitForStream(url: string): Promise<PageView> {
  let last: PageView | null = null;
  try {
    return await waitFor(
      `${url} to play`,
      async () => {
        last = await page();
        return last.current?.path === url && last.isPlaying && last.radioTime > 1 ? last : null;
      },
      20000,
    );
  } catch (error) {
    throw new Error(`${String(error)}\nlast: ${JSON.stringify(last)}\nconsole: ${app.console.slice(-10).join('\n')}`);
  }
}

/** Answers the next file dialog with `answer` and keeps the page's messages. */
const answerDialogs = (answer: string) =>
  app.run((a: string) => {
    const w = window as unknown as PageWindow;
    w.__e2eMessages = [];
    w.__tunovaHost.openFileDialog = async () => a;
    w.__tunovaHost.saveFileDialog = async () => a;
    w.__tunovaHost.message = async (text) => void (w.__e2eMessages as string[]).push(text);
    return true;
  }, answer);

const nextMessage = () =>
  waitFor('a message', () =>
    app.run(() => ((window as unknown as PageWindow).__e2eMessages as string[]).shift() ?? null),
  );

const clickButton = (name: string) =>
  app.run((n: string) => {
    const button = [...document.querySelectorAll<HTMLButtonElement>('button')].find(
      (b) => b.getAttribute('aria-label') === n || b.textContent?.trim() === n,
    );
    if (!button) throw new Error(`no button ${n}`);
    button.click();
    return true;
  }, name);

beforeAll(async () => {
  dir = tempDir('playlist-streams');
  const mp3 = TONE_FORMATS.find((f) => f.ext === 'mp3')!;
  const low = makeTone(dir, mp3, 60, SECURE_HZ);
  const high = makeTone(dir, mp3, 60, PLAIN_HZ);
  const stream = (file: string) => ({ kind: 'stream' as const, file, type: 'audio/mpeg' });
  secure = await StreamServer.start(dir, {
    '/live.mp3': stream(low),
    '/opened.mp3': stream(low),
    '/handed.mp3': stream(low),
  });
  plain = await StreamServer.start(dir, { '/plain': stream(high) }, true);
  const rules = `${secure.resolverRule(['streams.test'])},${plain.resolverRule(['plain.test'])}`;
  profile = newProfile('playlist-streams');
  app = await DesktopApp.launch({
    profile,
    webEngineArgs: [`--host-resolver-rules=${rules}`, '--ignore-certificate-errors'],
  });
  await waitFor('the playback session', () => app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"));
  await app.click('footer button[title="תור השמעה"]');
  await waitFor('the queue panel', () => app.run(() => document.querySelector('[data-testid="queue-panel"]') !== null));
}, 120_000);

afterAll(async () => {
  await app?.kill();
  await secure?.close();
  await plain?.close();
});

describe('stream entries', () => {
  it('of an M3U play as live streams, named by #EXTINF or address, and export back as addresses', async () => {
    const list = path.join(dir, 'radio.m3u');
    // As another player exports a list: an #EXTINF title for one stream, none for the other.
    writeFileSync(list, `#EXTM3U\n#EXTINF:-1,Tone Radio\n${SECURE}/live.mp3\n${PLAIN}/plain\n`);
    await answerDialogs(list);
    await clickButton('ייבוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יובאה בהצלחה!');
    const imported = await page();
    expect(imported.queue).toEqual([
      { name: 'Tone Radio', path: `${SECURE}/live.mp3`, duration: 0 },
      { name: `${PLAIN}/plain`, path: `${PLAIN}/plain`, duration: 0 },
    ]);
    expect(imported.rows).toEqual(['Tone Radio', `${PLAIN}/plain`]);

    const heard = await recordFor(3000, async () => {
      await app.click('[data-testid="queue-row"][data-index="0"]');
      await waitForStream(`${SECURE}/live.mp3`);
    });
    const tone = medianTone(audibleSpan(heard));
    expect(Math.abs(tone.frequency - SECURE_HZ)).toBeLessThan(3);
    expect(secure.requests.get('/live.mp3')).toBeGreaterThan(0);
    const playing = await page();
    expect(playing.current).toEqual({ name: 'Tone Radio', path: `${SECURE}/live.mp3` });
    expect(playing.bar).toContain('Tone Radio');
    // What the stream's medium tells of its length stays out of the queue: the entry keeps none.
    expect(playing.queue[0].duration).toBe(0);

    // A plain http stream plays as it is, from the app's secure origin.
    const plainHeard = await recordFor(3000, async () => {
      await app.click('[data-testid="queue-row"][data-index="1"]');
      await waitForStream(`${PLAIN}/plain`);
    });
    expect(Math.abs(medianTone(audibleSpan(plainHeard)).frequency - PLAIN_HZ)).toBeLessThan(3);
    expect(plain.requests.get('/plain')).toBeGreaterThan(0);

    const exported = path.join(dir, 'back.m3u8');
    await answerDialogs(exported);
    await clickButton('ייצוא רשימת השמעה (JSON או M3U)');
    expect(await nextMessage()).toBe('רשימת ההשמעה יוצאה בהצלחה!');
    const lines = readFileSync(exported, 'utf8').split('\n');
    expect(lines).toContain('#EXTINF:-1,Tone Radio');
    expect(lines.filter((l) => !l.startsWith('#') && l !== '')).toEqual([`${SECURE}/live.mp3`, `${PLAIN}/plain`]);
  });

  it('reach the queue and play from the media controls (playerctl open)', async () => {
    const url = `${SECURE}/opened.mp3`;
    await run('playerctl', ['--player=tunova', 'open', url]);
    const v = await waitForStream(url);
    expect(v.queue.at(-1)).toEqual({ name: url, path: url, duration: 0 });
    expect(v.currentIndex).toBe(v.queue.length - 1);
    expect(secure.requests.get('/opened.mp3')).toBeGreaterThan(0);
    const { stdout } = await run('playerctl', ['--player=tunova', 'metadata', 'xesam:url']);
    expect(stdout.trim()).toBe(url);
  });

  it('reach the queue and play from a later start of the program', async () => {
    const url = `${SECURE}/handed.mp3`;
    const second = await startAgain(profile, [url]);
    expect(second.code).toBe(0);
    const v = await waitForStream(url);
    expect(v.queue.at(-1)).toEqual({ name: url, path: url, duration: 0 });
    expect(secure.requests.get('/handed.mp3')).toBeGreaterThan(0);
  });
});
