// The crossfade that overlaps the ends, heard at the null sink: with the
// choice on in the crossfade card, the next track starts the crossfade's
// length before the current one ends and the two cross with equal-power
// curves (each at about 0.71 of its full level half-way, where linear gains
// would give 0.5); the old one is still at full level just before.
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
    // The choice is made where the user makes it: the checkbox of the crossfade card.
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
    // It starts about 3 s before the first track's end (the position is reported every quarter second).
    expect(cross - start).toBeGreaterThan(SECONDS - 3.4);
    expect(cross - start).toBeLessThan(SECONDS - 2.6);
    // Before the cross the old track is at full level; half-way both are at about 0.71 of it.
    expect(levelOver(rec, 440, cross - 0.6, cross - 0.1) / full).toBeGreaterThan(0.9);
    const mid = cross + 1.5;
    const oldMid = levelOver(rec, 440, mid - 0.15, mid + 0.15) / full;
    const newMid = levelOver(rec, 660, mid - 0.15, mid + 0.15) / full;
    console.log(`half-way: old ${oldMid.toFixed(3)}, new ${newMid.toFixed(3)} of full level`);
    expect(oldMid).toBeGreaterThan(0.6);
    expect(oldMid).toBeLessThan(0.8);
    expect(newMid).toBeGreaterThan(0.6);
    expect(newMid).toBeLessThan(0.8);
    // After the old track's end only the new one sounds, at full level.
    expect(levelOver(rec, 440, cross + 3.3, cross + 3.8) / full).toBeLessThan(0.08);
    expect(levelOver(rec, 660, cross + 3.3, cross + 3.8) / full).toBeGreaterThan(0.9);
  });
});
