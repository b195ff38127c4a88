// The player end to end: a folder of tones played through the real program,
// with what the null sink hears checked for crossfades, pitch, speed, the
// volume law and mute; the tray's Next; the repeat modes at the end of the
// queue; and the queues surviving a restart with nothing playing.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { makeTone, tempDir, type ToneFormat } from './harness/fixtures';
import { dominantFrequency, levelOver, recordFor, rms, slice, toneLevel, type Recording } from './harness/sound';
import { TrayBus, quitThroughTray, type TrayItem } from './harness/tray';

const WAV: ToneFormat = { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] };
// Longer than the library's default 30 s short-track filter, so "Play All" lists them.
const SECONDS = 40;
const TONES = [440, 660, 880];
/** Level of a fixture played by a bare media element at volume 1, as the sink's monitor hears it. */
let REF = 0;
/** The start-up volume 0.8 is applied twice (player and main gain): 0.64 of that. */
let FULL = 0;

let app: DesktopApp;
let profile: Profile;
let dir: string;

interface PlayerView {
  name: string | null;
  path: string | null;
  isPlaying: boolean;
  currentIndex: number;
  position: number;
  trackCount: number;
}

/** The player as the page sees it, read through the hidden session handle. */
const view = () =>
  app.run((): PlayerView => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as {
      controller: { getSnapshot(): { currentTrack: { name: string; path: string } | null; isPlaying: boolean } };
      queues: { activeQueue: { currentIndex: number; tracks: unknown[] } };
      engine: { getCurrentTime(): number };
    };
    const p = s.controller.getSnapshot();
    return {
      name: p.currentTrack?.name ?? null,
      path: p.currentTrack?.path ?? null,
      isPlaying: p.isPlaying,
      currentIndex: s.queues.activeQueue.currentIndex,
      position: s.engine.getCurrentTime(),
      trackCount: s.queues.activeQueue.tracks.length,
    };
  });

/** Runs one of the session's operations in the page: `target` is "controller", "sound" or "queues". */
const call = (target: 'controller' | 'sound' | 'queues', method: string, ...args: unknown[]) =>
  app.run(
    (t: string, m: string, a: unknown[]) => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as Record<
        string,
        Record<string, (...x: unknown[]) => unknown>
      >;
      s[t][m](...a);
      return true;
    },
    target,
    method,
    args,
  );

/** Clicks the player bar button with this tooltip, as the user does. */
const clickTitle = (title: string) =>
  app.run((t: string) => {
    const button = document.querySelector<HTMLButtonElement>(`button[title="${t}"]`);
    if (!button) throw new Error(`no button titled ${t}`);
    button.click();
    return true;
  }, title);

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const record = recordFor;

/** First time (s) at which a tone rises above `level`, scanning 20 ms steps. */
function onset(rec: Recording, hz: number, level: number): number {
  const total = rec.samples.length / rec.rate;
  for (let t = 0; t + 0.1 < total; t += 0.02) if (toneLevel(rec, hz, t) > level) return t;
  throw new Error(`${hz} Hz never rose above ${level}`);
}

async function waitPlaying(name: string) {
  return waitFor(`"${name}" to play`, async () => {
    const v = await view();
    return v.isPlaying && v.name === name && v.position > 0.3 ? v : null;
  });
}

/** A 3 s crossfade from `from` to `to` Hz: both heard half-way, only the new one after. */
function expectCrossfade(rec: Recording, from: number, to: number) {
  const t0 = onset(rec, to, FULL * 0.06);
  expect(levelOver(rec, from, t0 - 0.5, t0 - 0.1)).toBeGreaterThan(FULL * 0.85);
  // Linear gains: each about half of full level in the middle (the onset is
  // found a little after the ramp's true start, hence the small shift).
  const mid = t0 + 1.4;
  const oldMid = levelOver(rec, from, mid - 0.15, mid + 0.15);
  const newMid = levelOver(rec, to, mid - 0.15, mid + 0.15);
  expect(oldMid / FULL).toBeGreaterThan(0.3);
  expect(oldMid / FULL).toBeLessThan(0.7);
  expect(newMid / FULL).toBeGreaterThan(0.3);
  expect(newMid / FULL).toBeLessThan(0.75);
  // Gone: at most a trace smeared in by a loaded machine's output, far below its full level.
  expect(levelOver(rec, from, t0 + 3.2, t0 + 3.8)).toBeLessThan(FULL * 0.08);
  expect(levelOver(rec, to, t0 + 3.2, t0 + 3.8)).toBeGreaterThan(FULL * 0.85);
}

