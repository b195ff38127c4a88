// Live radio on the real program: the stations' hosts are sent to a local
// HTTPS server (a host-resolver rule given to the web engine), which serves a
// plain audio stream, a live HLS stream, a station that stalls, and a host
// that refuses connections. The sound of each station is checked at the sink,
// its card's states in the page, and the queue is never touched. The
// desktop's media controls (MPRIS) hear Playing only once a stream's sound
// flows.
import { execFile } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, waitFor, type PageWindow } from './harness/app';
import { TONE_FORMATS, makeTone, tempDir } from './harness/fixtures';
import { MprisMonitor } from './harness/mprisSignals';
import { medianTone, recordFor, rms, audibleSpan } from './harness/sound';
import { StreamServer, makeHlsSegments } from './harness/streams';

const run = promisify(execFile);
const PLAIN_HZ = 440;
const HLS_HZ = 660;

let app: DesktopApp;
let server: StreamServer;
let mpris: MprisMonitor;

interface CardState {
  state: string | null;
  error: string | null;
}

const card = (id: string) =>
  app.run((station: string): CardState => {
    const element = document.querySelector(`[data-station="${station}"]`);
    return {
      state: element?.getAttribute('data-state') ?? null,
      error: element?.querySelector('[data-testid="station-error"]')?.textContent ?? null,
    };
  }, id);

const waitForCard = (id: string, state: string, timeoutMs = 20000) =>
  waitFor(
    `${id} to be ${state}`,
    async () => {
      const now = await card(id);
      return now.state === state ? now : null;
    },
    timeoutMs,
  );

interface PlayerView {
  name: string | null;
  artist: string | null;
  album: string | null;
  finite: boolean | null;
  isPlaying: boolean;
  queue: { currentIndex: number; paths: string[] };
  radioTime: number;
  bar: string;
}

const player = () =>
  app.run((): PlayerView => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as {
      controller: {
        getSnapshot(): {
          currentTrack: { name: string; artist: string; album: string; duration: number } | null;
          isPlaying: boolean;
        };
      };
      queues: { activeQueue: { currentIndex: number; tracks: { path: string }[] } };
      engine: { radioElement: HTMLMediaElement };
    };
    const p = s.controller.getSnapshot();
    return {
      name: p.currentTrack?.name ?? null,
      artist: p.currentTrack?.artist ?? null,
      album: p.currentTrack?.album ?? null,
      finite: p.currentTrack ? Number.isFinite(p.currentTrack.duration) : null,
      isPlaying: p.isPlaying,
      queue: { currentIndex: s.queues.activeQueue.currentIndex, paths: s.queues.activeQueue.tracks.map((t) => t.path) },
      radioTime: s.engine.radioElement.currentTime,
      bar: document.querySelector('[data-testid="footer"]')?.textContent ?? '',
    };
  });

/** Waits until the radio player has played `seconds` of the stream. */
const waitForSound = (seconds: number) =>
  waitFor(`${seconds} s of the stream`, async () => ((await player()).radioTime > seconds ? true : null), 20000);

async function playerctlStatus(): Promise<string> {
  const { stdout } = await run('playerctl', ['--player=tunova', 'status']);
  return stdout.trim();
}

const button = (id: string) => `[data-station="${id}"] [data-testid="station-button"]`;

beforeAll(async () => {
  const dir = tempDir('radio');
  const mp3 = TONE_FORMATS.find((f) => f.ext === 'mp3')!;
  const plain = makeTone(dir, mp3, 60, PLAIN_HZ);
  const hls = path.join(dir, 'hls');
  mkdirSync(hls);
  makeHlsSegments(hls, HLS_HZ, 60, 2);
  server = await StreamServer.start(dir, {
    '/live-new': { kind: 'stream', file: plain, type: 'audio/mpeg' },
    '/hls/live/2024811/2024811/playlist.m3u8': { kind: 'hls', dir: hls, segmentSeconds: 2, window: 4 },
    '/Kol_Play/Live_Audio/icecast.audio': { kind: 'stall', type: 'audio/mpeg' },
  });
  const rules = [
    server.resolverRule(['live.kcm.fm', 'kanmoreshet.media.kan.org.il', 'cdn.cybercdn.live']),
    // Nothing listens on port 9 here: the station's connection is refused.
    'MAP stream.geulafm.co.il 127.0.0.1:9',
  ].join(',');
  mpris = await MprisMonitor.start();
  app = await DesktopApp.launch({ webEngineArgs: [`--host-resolver-rules=${rules}`, '--ignore-certificate-errors'] });
  await waitFor('the page root', () => app.run(() => document.querySelector('[data-testid="sidebar"]') !== null));
  // A queue with a current entry, which no station may change.
  await app.run(() => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as {
      queues: { loadLibraryIntoQueue(tracks: unknown[]): void };
    };
    s.queues.loadLibraryIntoQueue([
      { id: '/m/a.mp3', name: 'a', artist: 'A', album: 'B', duration: 100, size: 1, path: '/m/a.mp3' },
      { id: '/m/b.mp3', name: 'b', artist: 'A', album: 'B', duration: 100, size: 1, path: '/m/b.mp3' },
    ]);
    return true;
  });
  await app.click('[data-testid="sidebar"] li:nth-child(3) button');
  await waitFor('the radio view', () =>
    app.run(() => document.querySelectorAll('[data-testid="station-card"]').length === 7),
  );
}, 120_000);

