// Benchmark (not a test): how tightly tracks join without a crossfade, as
// the null sink hears it. For each format, a 50 Hz sine split in two files at
// an odd sample (see src/e2e/harness/joins.ts) plays as a queue of two; the
// join's error comes from the sine's phase on either side of it (a gap is
// positive, an overlap negative), and the whole sound's length from its first
// to its last sample, against the 5 s the two files hold, which also catches
// an error of a whole period that the phase cannot see. It also prints how
// long the first track took to start (reading and decoding it into memory).
// Run through `ui/bench/run-engine-bench gapless`.
import { DesktopApp, waitFor } from '../src/e2e/harness/app';
import { tempDir } from '../src/e2e/harness/fixtures';
import {
  JOIN_FORMATS,
  JOIN_SPLIT_SAMPLE,
  JOIN_TOTAL_SAMPLES,
  makeSplitSine,
  measureJoin,
  pausePlayer,
  playQueue,
  soundOnset,
} from '../src/e2e/harness/joins';
import { recordFor, type Recording } from '../src/e2e/harness/sound';

const WHOLE_S = JOIN_TOTAL_SAMPLES / 44100;

/** Where the sound ends: its last sample above a small level, in seconds. */
function soundEnd(rec: Recording, level = 0.02): number {
  for (let i = rec.samples.length - 1; i >= 0; i--) if (Math.abs(rec.samples[i]) > level) return (i + 1) / rec.rate;
  throw new Error('nothing was heard');
}

async function main() {
  const app = await DesktopApp.launch();
  const dir = tempDir('gapless-bench');
  try {
    await waitFor('the page root', () => app.run(() => document.querySelector('[data-testid="app"]') !== null));
    console.log('format        join error   silence at join   length error   first sound after');
    for (const format of JOIN_FORMATS) {
      const files = makeSplitSine(dir, format);
      const rec = await recordFor(WHOLE_S * 1000 + 1500, () => playQueue(app, [files.first, files.second]));
      await pausePlayer(app);
      const onset = soundOnset(rec);
      const join = measureJoin(rec, onset + JOIN_SPLIT_SAMPLE / 44100);
      const lengthError = (soundEnd(rec) - onset - WHOLE_S) * 1000;
      // The recording starts just before the queue is asked to play, so the
      // onset is the time to the first sound (with the output's latency in it).
      console.log(
        `${format.name.padEnd(12)} ${join.errorMs.toFixed(2).padStart(8)} ms ${join.silenceMs.toFixed(2).padStart(11)} ms ${lengthError.toFixed(2).padStart(11)} ms   ${(onset * 1000).toFixed(0).padStart(5)} ms`,
      );
    }
  } finally {
    await app.kill();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