beforeAll(async () => {
  dir = tempDir('player');
  for (const hz of TONES) makeTone(dir, WAV, SECONDS, hz);
  profile = newProfile('player');
  app = await DesktopApp.launch({ profile });
  // The reference level: the first tone on a bare element at volume 1, outside any graph.
  const reference = await record(1500, () =>
    app.run(async (file: string) => {
      const w = window as unknown as PageWindow;
      const audio = new Audio(w.__tunovaHost.mediaUrl(file));
      w.__e2eReference = audio;
      await audio.play();
      return true;
    }, `${dir}/tone ${TONES[0]}.wav`),
  );
  await app.run(() => {
    ((window as unknown as PageWindow).__e2eReference as HTMLAudioElement).pause();
    return true;
  });
  REF = levelOver(reference, TONES[0], 0.3, 1.4);
  FULL = REF * 0.8 * 0.8;
  expect(REF).toBeGreaterThan(0.2);
  // The library comes back from its stored path at start-up, as after any restart.
  await app.reloadWithLibrary(dir);
});

afterAll(async () => {
  await app?.kill();
});

describe('playing a folder', () => {
  it('"Play All" plays the folder in order, heard at the square-law level', async () => {
    await waitFor('the library to list the tones', () =>
      app.evaluate<boolean>("document.body.innerText.includes('tone 880')"),
    );
    await app.run(() => {
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'נגן הכל');
      if (!button) throw new Error('no Play All button');
      button.click();
      return true;
    });
    const v = await waitPlaying('tone 440');
    expect(v.trackCount).toBe(3);
    expect(v.currentIndex).toBe(0);
    const rec = await record(1200);
    const heard = slice(rec, 0.2, 1.1);
    // Within 1 % (drop-outs on a loaded machine smear the spectrum a little).
    expect(Math.abs(dominantFrequency(heard).frequency - 440)).toBeLessThan(4.4);
    // Volume 0.8 on the player and again on the main gain: 0.64 of the reference.
    expect(levelOver(rec, 440, 0.2, 1.1) / REF).toBeGreaterThan(0.58);
    expect(levelOver(rec, 440, 0.2, 1.1) / REF).toBeLessThan(0.7);
  });

  it('Next while playing crossfades over 3 s; the old player falls silent', async () => {
    const rec = await record(5500, async () => {
      await sleep(600);
      await clickTitle('השיר הבא (חץ ימינה)');
    });
    expectCrossfade(rec, 440, 660);
    const v = await view();
    expect(v).toMatchObject({ name: 'tone 660', currentIndex: 1, isPlaying: true });
  });

  it('Next while paused starts the next track at once at full level', async () => {
    await clickTitle('השהה (Space)');
    await waitFor('pause', async () => !(await view()).isPlaying);
    const rec = await record(1800, async () => {
      await sleep(600);
      await clickTitle('השיר הבא (חץ ימינה)');
    });
    const t0 = onset(rec, 880, FULL * 0.06);
    // No fade-in: full level within the first 0.2 s.
    expect(levelOver(rec, 880, t0 + 0.05, t0 + 0.2)).toBeGreaterThan(FULL * 0.85);
    // The old track is gone (a loaded machine's output may smear a trace of it in).
    expect(levelOver(rec, 660, t0 + 0.05, t0 + 0.4)).toBeLessThan(FULL * 0.06);
    expect(await view()).toMatchObject({ name: 'tone 880', isPlaying: true, currentIndex: 2 });
  });
});

