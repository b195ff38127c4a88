// Every view, panel, dialog and overlay of the real program (the table in
// harness/views.ts), each in the dark and the light look and in Hebrew and
// English, checked with axe's WCAG 2.1 A and AA rules: no violation anywhere.
// Run with E2E_SCREENSHOTS=DIR (scripts/screenshots DIR), the walk also saves
// a PNG of every state, look and language there, before the check's verdict.
// After the walk, with real key presses: every control the keyboard reaches
// shows the focus ring, the queue drawer keeps the focus while open and gives
// it back when Escape shuts it, and the track change was announced.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor } from './harness/app';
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
  const folders = [
    musicDir,
    path.join(musicDir, 'Album One'),
    path.join(musicDir, 'Album Two'),
    path.join(musicDir, 'Album Two', 'Disc 2'),
  ];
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

describe('keyboard and announcements', () => {
  /** Presses keys through the X server, as the keyboard does. */
  const keys = async (...names: string[]) => {
    const { app } = ctx;
    await app.input((await app.mainWindow()).id, ...names.map((k) => `key:${k}`));
  };
  /** The focused element: a short description, whether it is in the drawer, and whether its ring shows. */
  const focused = () =>
    ctx.app.run(() => {
      const element = document.activeElement as HTMLElement | null;
      if (!element || element === document.body) return null;
      const style = getComputedStyle(element);
      return {
        what: `${element.tagName.toLowerCase()} ${element.getAttribute('aria-label') ?? element.textContent?.trim().slice(0, 30) ?? ''}`,
        inDrawer: element.closest('[data-testid="queue-drawer"]') !== null,
        ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2,
      };
    });

  it('shows the focus ring on every control Tab reaches', async () => {
    const { app } = ctx;
    await setLookAndLanguage(app, 'light', 'en');
    await app.run(() => {
      (document.activeElement as HTMLElement | null)?.blur();
      return true;
    });
    const seen: { what: string; ring: boolean }[] = [];
    for (let i = 0; i < 40; i++) {
      await keys('Tab');
      const now = await focused();
      if (now) seen.push(now);
    }
    // Sidebar, library, tree and player bar controls were all reached.
    expect(new Set(seen.map((s) => s.what)).size).toBeGreaterThan(15);
    expect(seen.filter((s) => !s.ring).map((s) => s.what)).toEqual([]);
  });

  it('keeps the focus inside the open queue drawer, shuts it on Escape and returns the focus', async () => {
    const { app } = ctx;
    await app.run(() => {
      (document.querySelector('[data-testid="queue-toggle"]') as HTMLElement).focus();
      return true;
    });
    await keys('Return');
    await waitFor('the drawer with the focus', async () => (await focused())?.inDrawer === true);
    const stops: boolean[] = [];
    for (let i = 0; i < 30; i++) {
      await keys(i % 3 === 2 ? 'shift+Tab' : 'Tab');
      stops.push((await focused())?.inDrawer ?? false);
    }
    expect(stops.every(Boolean)).toBe(true);
    await keys('Escape');
    await waitFor('the drawer to shut', () =>
      app.run(() => document.querySelector('[data-testid="queue-drawer"]') === null),
    );
    expect(await app.run(() => document.activeElement?.getAttribute('data-testid'))).toBe('queue-toggle');
  });

  it('announces the current track politely in the interface language', async () => {
    const { app } = ctx;
    await setLookAndLanguage(app, 'dark', 'he');
    const region = await app.run(() => {
      const element = document.querySelector('[data-testid="track-announcer"]');
      return element && { live: element.getAttribute('aria-live'), text: element.textContent };
    });
    expect(region).toEqual({ live: 'polite', text: 'מתנגן עכשיו: tone 440' });
  });
});
