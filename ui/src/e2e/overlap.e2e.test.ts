// The crossfade that overlaps the ends, heard at the null sink: with the
// choice on in the crossfade card, the next track starts the crossfade's
// length before the current one ends and the two cross with equal-power
// curves (their powers sum to the full one all through; linear gains would
// dip to half of it); the old one is still at full level just before.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, type PageWindow } from './harness/app';
import { makeTone, tempDir, type ToneFormat } from './harness/fixtures';
import { pausePlayer, playQueue } from './harness/joins';
import { levelOver, recordFor, toneLevel, type Recording } from './harness/sound';

const WAV: ToneFormat = { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] };
const SECONDS = 8;

let app: DesktopApp;
let dir: string;

beforeAll(async () => {
  dir = tempDir('overlap');
  app = await DesktopApp.launch();
});

afterAll(async () => {
  await app?.kill();
});

/** First time (s) at which a tone rises above `level`, scanning 20 ms steps. */
function onset(rec: Recording, hz: number, level: number): number {
  const total = rec.samples.length / rec.rate;
  for (let t = 0; t + 0.1 < total; t += 0.02) if (toneLevel(rec, hz, t) > level) return t;
  throw new Error(`${hz} Hz never rose above ${level}`);
}

describe('overlapping the ends', () => {
  it('starts the next track 3 s before the end and crosses with equal power', async () => {
    const first = makeTone(dir, WAV, SECONDS, 440);
    const second = makeTone(dir, WAV, SECONDS, 660);
    // The settings as the crossfade card's slider and checkbox set them.
    const rec = await recordFor(SECONDS * 1000 + 2500, async () => {
      await playQueue(app, [first, second]);
      await app.run(() => {
        const s = (window as unknown as PageWindow).__tunovaPlayback as {
          settings: { update(patch: Record<string, unknown>): void };
        };
        s.settings.update({ crossfadeDuration: 3, crossfadeOverlap: true });
        return true;
      });
    });
    await pausePlayer(app);
    const start = onset(rec, 440, 0.05);
    const full = levelOver(rec, 440, start + 0.5, start + 2.5);
    const cross = onset(rec, 660, full * 0.1);
    // It starts about 3 s before the first track's end: the incoming player
    // takes a moment to start, and the quarter-sine needs about 0.2 s to
    // reach a tenth of full level.
    console.log(`the next track heard ${(start + SECONDS - cross).toFixed(2)} s before the end`);
    expect(cross - start).toBeGreaterThan(SECONDS - 3.3);
    expect(cross - start).toBeLessThan(SECONDS - 2.4);
    // Before the cross the old track is at full level; half-way both are at about 0.71 of it.
    expect(levelOver(rec, 440, cross - 0.6, cross - 0.1) / full).toBeGreaterThan(0.9);
    // Equal power: the two powers sum to the full one all through the cross
    // (linear gains would dip to half of it in the middle), and half-way
    // (the cross began about 0.2 s before the new tone reached a tenth of
    // full level) both are at about 0.71.
    for (const at of [0.4, 0.8, 1.2, 1.6, 2.0]) {
      const oldLevel = levelOver(rec, 440, cross + at - 0.1, cross + at + 0.1) / full;
      const newLevel = levelOver(rec, 660, cross + at - 0.1, cross + at + 0.1) / full;
      console.log(`${at} s into the cross: old ${oldLevel.toFixed(3)}, new ${newLevel.toFixed(3)} of full level`);
      expect(oldLevel ** 2 + newLevel ** 2).toBeGreaterThan(0.8);
      expect(oldLevel ** 2 + newLevel ** 2).toBeLessThan(1.25);
    }
    const oldMid = levelOver(rec, 440, cross + 1.1, cross + 1.3) / full;
    const newMid = levelOver(rec, 660, cross + 1.1, cross + 1.3) / full;
    expect(oldMid).toBeGreaterThan(0.55);
    expect(newMid).toBeGreaterThan(0.55);
    // After the old track's end only the new one sounds, at full level.
    expect(levelOver(rec, 440, cross + 3.3, cross + 3.8) / full).toBeLessThan(0.08);
    expect(levelOver(rec, 660, cross + 3.3, cross + 3.8) / full).toBeGreaterThan(0.9);
  });
});
