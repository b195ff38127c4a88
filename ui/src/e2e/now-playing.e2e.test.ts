// The now-playing view end to end: synchronised lyrics from an LRC file beside
// each tone (the highlight within 0.3 s of its tag as heard, the previous
// track's lines never under the next), lyrics from the files' own tags (an
// ID3 SYLT frame, LRC text in a Vorbis comment, words without times in an MP4
// atom) and a line chosen by click or key playing from there, ← and → changing tracks with a tab
// focused, the visualizer's canvas (bars while a tone plays, as tall at a low
// volume and while muted; the flat line while paused; no drawing while its tab
// or the window is hidden), and ratings and bookmarks made in the view
// surviving a restart, following the file's path.
import { execFileSync } from 'node:child_process';
import { renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { systemPython } from './harness/env';
import { makeTone, TONE_FORMATS, tempDir, type ToneFormat } from './harness/fixtures';
import { regionPixels } from './harness/pixels';
import { quitThroughTray, TrayBus } from './harness/tray';

const WAV: ToneFormat = { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] };

/** The LRC files beside the first two tones; the third has none. */
const LYRICS_A: [number, string][] = [
  [1.0, 'A first line'],
  [2.5, 'A second — שלום'],
  [4.0, 'A third'],
  [5.2, 'A fourth'],
  [6.2, 'A fifth'],
  [7.2, 'A sixth'],
  [8.2, 'A seventh'],
  [9.2, 'A eighth'],
];
/** More of A's lines, never reached: its column is longer than the view, so the eighth line can be centred. */
const LYRICS_A_LATER: [number, string][] = Array.from({ length: 12 }, (_, i) => [
  11 + i * 0.25,
  `A later line ${i + 1}`,
]);
const LYRICS_B: [number, string][] = [
  [0.8, 'B first line'],
  [2.0, 'B second'],
  [3.3, 'B third'],
];

function lrcText(lines: [number, string][]): string {
  const stamp = (t: number) => {
    const cs = Math.round(t * 100);
    const two = (n: number) => String(n).padStart(2, '0');
    return `[${two(Math.floor(cs / 6000))}:${two(Math.floor(cs / 100) % 60)}.${two(cs % 100)}]`;
  };
  return ['[ar:Tunova tests]', ...lines.map(([t, text]) => `${stamp(t)}${text}`)].join('\r\n');
}

let app: DesktopApp;
let profile: Profile;
let files: { a: string; b: string; c: string };

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

type Session = {
  controller: {
    getSnapshot(): {
      currentTrack: { id: string; name: string; path: string; duration: number } | null;
      isPlaying: boolean;
      currentTime: number;
    };
    onPlayPause(): void;
    seek(s: number): void;
  };
  queues: { onPlayTracks(tracks: unknown[]): void; onPlayTrackAtIndex(i: number): void };
  engine: { getCurrentTime(): number; getHeardTime(): number };
  sound: { onVolumeChange(v: number): void; setMuted(m: boolean): void };
  settings: { get(key: string): unknown; set(key: string, value: unknown): void };
};

/** Plays the files as a new queue (records as the library makes them), starting with the first. */
const playFiles = (paths: string[], ids?: string[]) =>
  app.run(
    (list: string[], idList: string[] | null) => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
      s.queues.onPlayTracks(
        list.map((p, i) => ({
          id: idList ? idList[i] : p,
          name: p
            .split('/')
            .pop()!
            .replace(/\.[^.]*$/, ''),
          artist: 'Unknown Artist',
          album: 'Unknown Album',
          duration: 0,
          size: 1,
          path: p,
          metadataLoaded: true,
        })),
      );
      return true;
    },
    paths,
    ids ?? null,
  );

const player = () =>
  app.run(() => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
    const p = s.controller.getSnapshot();
    return {
      name: p.currentTrack?.name ?? null,
      isPlaying: p.isPlaying,
      duration: p.currentTrack?.duration ?? 0,
      position: s.engine.getCurrentTime(),
    };
  });