describe('sound settings', () => {
  beforeAll(async () => {
    await call('queues', 'onPlayTrackAtIndex', 0);
    await waitPlaying('tone 440');
  });

  it.each([
    [6, 622.25],
    [-6, 311.13],
  ])('pitch %i moves the 440 Hz tone to about %d Hz at the sink', async (pitch, expected) => {
    await call('sound', 'setPitch', pitch);
    // The pitch processor is loaded at the first transposition; the sound is shifted once it is in the chain.
    await waitFor('the pitch processor in the chain', () =>
      app.run(
        () =>
          (
            (window as unknown as PageWindow).__tunovaPlayback as {
              engine: { stage(name: 'pitch'): { active: boolean } | null };
            }
          ).engine.stage('pitch')?.active === true,
      ),
    );
    const rec = await record(2500);
    await call('sound', 'setPitch', 0);
    const found = dominantFrequency(slice(rec, 0.5, 2.4)).frequency;
    // The two-tap transposer puts sidebands about 10 Hz apart around the target.
    expect(Math.abs(found - expected) / expected).toBeLessThan(0.02);
  });

  it('speed 1.5 keeps the pitch and plays 1.5 s of the track per second', async () => {
    // Media time against the audio clock of the engine's graph, both read in
    // the page at once, so a loaded machine's stalls (which hold both) and the
    // test's own delays do not count.
    const clocks = () =>
      app.run(() => {
        const e = (window as unknown as PageWindow).__tunovaPlayback as {
          engine: { getCurrentTime(): number; graph: { ctx: AudioContext } };
        };
        return { media: e.engine.getCurrentTime(), audio: e.engine.graph.ctx.currentTime };
      });
    const rateOver = async (ms: number) => {
      const a = await clocks();
      const rec = await record(ms);
      const b = await clocks();
      return { rate: (b.media - a.media) / (b.audio - a.audio), rec };
    };
    const normal = await rateOver(2000);
    expect(normal.rate).toBeGreaterThan(0.9);
    expect(normal.rate).toBeLessThan(1.1);
    await call('sound', 'setSpeed', 1.5);
    try {
      await sleep(300);
      const fast = await rateOver(2500);
      expect(fast.rate).toBeGreaterThan(1.35);
      expect(fast.rate).toBeLessThan(1.65);
      expect(Math.abs(dominantFrequency(slice(fast.rec, 0.3, 2.3)).frequency - 440)).toBeLessThan(4.4);
    } finally {
      await call('sound', 'setSpeed', 1);
    }
  });

  it('volume 0.5 gives a quarter of the full-volume amplitude; mute gives silence', async () => {
    await call('sound', 'onVolumeChange', 1);
    await sleep(400);
    const full = levelOver(await record(1000), 440, 0.1, 0.9);
    await call('sound', 'onVolumeChange', 0.5);
    await sleep(400);
    const half = levelOver(await record(1000), 440, 0.1, 0.9);
    // Volume 1 is the reference level; 0.5 on the player and 0.5 on the main gain is a quarter.
    expect(full / REF).toBeGreaterThan(0.9);
    expect(full / REF).toBeLessThan(1.1);
    expect(half / full).toBeGreaterThan(0.22);
    expect(half / full).toBeLessThan(0.28);

    await call('sound', 'onToggleMute');
    // What is already on its way to the sink (more of it on a loaded machine) plays out first.
    await sleep(1200);
    const muted = await record(800);
    expect(rms(slice(muted, 0.1, 0.8).samples)).toBeLessThan(0.002);
    await call('sound', 'onToggleMute');
    await call('sound', 'onVolumeChange', 0.8);
  });
});

describe('the tray', () => {
  let tray: TrayBus;
  let item: TrayItem;

  beforeAll(async () => {
    tray = TrayBus.connect();
    item = await tray.findItem(app.pid);
  });

  afterAll(() => tray?.close());

  it('"Next Track" does exactly what the Next button does: a skip and a crossfade', async () => {
    await call('queues', 'onPlayTrackAtIndex', 0);
    // The entry starts again from 0 (it may have been playing already).
    await waitFor('the restart', async () => {
      const v = await view();
      return v.name === 'tone 440' && v.position < 3 ? v : null;
    });
    await waitFor(
      '5 s into the track',
      async () => {
        const v = await view();
        return v.name === 'tone 440' && v.position > 5 ? v : null;
      },
      20000,
    );
    const path = (await view()).path!;
    const skipsBefore = await app.run(
      (p: string) =>
        (JSON.parse((window as unknown as PageWindow).__tunovaRecords.getItem('tunova-track-stats') ?? '{}')[p]
          ?.skipCount as number) ?? 0,
      path,
    );
    const rec = await record(5500, async () => {
      await sleep(600);
      await item.click('Next Track');
    });
    expectCrossfade(rec, 440, 660);
    const skipsAfter = await app.run(
      (p: string) =>
        (JSON.parse((window as unknown as PageWindow).__tunovaRecords.getItem('tunova-track-stats') ?? '{}')[p]
          ?.skipCount as number) ?? 0,
      path,
    );
    expect(skipsAfter).toBe(skipsBefore + 1);
    expect(await view()).toMatchObject({ name: 'tone 660', currentIndex: 1 });
  });
});

