// The settings view end to end: its sliders drawn with their thumb at rest,
// the equalizer's Bass Boost heard at the null sink against the equalizer
// switched off, sound check switched on and off at the sink, the stop at the
// end of the current track, the sleep timer's fade to silence, and which
// settings a restart keeps. The controls are used as the user uses them; only
// the sleep timer's countdown is started through the page's state, since its
// shortest button is fifteen minutes long.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { makeTone, tempDir, type ToneFormat } from './harness/fixtures';
import { nearWhitePixels } from './harness/pixels';
import { levelOver, recordFor, rms, slice, type Recording } from './harness/sound';
import { quitThroughTray } from './harness/tray';

const WAV: ToneFormat = { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] };
// Longer than the library's default 30 s short-track filter, so "Play All" lists them.
const SECONDS = 40;
const BASS_HZ = 62;
// In the library's (name) order, which is the queue's order after "Play All".
const TONES = [440, BASS_HZ, 660];

let app: DesktopApp;
let profile: Profile;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

interface PlayerView {
  name: string | null;
  isPlaying: boolean;
  currentIndex: number;
  position: number;
}

type Session = {
  controller: {
    getSnapshot(): { currentTrack: { name: string } | null; isPlaying: boolean };
    seek(s: number): void;
    pause(): void;
  };
  queues: { activeQueue: { currentIndex: number }; onPlayTrackAtIndex(i: number): void };
  engine: { getCurrentTime(): number };
  sound: { onVolumeChange(v: number): void };
  sleepTimer: { startCountdown(s: number): void; getSnapshot(): { remaining: number | null; endOfSong: boolean } };
};

const view = () =>
  app.run((): PlayerView => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
    const p = s.controller.getSnapshot();
    return {
      name: p.currentTrack?.name ?? null,
      isPlaying: p.isPlaying,
      currentIndex: s.queues.activeQueue.currentIndex,
      position: s.engine.getCurrentTime(),
    };
  });

/**
 * Clicks the button (or label) whose text is exactly `text` (or begins with
 * it, for a label with a badge beside its text), as the user does.
 */
const click = (text: string, { startsWith = false } = {}) =>
  app.run(
    (t: string, prefix: boolean) => {
      const target = [...document.querySelectorAll<HTMLElement>('button, label')].find((b) => {
        const own = b.textContent?.trim() ?? '';
        return prefix ? own.startsWith(t) : own === t;
      });
      if (!target) throw new Error(`nothing to click reads ${t}`);
      target.click();
      return true;
    },
    text,
    startsWith,
  );

/** Moves the slider with this label to a value, as dragging it does (React hears the input event). */
const setSlider = (label: string, value: number) =>
  app.run(
    (l: string, v: number) => {
      const input = document.querySelector<HTMLInputElement>(`input[aria-label="${l}"]`);
      if (!input) throw new Error(`no slider ${l}`);
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, String(v));
      input.dispatchEvent(new Event('input', { bubbles: true }));
      return input.value;
    },
    label,
    value,
  );

const statusText = () =>
  app.run(() => document.querySelector('[data-testid="sleep-timer-status"]')?.textContent ?? null);

async function waitPlaying(name: string) {
  return waitFor(`"${name}" to play`, async () => {
    const v = await view();
    return v.isPlaying && v.name === name && v.position > 0.3 ? v : null;
  });
}

async function playEntry(index: number) {
  await app.run((i: number) => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
    // Paused first, so that "playing" below is the new start and not the
    // entry still playing while the new one loads (it may be the same entry).
    s.controller.pause();
    s.queues.onPlayTrackAtIndex(i);
    return true;
  }, index);
  return waitPlaying(`tone ${TONES[index]}`);
}

const setVolume = (v: number) =>
  app.run((x: number) => {
    ((window as unknown as PageWindow).__tunovaPlayback as Session).sound.onVolumeChange(x);
    return true;
  }, v);