async function waitPlaying(name: string, after = 0.2) {
  return waitFor(`"${name}" to play`, async () => {
    const v = await player();
    return v.isPlaying && v.name === name && v.position > after ? v : null;
  });
}

/** Clicks the now-playing tab with this label, as the user does. */
async function openTab(label: string) {
  await waitFor('the now-playing view', () =>
    app.evaluate<boolean>(`!!document.querySelector('[data-testid="now-playing-view"] [role="tab"]')`),
  );
  await app.run((l: string) => {
    const tab = [...document.querySelectorAll<HTMLElement>('[role="tab"]')].find((b) => b.textContent === l);
    if (!tab) throw new Error(`no tab ${l}`);
    tab.click();
    return true;
  }, label);
}

async function launch() {
  app = await DesktopApp.launch({ profile });
  await waitFor('the playback session', () => app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"));
}

beforeAll(async () => {
  const dir = tempDir('now-playing');
  // makeTone names its file by frequency; each tone is renamed, since its LRC file goes by its name.
  const named = (name: string, hz: number, seconds: number) => {
    const file = path.join(dir, `${name}.wav`);
    renameSync(makeTone(dir, WAV, seconds, hz), file);
    return file;
  };
  files = { a: named('lyrics a', 440, 14), b: named('lyrics b', 660, 14), c: named('no lyrics', 880, 40) };
  writeFileSync(path.join(dir, 'lyrics a.lrc'), lrcText([...LYRICS_A, ...LYRICS_A_LATER]));
  writeFileSync(path.join(dir, 'lyrics b.lrc'), lrcText(LYRICS_B));
  profile = newProfile('now-playing');
  await launch();
});

afterAll(async () => {
  await app?.kill();
});

/** What the page showed at one moment: the player bar's track, the lyric lines and the highlighted one. */
interface LyricsRecord {
  bar: string;
  lines: string[];
  current: string | null;
  /** The highlighted line's tag time. */
  tag: number | null;
  /** The position heard when the page showed it (the player's, less the sound on its way to the speaker). */
  position: number;
}

describe('synchronised lyrics', () => {
  it('highlights each line within 0.3 s of its tag and never shows a track’s lines under another', async () => {
    // Every change of the page is recorded as it is shown: the player bar and
    // the lyrics come from one render, so a record tells whose lines were shown
    // with which track.
    await app.run(() => {
      const w = window as unknown as PageWindow;
      const log: unknown[] = [];
      w.__lyricsLog = log;
      const observer = new MutationObserver(() => {
        const s = w.__tunovaPlayback as Session;
        const current = document.querySelector<HTMLElement>('[data-testid="lyrics-column"] [aria-current="true"]');
        log.push({
          bar: document.querySelector('[data-testid="track-zone"]')?.textContent ?? '',
          lines: [...document.querySelectorAll('[data-testid="lyrics-column"] [data-time]')].map(
            (line) => line.textContent ?? '',
          ),
          current: current?.textContent ?? null,
          tag: current ? Number(current.dataset.time) : null,
          position: s.engine.getHeardTime(),
        });
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      w.__lyricsObserver = observer;
      return true;
    });

    await playFiles([files.a, files.b, files.c]);
    await openTab('מילים');
    await waitPlaying('lyrics a');
    // From the start again once the lines are on show, so the first line too is timed from a shown list.
    await waitFor('the lines of A', () => app.evaluate<boolean>("document.body.innerText.includes('A fourth')"));
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).controller.seek(0);
      return true;
    });
    // 0.7 s after the eighth line, its smooth scroll has settled: the line stands in the middle of the column.
    await waitFor('the eighth line of A', async () => (await player()).position > 9.9, 20000);
    const centring = await app.run(() => {
      const column = document.querySelector('[data-testid="lyrics-column"]')!.getBoundingClientRect();
      const line = document.querySelector('[data-testid="lyrics-column"] [aria-current="true"]')!;
      const box = line.getBoundingClientRect();
      return { line: line.textContent, offset: box.top + box.height / 2 - (column.top + column.height / 2) };
    });
    expect(centring.line).toBe('A eighth');
    expect(Math.abs(centring.offset)).toBeLessThan(20);
    // Quick switches: every start but the last is overtaken, and so is every answer for its lyrics.
    await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
      for (const i of [1, 0, 2, 1]) s.queues.onPlayTrackAtIndex(i);
      return true;
    });
    await waitPlaying('lyrics b');
    await waitFor('the third line of B', async () => (await player()).position > 3.7, 20000);
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).queues.onPlayTrackAtIndex(2);
      return true;
    });
    await waitPlaying('no lyrics');
    await waitFor('the no-lyrics state', () =>
      app.evaluate<boolean>("document.body.innerText.includes('אין מילים מסונכרנות זמינות')"),
    );

    const log = await app.run(() => {
      const w = window as unknown as PageWindow;
      (w.__lyricsObserver as MutationObserver).disconnect();
      return w.__lyricsLog as LyricsRecord[];
    });

    // Whose lines were shown under which track.
    const textsA = LYRICS_A.map(([, t]) => t);
    const allTextsA = [...LYRICS_A, ...LYRICS_A_LATER].map(([, t]) => t);
    const textsB = LYRICS_B.map(([, t]) => t);
    const shownUnder = (name: string) => new Set(log.filter((r) => r.bar.includes(name)).flatMap((r) => r.lines));
    expect([...shownUnder('lyrics a')].sort()).toEqual([...allTextsA].sort());
    expect([...shownUnder('lyrics b')].sort()).toEqual([...textsB].sort());
    expect([...shownUnder('no lyrics')]).toEqual([]);

    // Each highlight against its tag, for lines already on show (not a list that just arrived).
    const highlights = log.filter(
      (r, i) =>
        i > 0 &&
        r.current !== null &&
        r.current !== log[i - 1].current &&
        log[i - 1].lines.length > 0 &&
        log[i - 1].bar === r.bar,
    );
    const late = highlights.map((r) => ({ line: r.current, late: Number((r.position - (r.tag ?? 0)).toFixed(3)) }));
    expect(new Set(late.map((h) => h.line))).toEqual(new Set([...textsA, ...textsB]));
    for (const h of late) {
      expect(h.late, JSON.stringify(h)).toBeGreaterThanOrEqual(-0.02);
      expect(h.late, JSON.stringify(h)).toBeLessThanOrEqual(0.3);
    }
  }, 90_000);
});

