// Loudness levelling at the null sink: two tracks 20 dB apart play 20 dB
// apart with the choice off (as without it), and within 1 dB of each other by
// track once it is on: a pair whose ReplayGain tags state their gains, and a
// pair without tags that the host measures in the background. The gain holds
// from a track's first sound (no step after its start).
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { tempDir } from './harness/fixtures';
import { levelOver, recordFor, type Recording } from './harness/sound';

// Longer than the library's default 30 s short-track filter, so "Play All" lists them.
const SECONDS = 40;

interface TrackSpec {
  file: string;
  hz: number;
  /** Peak amplitude of the sine on both sides. */
  amplitude: number;
  tags: Record<string, string>;
}

// In the library's (name) order, which is the queue's after "Play All". The
// tagged pair's gains bring both to the -18 LUFS the measured ones aim at.
const TRACKS: TrackSpec[] = [
  {
    file: 'a loud tagged.mp3',
    hz: 440,
    amplitude: 0.5,
    tags: { REPLAYGAIN_TRACK_GAIN: '-12.00 dB', REPLAYGAIN_TRACK_PEAK: '0.500000' },
  },
  {
    file: 'b quiet tagged.flac',
    hz: 550,
    amplitude: 0.05,
    tags: { REPLAYGAIN_TRACK_GAIN: '+8.00 dB', REPLAYGAIN_TRACK_PEAK: '0.050000' },
  },
  { file: 'c loud.wav', hz: 660, amplitude: 0.5, tags: {} },
  { file: 'd quiet.flac', hz: 770, amplitude: 0.05, tags: {} },
];

const nameOf = (spec: TrackSpec) => spec.file.replace(/\.[a-z0-9]+$/, '');

function makeTrack(dir: string, spec: TrackSpec): string {
  const file = path.join(dir, spec.file);
  const wave = `${spec.amplitude}*sin(2*PI*${spec.hz}*t)`;
  const codec = spec.file.endsWith('.mp3')
    ? ['-c:a', 'libmp3lame', '-b:a', '192k']
    : spec.file.endsWith('.flac')
      ? ['-c:a', 'flac']
      : ['-c:a', 'pcm_s16le'];
  execFileSync('ffmpeg', [
    '-nostdin',
    '-hide_banner',
    '-loglevel',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    `aevalsrc=${wave}|${wave}:sample_rate=44100:duration=${SECONDS}`,
    ...codec,
    ...Object.entries(spec.tags).flatMap(([key, value]) => ['-metadata', `${key}=${value}`]),
    file,
  ]);
  return file;
}

let app: DesktopApp;
let profile: Profile;
let dir: string;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const dB = (ratio: number) => 20 * Math.log10(ratio);

type Session = {
  controller: { getSnapshot(): { currentTrack: { name: string } | null; isPlaying: boolean }; pause(): void };
  queues: { onPlayTrackAtIndex(i: number): void };
  engine: { getCurrentTime(): number };
  sound: { setCrossfadeDuration(s: number): void };
  settings: { get(key: string): unknown };
};

const session = `(window.__tunovaPlayback)`;

/** Clicks the label or button whose text is exactly `text`, as the user does. */
const click = (text: string) =>
  app.run((t: string) => {
    const target = [...document.querySelectorAll<HTMLElement>('button, label')].find(
      (b) => (b.textContent?.trim() ?? '') === t,
    );
    if (!target) throw new Error(`nothing to click reads ${t}`);
    target.click();
    return true;
  }, text);

/** Starts queue entry `index` from its beginning and resolves once it plays. */
async function startEntry(index: number): Promise<void> {
  await app.run((i: number) => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
    s.controller.pause();
    s.queues.onPlayTrackAtIndex(i);
    return true;
  }, index);
  await waitFor(`"${nameOf(TRACKS[index])}" to play`, () =>
    app.run((name: string) => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as Session;
      const p = s.controller.getSnapshot();
      return p.isPlaying && p.currentTrack?.name === name && s.engine.getCurrentTime() > 0.2;
    }, nameOf(TRACKS[index])),
  );
}

/** The steady level of entry `index`'s tone as heard at the sink. */
async function levelOf(index: number): Promise<number> {
  await startEntry(index);
  // What is already on its way to the sink (the track before) plays out first.
  await sleep(1200);
  return levelOver(await recordFor(2000), TRACKS[index].hz, 0.3, 1.8, 0.1);
}