/** Level of a tone in 0.1 s windows over a recording, as (time, level) pairs. */
function envelope(rec: Recording, hz: number): { t: number; level: number }[] {
  const out: { t: number; level: number }[] = [];
  const total = rec.samples.length / rec.rate;
  for (let t = 0; t + 0.3 <= total; t += 0.1) out.push({ t, level: levelOver(rec, hz, t, t + 0.3, 0.1) });
  return out;
}

const dB = (ratio: number) => 20 * Math.log10(ratio);

async function launchWithLibrary(dir?: string) {
  app = await DesktopApp.launch({ profile });
  // The library comes back from its stored path at start-up, as after any restart.
  if (dir) await app.reloadWithLibrary(dir);
  else
    await waitFor('the playback session', () => app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"));
}

beforeAll(async () => {
  const dir = tempDir('settings');
  for (const hz of TONES) makeTone(dir, WAV, SECONDS, hz);
  profile = newProfile('settings');
  await launchWithLibrary(dir);
  await waitFor('the library to list the tones', () =>
    app.evaluate<boolean>("document.body.innerText.includes('tone 660')"),
  );
  await click('נגן הכל');
  await waitPlaying('tone 440');
  await click('הגדרות');
  await waitFor('the settings view', () =>
    app.evaluate<boolean>('!!document.querySelector(\'[data-testid="equalizer-panel"]\')'),
  );
});

afterAll(async () => {
  await app?.kill();
});

/**
 * The 62 Hz tone with the equalizer off, with Bass Boost, and Flat again.
 * Levels are read over 2 s, so a few drop-outs of a loaded machine's output
 * do not move them much.
 */
async function equalizerAtTheSink() {
  // The switch has no text of its own: it is found by its role.
  const clickSwitch = async () => {
    await app.run(() => {
      document.querySelector<HTMLButtonElement>('[data-testid="equalizer-panel"] [role="switch"]')!.click();
      return true;
    });
    return app.evaluate<string>(
      `document.querySelector('[data-testid="equalizer-panel"] [role="switch"]').getAttribute('aria-checked')`,
    );
  };
  expect(await clickSwitch()).toBe('false');
  await sleep(800);
  const off = levelOver(await recordFor(2500), BASS_HZ, 0.3, 2.3, 0.1);

  expect(await clickSwitch()).toBe('true');
  await click('מגביר באס (Bass)');
  // The bass read-out shows the 70 % the preset sets.
  expect(
    await app.evaluate<boolean>(
      "document.querySelector('[data-testid=\"equalizer-panel\"]').textContent.includes('70%')",
    ),
  ).toBe(true);
  await sleep(800);
  const boosted = levelOver(await recordFor(2500), BASS_HZ, 0.3, 2.3, 0.1);

  expect(off).toBeGreaterThan(0.02);
  // +5 dB at the 62 Hz band, some of its neighbours' +6 and +4, and about
  // +7.5 dB of the 8.4 dB low shelf: about 16 dB in all.
  expect(dB(boosted / off)).toBeGreaterThan(12);
  expect(dB(boosted / off)).toBeLessThan(20);

  // Flat again: the level of the equalizer switched off.
  await click('שטוח (Flat)');
  await setSlider('עוצמת בס', 0);
  // The boosted sound already on its way to the sink (more of it on a loaded
  // machine) plays out first.
  await sleep(1500);
  const flat = levelOver(await recordFor(2500), BASS_HZ, 0.3, 2.3, 0.1);
  // Within the spread of a loaded machine's output drop-outs (quiet runs: 0.001 dB).
  expect(Math.abs(dB(flat / off))).toBeLessThan(2);
}

describe('sliders at rest', () => {
  it('show where their value stands without hover or focus (their thumb is drawn)', async () => {
    // Nothing hovered or focused: the pointer rests in a corner of the window.
    await app.run(() => {
      (document.activeElement as HTMLElement | null)?.blur();
      return true;
    });
    await app.hover(2, 2);
    await new Promise((resolve) => setTimeout(resolve, 400));
    for (const label of ['מהירות הניגון', 'גובה הצליל בחצאי טונים', 'משך המעבר בשניות', 'סף השירים הקצרים בשניות']) {
      const rect = await app.run((l: string) => {
        const input = document.querySelector<HTMLInputElement>(`input[aria-label="${l}"]`);
        if (!input) throw new Error(`no slider ${l}`);
        input.scrollIntoView({ block: 'center' });
        const r = input.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      }, label);
      // The dark look's track is a faint grey; only the white thumb is near white.
      expect(await nearWhitePixels(app, rect), label).toBeGreaterThan(20);
    }
  });
});

describe('the equalizer at the sink', () => {
  it('Bass Boost raises a 62 Hz tone by well over 10 dB against the equalizer switched off', async () => {
    await playEntry(1);
    // Low enough that the boosted tone stays far from clipping: 0.5 × 0.3 × 0.3 of full scale.
    await setVolume(0.3);
    try {
      await equalizerAtTheSink();
    } finally {
      await setVolume(0.8);
    }
  });
});

describe('sound check at the sink', () => {
  it('changes the level of a loud tone while on and gives the level back once off', async () => {
    await playEntry(0);
    const toggle = async () => {
      await click('נרמול עוצמה (Sound Check)');
      // The crossfade, and what is already on its way to the sink, play out first.
      await sleep(1000);
      return levelOver(await recordFor(2000), 440, 0.3, 1.8, 0.1);
    };
    // Past the 3 s crossfade from the track before.
    await sleep(3500);
    const off = levelOver(await recordFor(2000), 440, 0.3, 1.8, 0.1);
    const on = await toggle();
    const offAgain = await toggle();
    expect(off).toBeGreaterThan(0.02);
    // The compressor and its make-up gain move a steady half-scale tone by
    // about +1.3 dB; off, the level is the same to a few hundredths of a dB.
    expect(Math.abs(dB(on / off))).toBeGreaterThan(0.8);
    expect(Math.abs(dB(offAgain / off))).toBeLessThan(0.3);
  });
});

describe('the sleep timer', () => {
  it('"stop at the end of the current track" pauses there and disarms itself', async () => {
    await playEntry(0);
    await click('כבה בסוף השיר הנוכחי');
    expect(await statusText()).toBe('יכבה בסוף השיר הנוכחי');
    await app.run((t: number) => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).controller.seek(t);
      return true;
    }, SECONDS - 1.5);
    const stopped = await waitFor('the stop at the end of the track', async () => {
      const v = await view();
      return v.isPlaying ? null : v;
    });
    // Stopped on the same entry; nothing went on to the next one.
    expect(stopped).toMatchObject({ name: 'tone 440', currentIndex: 0 });
    expect(await statusText()).toBe('לא פעיל');
    expect(await app.evaluate<boolean>("document.body.innerText.includes('כבה בסוף השיר הנוכחי')")).toBe(true);
    // What is already on its way to the sink plays out first.
    await sleep(2000);
    const rec = await recordFor(800);
    expect(rms(rec.samples)).toBeLessThan(0.002);
  });

  it('fades the music out over ten seconds when the countdown runs out, pauses, and keeps the volume for later', async () => {
    await playEntry(2);
    await sleep(500);
    const statuses: (string | null)[] = [];
    const rec = await recordFor(15000, async () => {
      await app.run(() => {
        const w = window as unknown as PageWindow;
        const s = w.__tunovaPlayback as Session & {
          sleepTimer: { subscribe(l: () => void): () => void };
          controller: { subscribe(l: () => void): () => void };
        };
        // The page's own clock times the fade: from the countdown's 0 to the pause.
        w.__e2eFadeMs = new Promise<number>((resolve) => {
          let zeroAt: number | null = null;
          const check = () => {
            if (zeroAt === null && s.sleepTimer.getSnapshot().remaining === 0) zeroAt = performance.now();
            if (zeroAt !== null && !s.controller.getSnapshot().isPlaying) {
              offTimer();
              offController();
              resolve(performance.now() - zeroAt);
            }
          };
          const offTimer = s.sleepTimer.subscribe(check);
          const offController = s.controller.subscribe(check);
        });
        s.sleepTimer.startCountdown(2);
        return true;
      });
      // The status counts down, then reads 00:00 while the fade runs.
      for (let k = 0; k < 8; k++) {
        statuses.push(await statusText());
        await sleep(1000);
      }
    });
    expect(statuses[0]).toMatch(/^כבוי בעוד 00:0[12]$/);
    expect(statuses).toContain('כבוי בעוד 00:00');

    // Ten seconds from the countdown's end to the pause, by the page's clock
    // (its timers only ever run late).
    const fadeMs = await app.run(() => (window as unknown as PageWindow).__e2eFadeMs as Promise<number>);
    expect(fadeMs).toBeGreaterThan(9900);
    expect(fadeMs).toBeLessThan(13000);

    // Heard at the sink: a gradual fade, not a cut. The recording's own time
    // runs short when a loaded machine's recorder drops data, so the shape is
    // checked, not its length: the level falls below three quarters, a half
    // and a quarter of full, in that order and well apart, before silence.
    const env = envelope(rec, 660);
    const full = levelOver(rec, 660, 0.2, 1.5);
    expect(full).toBeGreaterThan(0.05);
    // When the level fell below a share of full for good: the fade only goes
    // down, and a drop-out of the output only ever lowers a window, so the
    // last window still above the share is the one to trust.
    const fellBelow = (share: number) => {
      const above = env.filter((p) => p.level >= full * share);
      return above.length === 0 ? Number.NaN : above[above.length - 1].t + 0.1;
    };
    const [t75, tHalf, t25, tGone] = [0.75, 0.5, 0.25, 0.02].map(fellBelow);
    // 2.5 s apart in a linear 10 s fade; at least 1.2 s even on a recording a third short.
    expect(tHalf - t75).toBeGreaterThan(1.2);
    expect(t25 - tHalf).toBeGreaterThan(1.2);
    expect(tGone - t25).toBeGreaterThan(1.2);
    expect(t75).toBeGreaterThan(1.5);
    expect(rms(slice(rec, tGone + 0.5, rec.samples.length / rec.rate).samples)).toBeLessThan(0.002);

    const after = await view();
    expect(after).toMatchObject({ name: 'tone 660', isPlaying: false });
    expect(await statusText()).toBe('לא פעיל');
    // Play again: back at the full level, not at the end of the fade.
    await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as { controller: { onPlayPause(): void } };
      s.controller.onPlayPause();
      return true;
    });
    await sleep(800);
    const again = levelOver(await recordFor(1000), 660, 0.2, 0.9);
    expect(again / full).toBeGreaterThan(0.85);
  });
});