/** The canvas's painted pixels per row (any alpha), read back from the page. */
const canvasRows = () =>
  app.run(() => {
    const canvas = document.querySelector<HTMLCanvasElement>('[data-testid="visualizer-canvas"]');
    if (!canvas) throw new Error('no visualizer canvas');
    const { width, height } = canvas;
    const data = canvas.getContext('2d')!.getImageData(0, 0, width, height).data;
    const rows: number[] = [];
    for (let y = 0; y < height; y++) {
      let n = 0;
      for (let x = 0; x < width; x++) if (data[(y * width + x) * 4 + 3] > 0) n++;
      rows.push(n);
    }
    return { width, height, rows };
  });

/** Frames the visualizer drew over `ms` (its canvas is the page's only one, and each frame clears it). */
const framesOver = async (ms: number) => {
  await app.run(() => {
    (window as unknown as PageWindow).__frames = 0;
    return true;
  });
  await sleep(ms);
  return app.run(() => (window as unknown as PageWindow).__frames as number);
};

/** A tone of `format` named `name`, in `dir`. */
function namedTone(dir: string, name: string, ext: string, seconds: number, hz: number): string {
  const format = TONE_FORMATS.find((f) => f.ext === ext)!;
  const file = path.join(dir, `${name}.${ext}`);
  renameSync(makeTone(dir, format, seconds, hz), file);
  return file;
}

/**
 * Writes lyrics into the files' tags with mutagen: an ID3 SYLT frame in
 * milliseconds (beside an unsynchronised USLT frame the view must not prefer),
 * a Vorbis LYRICS comment and an MP4 ©lyr atom.
 */
