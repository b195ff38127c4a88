// Every view, panel, dialog and overlay of the real program (the table in
// harness/views.ts), each in the dark and the light look and in Hebrew and
// English, checked with axe's WCAG 2.1 A and AA rules: no violation anywhere.
// Run with E2E_SCREENSHOTS=DIR (scripts/screenshots DIR), the walk also saves
// a PNG of every state, look and language there, before the check's verdict.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile } from './harness/app';
import { makeTone, tempDir, type ToneFormat } from './harness/fixtures';
import {
  checkAccessibility,
  describeViolations,
  LANGUAGES,
  LOOKS,
  SCREENS,
  setLookAndLanguage,
  stillMotion,
  type WalkContext,
} from './harness/views';

const MP3: ToneFormat = { name: 'MP3', ext: 'mp3', codec: ['-c:a', 'libmp3lame', '-b:a', '64k'] };
const shotsDir = process.env.E2E_SCREENSHOTS || null;

let ctx: WalkContext;

beforeAll(async () => {
  // Two albums, one with a disc folder inside, and a loose track: the tree has
  // folders at three depths. 35 s passes the default short-track filter.
  const musicDir = path.join(tempDir('views'), 'Music');
  const folders = [musicDir, path.join(musicDir, 'Album One'), path.join(musicDir, 'Album Two'), path.join(musicDir, 'Album Two', 'Disc 2')];
  folders.forEach((dir, i) => {
    mkdirSync(dir, { recursive: true });
    makeTone(dir, MP3, 35, 440 + 110 * i);
    if (i > 0) makeTone(dir, MP3, 35, 445 + 110 * i);
  });
  if (shotsDir) mkdirSync(shotsDir, { recursive: true });
  const app = await DesktopApp.launch({ profile: newProfile('views') });
  await stillMotion(app);
  ctx = { app, musicDir };
});

afterAll(async () => {
  await ctx?.app.kill();
});

describe('every view in both looks and both languages', () => {
  SCREENS.forEach((screen, index) => {
    it(`${screen.name}: no WCAG 2.1 A/AA violation`, async () => {
      const { app } = ctx;
      await screen.show(ctx);
      const failures: string[] = [];
      for (const look of LOOKS) {
        for (const lang of LANGUAGES) {
          await setLookAndLanguage(app, look, lang);
          if (shotsDir) {
            const file = `${String(index + 1).padStart(2, '0')}-${screen.name}-${look}-${lang}.png`;
            await app.screenshot(path.join(shotsDir, file));
          }
          const violations = await checkAccessibility(app);
          if (violations.length > 0) failures.push(`[${look}, ${lang}]\n${describeViolations(violations)}`);
        }
      }
      // The walk goes on in the look and language it starts in.
      await setLookAndLanguage(app, 'dark', 'he');
      await screen.leave?.(ctx);
      expect(failures.join('\n\n')).toBe('');
    });
  });
});