describe('repeat modes at the end of the queue', () => {
  const setRepeat = (mode: string) =>
    app.run((m: string) => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as {
        controller: { getSnapshot(): { repeatMode: string }; onCycleRepeatMode(): void };
      };
      for (let k = 0; k < 4 && s.controller.getSnapshot().repeatMode !== m; k++) s.controller.onCycleRepeatMode();
      return s.controller.getSnapshot().repeatMode;
    }, mode);

  /** Starts the given entry and jumps to a second before its end. */
  async function nearEnd(index: number) {
    await call('queues', 'onPlayTrackAtIndex', index);
    await waitPlaying(`tone ${TONES[index]}`);
    await call('controller', 'seek', SECONDS - 1);
  }

  it('"off" pauses on the last entry and keeps it current', async () => {
    expect(await setRepeat('off')).toBe('off');
    await nearEnd(2);
    const v = await waitFor('the end of the queue', async () => {
      const s = await view();
      return !s.isPlaying ? s : null;
    });
    expect(v).toMatchObject({ name: 'tone 880', currentIndex: 2 });
    // What is already on its way to the sink plays out first; on a loaded
    // machine a faint tail was still heard 1.2 s after the end, never at 2 s.
    await sleep(2000);
    const rec = await record(700);
    expect(rms(rec.samples)).toBeLessThan(0.002);
  });

  it.each([
    ['all', 2, 0],
    ['folder', 2, 0],
    ['one', 1, 1],
  ])('"%s" at the end of entry %i goes on with entry %i', async (mode, from, to) => {
    expect(await setRepeat(mode)).toBe(mode);
    await nearEnd(from);
    const v = await waitFor(`entry ${to} after the end`, async () => {
      const s = await view();
      return s.isPlaying &&
        s.currentIndex === to &&
        s.name === `tone ${TONES[to]}` &&
        s.position < 3 &&
        s.position > 0.2
        ? s
        : null;
    });
    expect(v.currentIndex).toBe(to);
    await setRepeat('off');
  });
});

describe('window keys', () => {
  it('Space pauses and resumes, Left is previous, Right is next, Ctrl+Left jumps back 5 s', async () => {
    await call('queues', 'onPlayTrackAtIndex', 1);
    await waitFor('the restart', async () => {
      const v = await view();
      return v.name === 'tone 660' && v.position < 3 ? v : null;
    });
    await waitFor(
      '8 s into the track',
      async () => {
        const v = await view();
        return v.name === 'tone 660' && v.position > 8 ? v : null;
      },
      20000,
    );
    await app.run(() => {
      (document.activeElement as HTMLElement | null)?.blur();
      return true;
    });
    const w = await app.mainWindow();
    await app.input(w.id, 'key:space');
    await waitFor('a pause', async () => !(await view()).isPlaying);
    await app.input(w.id, 'key:space');
    await waitFor('playing again', async () => (await view()).isPlaying);
    const before = (await view()).position;
    await app.input(w.id, 'key:ctrl+Left');
    const back = await waitFor('the jump back', async () => {
      const v = await view();
      return v.position < before - 3 ? v : null;
    });
    expect(back.position).toBeGreaterThan(before - 6);
    expect(back.currentIndex).toBe(1);
    await app.input(w.id, 'key:Left');
    await waitFor('the previous entry', async () => {
      const v = await view();
      return v.currentIndex === 0 && v.name === 'tone 440' ? v : null;
    });
    await app.input(w.id, 'key:Right');
    await waitFor('the next entry', async () => {
      const v = await view();
      return v.currentIndex === 1 && v.name === 'tone 660' ? v : null;
    });
  });

  it('leaves Space to a text field that has the focus', async () => {
    await waitPlaying('tone 660');
    await app.run(() => {
      const nav = [...document.querySelectorAll('nav button, nav a')].find((b) =>
        b.textContent?.includes('ספריית תיקיות'),
      );
      (nav as HTMLElement | undefined)?.click();
      return true;
    });
    const focused = await waitFor('the library search field', () =>
      app.run(() => {
        const field = document.querySelector<HTMLInputElement>('input[type="text"]');
        field?.focus();
        return field !== null && document.activeElement === field;
      }),
    );
    expect(focused).toBe(true);
    const w = await app.mainWindow();
    await app.input(w.id, 'key:space');
    await sleep(500);
    expect((await view()).isPlaying).toBe(true);
    const value = await app.run(() => (document.activeElement as HTMLInputElement).value);
    expect(value).toBe(' ');
  });
});

describe('restart', () => {
  it('brings the queues back with their current index and nothing playing', async () => {
    await call('queues', 'onPlayTrackAtIndex', 1);
    await waitPlaying('tone 660');
    expect(await quitThroughTray(app)).toEqual({ code: 0, signal: null });

    app = await DesktopApp.launch({ profile });
    await waitFor('the playback session', () => app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"));
    const v = await view();
    expect(v).toMatchObject({ name: null, isPlaying: false, currentIndex: 1, trackCount: 3 });
    expect(await app.evaluate<boolean>("document.body.innerText.includes('לא מנוגן שיר')")).toBe(true);
    const rec = await record(800);
    expect(rms(rec.samples)).toBeLessThan(0.002);
  });
});