function tagLyrics(mp3: string, flac: string, m4a: string) {
  const script = String.raw`
import sys
from mutagen.id3 import ID3, SYLT, USLT
from mutagen.flac import FLAC
from mutagen.mp4 import MP4
mp3, flac, m4a = sys.argv[1:4]
tags = ID3(mp3)
tags.add(USLT(encoding=3, lang="eng", desc="", text="Words without times"))
tags.add(SYLT(encoding=3, lang="eng", format=2, type=1, desc="",
              text=[("Sylt one", 1000), ("Sylt two", 2500), ("Sylt three", 4000), ("Sylt far", 15000)]))
tags.save(mp3)
f = FLAC(flac)
f["LYRICS"] = "[ar:Tunova tests]\n[offset:+500]\n[00:01.500]Flac one\n[00:03.250]Flac two\n[00:16.000]Flac far"
f.save()
m = MP4(m4a)
m["\xa9lyr"] = ["First plain line\rשורה שנייה"]
m.save()
`;
  execFileSync(systemPython, ['-c', script, mp3, flac, m4a]);
}

describe('lyrics from the file’s own tags', () => {
  let tagged: { mp3: string; flac: string; m4a: string };
  beforeAll(() => {
    const dir = tempDir('tag-lyrics');
    tagged = {
      mp3: namedTone(dir, 'tags sylt', 'mp3', 24, 523),
      flac: namedTone(dir, 'tags lrc', 'flac', 24, 587),
      m4a: namedTone(dir, 'tags plain', 'm4a', 24, 659),
    };
    tagLyrics(tagged.mp3, tagged.flac, tagged.m4a);
  });

  /** The timed lines on show with their times, and the highlighted one. */
  const shownLines = () =>
    app.run(() => {
      const lines = [...document.querySelectorAll<HTMLElement>('[data-testid="lyrics-column"] [data-time]')];
      return {
        lines: lines.map((l) => [Number(l.dataset.time), l.textContent ?? ''] as [number, string]),
        current: document.querySelector('[data-testid="lyrics-column"] [aria-current="true"]')?.textContent ?? null,
        focused: (document.activeElement as HTMLElement | null)?.dataset?.time ?? null,
      };
    });
  const volume = () =>
    app.run(() => ((window as unknown as PageWindow).__tunovaPlayback as Session).settings.get('volume') as number);

  it('shows a SYLT frame and LRC text as timed lines, words without times as they are; a clicked or keyed line plays from there', async () => {
    await playFiles([tagged.mp3, tagged.flac, tagged.m4a]);
    await openTab('מילים');
    await waitPlaying('tags sylt');
    await waitFor('the SYLT lines', async () => (await shownLines()).lines.length === 4);
    expect((await shownLines()).lines).toEqual([
      [1, 'Sylt one'],
      [2.5, 'Sylt two'],
      [4, 'Sylt three'],
      [15, 'Sylt far'],
    ]);
    expect(await app.evaluate<boolean>("document.body.innerText.includes('Words without times')")).toBe(false);
    await waitFor('the second line highlighted', async () => (await shownLines()).current === 'Sylt two', 10000);

    // A click on a line plays from its time.
    await app.click('[data-testid="lyrics-column"] [data-time="15"]');
    await waitFor('the far line', async () => (await shownLines()).current === 'Sylt far', 10000);
    let now = await player();
    expect(now.position).toBeGreaterThanOrEqual(15);
    expect(now.position).toBeLessThan(17);
    expect(now.isPlaying).toBe(true);

    // By keyboard: the clicked line has the focus; ↑ moves it to the line
    // before (not the volume), and Enter or Space plays from there (Space
    // does not pause).
    const volumeBefore = await volume();
    expect((await shownLines()).focused).toBe('15');
    await app.press('ArrowUp');
    expect((await shownLines()).focused).toBe('4');
    await app.press('Enter');
    await waitFor('the third line', async () => (await shownLines()).current === 'Sylt three', 10000);
    now = await player();
    expect(now.position).toBeLessThan(6);
    await app.press('ArrowUp');
    await app.press('ArrowUp');
    expect((await shownLines()).focused).toBe('1');
    await app.press('Space');
    await waitFor('the first line', async () => (await shownLines()).current === 'Sylt one', 10000);
    now = await player();
    expect(now.position).toBeLessThan(3);
    expect(now.isPlaying).toBe(true);
    expect(await volume()).toBe(volumeBefore);

    // LRC text in a Vorbis comment, its offset of +0.5 s and its millisecond tags honoured.
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).queues.onPlayTrackAtIndex(1);
      return true;
    });
    await waitPlaying('tags lrc');
    await waitFor('the FLAC lines', async () => (await shownLines()).lines.some(([, text]) => text === 'Flac one'));
    expect((await shownLines()).lines).toEqual([
      [1, 'Flac one'],
      [2.75, 'Flac two'],
      [15.5, 'Flac far'],
    ]);

    // Words without times: shown line by line, nothing highlighted.
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).queues.onPlayTrackAtIndex(2);
      return true;
    });
    await waitPlaying('tags plain');
    await waitFor('the plain words', () =>
      app.run(() => document.querySelector('[data-testid="lyrics-plain"]') !== null),
    );
    const plain = await app.run(() => ({
      lines: [...document.querySelectorAll('[data-testid="lyrics-plain"] p[dir="auto"]')].map((p) => p.textContent),
      timed:
        document.querySelector('[data-testid="lyrics-view"] :is([data-testid="lyrics-column"], [aria-current])') !==
        null,
    }));
    expect(plain).toEqual({ lines: ['First plain line', 'שורה שנייה'], timed: false });
  }, 120_000);
});