/** Waits until the host has measured the untagged tracks (in the background, while others play). */
async function measured(): Promise<void> {
  for (const spec of TRACKS.filter((t) => Object.keys(t.tags).length === 0)) {
    await waitFor(`the loudness of "${spec.file}" to be measured`, async () => {
      const answer = await app.invoke('track_loudness', { filePath: path.join(dir, spec.file) });
      return answer.ok && (answer.value as { source: string }).source === 'measured';
    });
  }
}

beforeAll(async () => {
  dir = tempDir('loudness');
  for (const spec of TRACKS) makeTrack(dir, spec);
  profile = newProfile('loudness');
  app = await DesktopApp.launch({ profile });
  await app.reloadWithLibrary(dir);
  await waitFor('the library to list the tracks', () =>
    app.evaluate<boolean>(`document.body.innerText.includes('${nameOf(TRACKS[3])}')`),
  );
  // Plain starts: no crossfade from the entry before.
  await app.run(() => {
    ((window as unknown as PageWindow).__tunovaPlayback as Session).sound.setCrossfadeDuration(0);
    return true;
  });
  await click('נגן הכל');
  await startEntry(0);
});

afterAll(async () => {
  await app?.kill();
});

describe('loudness levelling at the sink', () => {
  it('is off by default: tracks 20 dB apart stay 20 dB apart, tags or not', async () => {
    expect(await app.evaluate<string>(`${session}.settings.get('loudnessMode')`)).toBe('off');
    const levels = [];
    for (let i = 0; i < TRACKS.length; i++) levels.push(await levelOf(i));
    expect(levels[0]).toBeGreaterThan(0.05);
    expect(dB(levels[0] / levels[1])).toBeGreaterThan(19);
    expect(dB(levels[0] / levels[1])).toBeLessThan(21);
    expect(dB(levels[2] / levels[3])).toBeGreaterThan(19);
    expect(dB(levels[2] / levels[3])).toBeLessThan(21);
  });

  it('by track, plays the tagged pair and the measured pair each within 1 dB', async () => {
    await click('הגדרות');
    await waitFor('the loudness card', () =>
      app.evaluate<boolean>('!!document.querySelector(\'[data-testid="loudness-card"]\')'),
    );
    await click('שיר');
    expect(await app.evaluate<string>(`${session}.settings.get('loudnessMode')`)).toBe('track');
    // The current entry and the next ones are looked at; the untagged ones are measured meanwhile.
    await startEntry(1);
    await measured();
    const levels = [];
    for (let i = 0; i < TRACKS.length; i++) levels.push(await levelOf(i));
    const spread = (a: number, b: number) => Math.abs(dB(a / b));
    console.log(`levels by track, dB: ${levels.map((l) => dB(l).toFixed(2)).join(', ')}`);
    expect(spread(levels[0], levels[1])).toBeLessThan(1);
    expect(spread(levels[2], levels[3])).toBeLessThan(1);
    // Nothing boosted so far that it clips: the quiet tracks play well under full scale.
    expect(Math.max(...levels)).toBeLessThan(0.5);
  });

  it('holds the gain from the first sound of a track: no step after its start', async () => {
    // From the loud untagged track to the quiet tagged one, recorded across the start.
    await startEntry(2);
    await sleep(1500);
    const rec: Recording = await recordFor(4000, () => startEntry(1));
    const hz = TRACKS[1].hz;
    const total = rec.samples.length / rec.rate;
    const late = levelOver(rec, hz, total - 1.2, total - 0.3, 0.1);
    expect(late).toBeGreaterThan(0.02);
    // Its start: the first 0.1 s window where its tone reaches a third of its steady level.
    let onset = -1;
    for (let t = 0; t + 0.1 <= total && onset < 0; t += 0.05)
      if (levelOver(rec, hz, t, t + 0.1, 0.1) > late / 3) onset = t;
    expect(onset).toBeGreaterThanOrEqual(0);
    const early = levelOver(rec, hz, onset + 0.1, onset + 0.4, 0.1);
    // A gain that came late would leave the first moments 8 dB low (the track's own level).
    expect(Math.abs(dB(early / late))).toBeLessThan(1);
  });
});
