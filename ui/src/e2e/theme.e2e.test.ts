// The "system" theme on the desktop: it follows the desktop's light or dark
// preference as the settings portal states it (a stand-in portal on the
// harness's session bus), live as the desktop switches, and the web engine's
// own preference where the desktop states none.
import { afterAll, beforeAll, describe, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow } from './harness/app';
import { StandInPortal } from './harness/portal';

let app: DesktopApp;
let portal: StandInPortal;

type Session = { settings: { set(key: string, value: unknown): void } };

const look = () =>
  app.run(() => {
    const marks = document.documentElement.classList;
    return marks.contains('dark') ? 'dark' : marks.contains('light') ? 'light' : 'none';
  });

const lookIs = (expected: string) => waitFor(`the ${expected} look`, async () => (await look()) === expected);

beforeAll(async () => {
  portal = await StandInPortal.start('dark');
  app = await DesktopApp.launch({ profile: newProfile('theme') });
  await waitFor('the playback session', () => app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"));
});

afterAll(async () => {
  await app?.kill();
  portal?.stop();
});

describe('the system theme', () => {
  it("takes the desktop's dark preference, follows its switches live, and the engine's own where it states none", async () => {
    // Dark is the default setting; "light" first shows that "system" then changes the look.
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).settings.set('theme', 'light');
      return true;
    });
    await lookIs('light');
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as Session).settings.set('theme', 'system');
      return true;
    });
    await lookIs('dark');
    portal.set('light');
    await lookIs('light');
    portal.set('dark');
    await lookIs('dark');
    // No stated preference: the engine's own query, which prefers light under the harness's X server.
    portal.set('none');
    await lookIs('light');
  });
});