describe('keys in the now-playing view', () => {
  it('← and → change tracks, not tabs, also once a tab was clicked', async () => {
    await playFiles([files.a, files.b, files.c]);
    await waitPlaying('lyrics a');
    // A real click, so the tab has the focus as it has for the user.
    await openTab('ויזואלייזר');
    await app.click('[role="tab"][aria-selected="true"]');
    const selectedTab = () =>
      app.run(() => ({
        selected: document.querySelector('[role="tab"][aria-selected="true"]')?.textContent ?? null,
        focused: document.activeElement?.getAttribute('role') ?? null,
      }));
    expect(await selectedTab()).toEqual({ selected: 'ויזואלייזר', focused: 'tab' });
    await app.press('ArrowRight');
    await waitPlaying('lyrics b', 0);
    await app.press('ArrowLeft');
    await waitPlaying('lyrics a', 0);
    expect((await selectedTab()).selected).toBe('ויזואלייזר');
  });
});

describe('the visualizer', () => {
  it('draws bars while a tone plays and the flat line while paused, and nothing while its tab or the window is hidden', async () => {
    await app.run(() => {
      const w = window as unknown as PageWindow;
      const clear = CanvasRenderingContext2D.prototype.clearRect;
      CanvasRenderingContext2D.prototype.clearRect = function counted(
        this: CanvasRenderingContext2D,
        ...args: [number, number, number, number]
      ) {
        w.__frames = ((w.__frames as number) ?? 0) + 1;
        return clear.apply(this, args);
      };
      return true;
    });
    await playFiles([files.c]);
    await waitPlaying('no lyrics', 0.5);
    await openTab('ויזואלייזר');
    await sleep(600);

    const playing = await canvasRows();
    expect(playing.height).toBe(100);
    expect(playing.width).toBeGreaterThan(300);
    // An 880 Hz tone at half of full scale: bars (and their glow) far above the middle line.
    const upperBars = (rows: number[]) => rows.slice(0, 40).reduce((a, b) => a + b, 0);
    expect(upperBars(playing.rows)).toBeGreaterThan(50);
    expect(await framesOver(1000)).toBeGreaterThan(5);

    // The bars show the music, not the volume: as tall at a low volume, and while muted.
    const setSound = (volume: number, muted: boolean) =>
      app.run(
        (v: number, m: boolean) => {
          const { sound } = (window as unknown as PageWindow).__tunovaPlayback as Session;
          sound.onVolumeChange(v);
          sound.setMuted(m);
          return true;
        },
        volume,
        muted,
      );
    const volume = await app.run(() =>
      ((window as unknown as PageWindow).__tunovaPlayback as Session).settings.get('volume'),
    );
    for (const muted of [false, true]) {
      await setSound(0.1, muted);
      await sleep(600);
      expect(upperBars((await canvasRows()).rows), muted ? 'muted' : 'at volume 0.1').toBeGreaterThan(
        upperBars(playing.rows) * 0.7,
      );
    }
    await setSound(volume as number, false);

    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).controller.onPlayPause();
      return true;
    });
    await sleep(300);
    const paused = await canvasRows();
    // Only the faint line across the middle (y = 50, 2 px wide), the full width.
    expect(paused.rows.filter((n, y) => n > 0 && (y < 48 || y > 51))).toEqual([]);
    expect(Math.max(paused.rows[49], paused.rows[50])).toBe(paused.width);
    // The line does not change while paused, so it is not redrawn frame by frame.
    expect(await framesOver(1000)).toBe(0);

    // Playing again, but on another tab: no frame work.
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).controller.onPlayPause();
      return true;
    });
    await openTab('כריכה');
    expect(await framesOver(1000)).toBe(0);

    // Back on the tab, then the window is closed to the tray while the tone plays on.
    await openTab('ויזואלייזר');
    expect(await framesOver(800)).toBeGreaterThan(3);
    const tray = TrayBus.connect();
    try {
      const item = await tray.findItem(app.pid);
      await app.closeWindow((await app.mainWindow()).id);
      await waitFor('the page to be hidden', () => app.evaluate<boolean>("document.visibilityState === 'hidden'"));
      expect((await player()).isPlaying).toBe(true);
      expect(await framesOver(1500)).toBe(0);
      await item.activate();
      await waitFor('the page to show again', () => app.evaluate<boolean>("document.visibilityState === 'visible'"));
      expect(await framesOver(800)).toBeGreaterThan(3);
    } finally {
      tray.close();
    }
  }, 90_000);
});

