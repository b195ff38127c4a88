// Joins without a crossfade, heard at the null sink: a 50 Hz sine split in two
// files at an odd sample plays on as one unbroken sine (no gap, no overlap
// over 5 ms), in WAV and in a lossy format whose encoder adds a delay and
// padding (MP3); with repeat "all" the queue's end joins its start, and with
// repeat "one" a track joins itself, just as tightly.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp } from './harness/app';
import { tempDir } from './harness/fixtures';
import {
  JOIN_FORMATS,
  JOIN_SPLIT_SAMPLE,
  JOIN_TOTAL_SAMPLES,
  joinTimes,
  makeSplitSine,
  measureJoin,
  pausePlayer,
  playQueue,
  soundOnset,
} from './harness/joins';
import { recordFor } from './harness/sound';

const WHOLE_S = JOIN_TOTAL_SAMPLES / 44100;
const LIMIT_MS = 5;

let app: DesktopApp;
let dir: string;

beforeAll(async () => {
  dir = tempDir('gapless');
  app = await DesktopApp.launch();
});

afterAll(async () => {
  await app?.kill();
});

const formats = JOIN_FORMATS.filter((f) => f.ext === 'wav' || f.ext === 'mp3');

describe.each(formats)('$name', (format) => {
  it('two parts of a sine join with neither gap nor overlap, and wrap round on repeat "all"', async () => {
    const files = makeSplitSine(dir, format);
    // The first file, the second, then the first again: two joins and one wrap.
    const rec = await recordFor((WHOLE_S + JOIN_SPLIT_SAMPLE / 44100) * 1000 + 1500, () =>
      playQueue(app, [files.first, files.second], 'all'),
    );
    await pausePlayer(app);
    const onset = soundOnset(rec);
    const joins = joinTimes(onset, 3).map((at) => measureJoin(rec, at));
    console.log(
      `${format.name}: ${joins.map((j) => `${j.errorMs.toFixed(2)} ms (silence ${j.silenceMs.toFixed(2)} ms)`).join(', ')}`,
    );
    for (const join of joins) {
      expect(Math.abs(join.errorMs)).toBeLessThan(LIMIT_MS);
      expect(join.silenceMs).toBeLessThan(LIMIT_MS);
      expect(join.levelRatio).toBeGreaterThan(0.9);
      expect(join.levelRatio).toBeLessThan(1.1);
    }
  });

  it('a track joins its own start on repeat "one"', async () => {
    const files = makeSplitSine(dir, format);
    const rec = await recordFor(WHOLE_S * 1000 + 1800, () => playQueue(app, [files.whole], 'one'));
    await pausePlayer(app);
    const join = measureJoin(rec, soundOnset(rec) + WHOLE_S);
    console.log(
      `${format.name} on repeat one: ${join.errorMs.toFixed(2)} ms (silence ${join.silenceMs.toFixed(2)} ms)`,
    );
    expect(Math.abs(join.errorMs)).toBeLessThan(LIMIT_MS);
    expect(join.silenceMs).toBeLessThan(LIMIT_MS);
  });
});