describe('after a restart', () => {
  it('keeps language, theme and sound check; everything else starts from its default', async () => {
    await click('English (LTR)');
    await click('Premium Light');
    await click('Volume Normalization (Sound Check)');
    await setSlider('Playback speed', 1.5);
    await setSlider('Pitch in semitones', 3);
    await setSlider('Crossfade length in seconds', 7);
    await setSlider('Short-track threshold in seconds', 60);
    await click('Filter short tracks', { startsWith: true });
    await click('Rock');
    await setVolume(0.3);
    await click('30 Minutes');
    const before = await app.evaluate<Record<string, unknown>>('window.__tunovaPlayback.settings.getSnapshot()');
    expect(before).toMatchObject({
      lang: 'en',
      theme: 'light',
      soundCheck: true,
      speed: 1.5,
      pitch: 3,
      crossfadeDuration: 7,
      exclusionEnabled: false,
      exclusionThreshold: 60,
      volume: 0.3,
    });

    expect(await quitThroughTray(app)).toEqual({ code: 0, signal: null });
    await launchWithLibrary();

    const after = await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as {
        settings: { getSnapshot(): Record<string, unknown> };
        sleepTimer: { getSnapshot(): unknown };
        engine: {
          currentVolume: number;
          getPitch(): number;
          elementA: HTMLMediaElement;
          currentEQSettings: unknown;
          isSoundCheckEnabled(): boolean;
        };
      };
      // The library path is kept too (the library's own key); the rest is compared whole.
      const settings = { ...s.settings.getSnapshot() };
      delete settings.libraryPath;
      return {
        settings,
        timer: s.sleepTimer.getSnapshot(),
        engine: {
          volume: s.engine.currentVolume,
          pitch: s.engine.getPitch(),
          rate: s.engine.elementA.playbackRate,
          eq: s.engine.currentEQSettings,
          soundCheck: s.engine.isSoundCheckEnabled(),
        },
        stored: ['tunova-lang', 'theme', 'tunova-sound-check'].map((k) =>
          (window as unknown as PageWindow).__tunovaRecords.getItem(k),
        ),
        look: document.documentElement.className,
      };
    });
    const defaultEq = { enabled: true, bands: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0], bassBoost: 0, trebleBoost: 0, preamp: 0 };
    expect(after.settings).toEqual({
      lang: 'en',
      theme: 'light',
      exclusionEnabled: true,
      exclusionThreshold: 30,
      volume: 0.8,
      isMuted: false,
      speed: 1,
      pitch: 0,
      crossfadeDuration: 3,
      soundCheck: true,
      eqSettings: defaultEq,
      resumeSession: false,
    });
    expect(after.timer).toEqual({ remaining: null, endOfSong: false });
    expect(after.engine).toEqual({ volume: 0.8, pitch: 0, rate: 1, eq: defaultEq, soundCheck: true });
    expect(after.stored).toEqual(['en', 'light', 'true']);
    expect(after.look).toContain('light');

    // The settings view opens in English with Flat highlighted and the timer inactive.
    await click('Settings');
    await waitFor('the settings view', () =>
      app.evaluate<boolean>('!!document.querySelector(\'[data-testid="equalizer-panel"]\')'),
    );
    const shown = await app.run(() => ({
      pressed: [...document.querySelectorAll('[data-testid="equalizer-panel"] button[aria-pressed="true"]')].map(
        (b) => b.textContent,
      ),
      status: document.querySelector('[data-testid="sleep-timer-status"]')?.textContent,
      crossfade: document.querySelector('[data-testid="crossfade-card"]')?.textContent?.includes('3 seconds'),
    }));
    expect(shown).toEqual({ pressed: ['Flat'], status: 'Inactive', crossfade: true });
  });

  it('with "Continue where I left off" on, brings back the sound settings and the paused place, and Play resumes there', async () => {
    await click('Continue where I left off');
    await setSlider('Playback speed', 1.25);
    await click('Rock');
    await setVolume(0.5);
    await playEntry(2);
    await app.run(() => {
      const c = ((window as unknown as PageWindow).__tunovaPlayback as Session).controller;
      c.seek(20);
      c.pause();
      return true;
    });
    expect(await quitThroughTray(app)).toEqual({ code: 0, signal: null });
    await launchWithLibrary();

    const place = async () =>
      app.run(() => {
        const s = (window as unknown as PageWindow).__tunovaPlayback as Session & {
          settings: { getSnapshot(): Record<string, unknown> };
        };
        const p = s.controller.getSnapshot();
        const settings = s.settings.getSnapshot();
        const play = [...document.querySelectorAll('footer button')].find((b) =>
          b.getAttribute('title')?.startsWith('Play '),
        );
        return {
          name: p.currentTrack?.name ?? null,
          isPlaying: p.isPlaying,
          at: Math.round(s.engine.getCurrentTime()),
          speed: settings.speed,
          volume: settings.volume,
          rock: (settings.eqSettings as { bands: number[] }).bands[0] > 0,
          playEnabled: play !== undefined && !(play as HTMLButtonElement).disabled,
        };
      });
    // The bar shows the loaded entry a frame after the player has it.
    await waitFor('the kept place in the player bar', async () => {
      const p = await place();
      return p.name !== null && p.playEnabled ? p : null;
    });
    expect(await place()).toEqual({
      name: 'tone 660',
      isPlaying: false,
      at: 20,
      speed: 1.25,
      volume: 0.5,
      rock: true,
      playEnabled: true,
    });
    await app.click('footer button[title^="Play "]');
    const resumed = await waitFor('playing from the kept place', async () => {
      const v = await view();
      return v.isPlaying && v.position > 20.3 ? v : null;
    });
    expect(resumed.position).toBeLessThan(24);
    expect(resumed.name).toBe('tone 660');
  });
});