describe('in the light look and the Hebrew interface', () => {
  it('the paused line stands out from the background, and the no-lyrics note starts at the right', async () => {
    await playFiles([files.c]);
    await waitPlaying('no lyrics', 0.3);
    const theme = await app.run(() =>
      ((window as unknown as PageWindow).__tunovaPlayback as Session).settings.get('theme'),
    );
    await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
      s.controller.onPlayPause();
      s.settings.set('theme', 'light');
      return true;
    });
    try {
      await openTab('ויזואלייזר');
      await sleep(500);
      const box = await app.run(() => {
        const r = document.querySelector('[data-testid="visualizer-canvas"]')!.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
      });
      // A column across the middle line: the line's pixels against the background's.
      const rgb = await regionPixels(app, {
        x: box.x + box.width / 3,
        y: box.y + box.height / 2 - 8,
        width: 1,
        height: 16,
      });
      const lin = (c: number) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
      const luminance: number[] = [];
      for (let i = 0; i + 2 < rgb.length; i += 3)
        luminance.push(0.2126 * lin(rgb[i]) + 0.7152 * lin(rgb[i + 1]) + 0.0722 * lin(rgb[i + 2]));
      const contrast = (Math.max(...luminance) + 0.05) / (Math.min(...luminance) + 0.05);
      expect(contrast).toBeGreaterThan(1.5);

      await openTab('מילים');
      await waitFor('the no-lyrics note', () =>
        app.run(() => document.querySelector('[data-testid="lyrics-placeholder"] p') !== null),
      );
      // Each line of the note ends at the block's right edge, as Hebrew text starts.
      const edges = await app.run(() => {
        const block = document.querySelector('[data-testid="lyrics-placeholder"]')!.getBoundingClientRect();
        return [...document.querySelectorAll('[data-testid="lyrics-placeholder"] p')].map((p) => {
          const range = document.createRange();
          range.selectNodeContents(p);
          const text = range.getBoundingClientRect();
          return { gapRight: block.right - text.right, gapLeft: text.left - block.left };
        });
      });
      expect(edges.length).toBeGreaterThan(0);
      for (const edge of edges) expect(edge.gapRight).toBeLessThan(2);
      expect(edges.some((edge) => edge.gapLeft > 8)).toBe(true);
    } finally {
      await app.run((t: unknown) => {
        ((window as unknown as PageWindow).__tunovaPlayback as Session).settings.set('theme', t);
        return true;
      }, theme);
    }
  }, 60_000);
});