afterAll(async () => {
  mpris?.stop();
  await app?.kill();
  await server?.close();
});

describe('live radio', () => {
  it('plays a plain stream from its card as the radio track, outside the queue, and stops it', async () => {
    const queueBefore = (await player()).queue;
    // When the radio player's sound began to flow, by the wall clock, as dbus-monitor stamps its signals.
    await app.run(() => {
      const w = window as unknown as PageWindow;
      const radio = (w.__tunovaPlayback as { engine: { radioElement: HTMLMediaElement } }).engine.radioElement;
      radio.addEventListener('playing', () => (w.__e2eRadioFlowing ??= Date.now()));
    });
    const mark = mpris.mark();
    const heard = await recordFor(3000, async () => {
      await app.click(button('kcm'));
      await waitForCard('kcm', 'playing');
      await waitForSound(1);
    });
    const playing = await player();
    expect(playing).toMatchObject({
      name: 'קול חי מיוזיק',
      artist: 'שידור חי',
      album: '102.5 FM',
      finite: false,
      isPlaying: true,
    });
    expect(playing.queue).toEqual(queueBefore);
    // The bar shows a live stream, not a time.
    expect(playing.bar).toContain('שידור חי');
    const tone = medianTone(audibleSpan(heard));
    expect(Math.abs(tone.frequency - PLAIN_HZ)).toBeLessThan(3);
    expect(tone.purity).toBeGreaterThan(0.8);
    expect(server.requests.get('/live-new')).toBeGreaterThan(0);

    // The media controls hear Playing, and not before the sound flowed.
    const playingAnnounced = await waitFor('MPRIS Playing', () =>
      mpris.statusesSince(mark).find((c) => c.status === 'Playing'),
    );
    const flowing = await app.run(() => (window as unknown as PageWindow).__e2eRadioFlowing as number);
    expect(playingAnnounced.at).toBeGreaterThanOrEqual(flowing);

    const stopMark = mpris.mark();
    await app.click(button('kcm'));
    await waitForCard('kcm', 'idle');
    await waitFor('MPRIS Paused', () => mpris.statusesSince(stopMark).some((c) => c.status === 'Paused'));
    await new Promise((resolve) => setTimeout(resolve, 500));
    const after = await recordFor(1500);
    expect(rms(after.samples)).toBeLessThan(0.005);
    expect(await player()).toMatchObject({ name: 'קול חי מיוזיק', isPlaying: false });
  });

  it('plays an HLS station through hls.js, and another station takes over at once', async () => {
    const heard = await recordFor(3000, async () => {
      await app.click(button('moreshet'));
      await waitForCard('moreshet', 'playing');
      await waitForSound(1);
    });
    const tone = medianTone(audibleSpan(heard));
    expect(Math.abs(tone.frequency - HLS_HZ)).toBeLessThan(3);
    expect(tone.purity).toBeGreaterThan(0.8);

    await app.click(button('kcm'));
    await waitForCard('kcm', 'playing');
    expect((await card('moreshet')).state).toBe('idle');
    await app.click(button('kcm'));
    await waitForCard('kcm', 'idle');
  });

  it('shows the error of a refused station and of a stalled one, while the page and other stations go on', async () => {
    await app.click(button('geula-fm'));
    expect(await waitForCard('geula-fm', 'error')).toEqual({ state: 'error', error: 'לא ניתן להתחבר לתחנה' });
    expect((await player()).isPlaying).toBe(false);

    const stallMark = mpris.mark();
    await app.click(button('kol-play'));
    await waitForCard('kol-play', 'connecting');
    // The stalled start holds up nothing: navigation answers at once.
    await app.click('[data-testid="sidebar"] li:nth-child(4) button');
    await waitFor('the settings view', () =>
      app.run(() => document.querySelector('[data-testid="radio-view"]') === null),
    );
    await app.click('[data-testid="sidebar"] li:nth-child(3) button');
    expect((await card('kol-play')).state).toBe('connecting');
    // Given up after the start limit.
    expect(await waitForCard('kol-play', 'error', 30000)).toEqual({ state: 'error', error: 'לא ניתן להתחבר לתחנה' });
    expect((await player()).isPlaying).toBe(false);
    // No sound ever came: the media controls never heard Playing, and hear Paused at the end.
    await waitFor('MPRIS Paused', async () => (await playerctlStatus()) === 'Paused');
    expect(mpris.statusesSince(stallMark).map((c) => c.status)).not.toContain('Playing');

    // A working station still plays, and its sound is heard.
    const heard = await recordFor(2000, async () => {
      await app.click(button('kcm'));
      await waitForCard('kcm', 'playing');
      await waitForSound(1);
    });
    expect(Math.abs(medianTone(audibleSpan(heard)).frequency - PLAIN_HZ)).toBeLessThan(3);
    await app.click(button('kcm'));
    await waitForCard('kcm', 'idle');
    // The failed stations keep their marks.
    expect((await card('geula-fm')).state).toBe('error');
  }, 90_000);
});