describe('ratings and bookmarks', () => {
  const noteTexts = () =>
    app.run(() => [...document.querySelectorAll('[data-testid="bookmark-note-text"]')].map((e) => e.textContent));
  const chips = () =>
    app.run(() => [...document.querySelectorAll('[data-testid="bookmark-time"]')].map((e) => e.textContent));
  const pressedStars = () =>
    app.run(() =>
      [...document.querySelectorAll('button[aria-pressed="true"][aria-label^="דרג"]')].map((e) =>
        e.getAttribute('aria-label'),
      ),
    );

  it('survive a restart and follow the file’s path', async () => {
    await playFiles([files.c]);
    await waitPlaying('no lyrics', 0.5);
    // A bookmark needs the track's length, which the player reports once it has opened the file.
    await waitFor('the track’s length', async () => (await player()).duration > 0);
    await openTab('כריכה');
    await app.click('button[aria-label="דרג 4 כוכבים"]');
    await waitFor('the fourth star', async () => (await pressedStars()).length === 1);

    // Paused at 12.3 s, so both bookmarks are made there however long the typing takes.
    await app.run(() => {
      const { controller } = (window as unknown as PageWindow).__tunovaPlayback as Session;
      controller.onPlayPause();
      controller.seek(12.3);
      return true;
    });
    await openTab('סימניות');
    await app.click('[data-testid="bookmark-note"]');
    await app.typeText('פזמון');
    await app.press('Enter');
    await waitFor('the first bookmark', async () => (await noteTexts()).length === 1);
    await app.click('[data-testid="bookmark-add"]');
    await waitFor('the second bookmark', async () => (await noteTexts()).length === 2);
    const before = { notes: await noteTexts(), chips: await chips() };
    expect(before.notes).toEqual(['פזמון', 'סימנייה ללא הערה']);
    expect(before.chips).toEqual(['00:12', '00:12']);

    expect(await quitThroughTray(app)).toEqual({ code: 0, signal: null });
    await launch();

    const stored = await app.run(() => ({
      stats: JSON.parse(
        (window as unknown as PageWindow).__tunovaRecords.getItem('tunova-track-stats') ?? 'null',
      ) as Record<string, { rating?: number }>,
      bookmarks: Object.keys(
        JSON.parse((window as unknown as PageWindow).__tunovaRecords.getItem('tunova-bookmarks') ?? 'null') as object,
      ),
    }));
    expect(stored.stats[files.c]).toMatchObject({ rating: 4 });
    expect(stored.bookmarks).toEqual([files.c]);

    // The same file under another entry's id shows the same rating and bookmarks.
    await playFiles([files.c], ['another entry of the same file']);
    await waitPlaying('no lyrics');
    await openTab('כריכה');
    await waitFor(
      'the rating after the restart',
      async () => JSON.stringify(await pressedStars()) === JSON.stringify(['דרג 4 כוכבים']),
    );
    await openTab('סימניות');
    await waitFor('the bookmarks after the restart', async () => (await noteTexts()).length === 2);
    expect({ notes: await noteTexts(), chips: await chips() }).toEqual(before);

    // Another file has neither.
    await playFiles([files.a]);
    await waitPlaying('lyrics a');
    await waitFor('the empty list', () =>
      app.evaluate<boolean>("document.body.innerText.includes('אין סימניות לשיר זה עדיין.')"),
    );
    await openTab('כריכה');
    expect(await pressedStars()).toEqual([]);
  }, 120_000);
});
