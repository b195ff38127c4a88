// The page's records live in the user's data folder and survive a restart,
// also one forced by a termination signal or a crash a second after the
// change; an earlier version's local storage is taken over once; another user
// (another home) does not see them.
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, type PageWindow } from './harness/app';
import { quitThroughTray } from './harness/tray';

const running: DesktopApp[] = [];

afterEach(async () => {
  await Promise.all(running.splice(0).map((app) => app.kill()));
});

async function launch(...args: Parameters<typeof DesktopApp.launch>): Promise<DesktopApp> {
  const app = await DesktopApp.launch(...args);
  running.push(app);
  return app;
}

function filesUnder(dir: string): string[] {
  return readdirSync(dir, { recursive: true, encoding: 'utf8' })
    .map((rel) => path.join(dir, rel))
    .filter((file) => statSync(file).isFile());
}

const readValue = (app: DesktopApp, key = 'e2e-survivor') =>
  app.run((k: string) => (window as unknown as PageWindow).__tunovaRecords.getItem(k), key);
const writeValue = (app: DesktopApp, value: string, key = 'e2e-survivor') =>
  app.run(
    (k: string, v: string) => {
      (window as unknown as PageWindow).__tunovaRecords.setItem(k, v);
      return true;
    },
    key,
    value,
  );

describe("the page's records", () => {
  it('survive a restart with the same user folders, beyond the size local storage allowed', async () => {
    const profile = newProfile('restart');
    const value = JSON.stringify({ text: 'נשמר', at: Date.now() });
    const first = await launch({ profile });
    expect(await readValue(first)).toBeNull();
    await writeValue(first, value);
    // About 24 MB of text: local storage held about 10 MB in all.
    await first.run(() => {
      (window as unknown as PageWindow).__tunovaRecords.setItem('e2e-big', 'ק'.repeat(12_000_000));
      return true;
    });
    expect(await quitThroughTray(first)).toEqual({ code: 0, signal: null });

    // Kept under the user's data folder, not the cache or the working folder.
    expect(filesUnder(path.join(profile.dir, 'data')).some((f) => f.endsWith('page-store.sqlite3'))).toBe(true);

    const second = await launch({ profile });
    expect(await readValue(second)).toBe(value);
    expect(await second.run(() => (window as unknown as PageWindow).__tunovaRecords.getItem('e2e-big')?.length)).toBe(
      12_000_000,
    );
  });

  // Records the page wrote in the last moment before the program is told to
  // end (kill, a shutdown, Ctrl+C, a closed terminal, a session's end) are
  // kept as on Quit: the signal quits through the same road.
  it.each([
    ['SIGTERM', ['SIGTERM']],
    ['SIGINT', ['SIGINT']],
    ['SIGHUP', ['SIGHUP']],
    ["SIGTERM then SIGHUP (a session's end)", ['SIGTERM', 'SIGHUP']],
  ] as [string, NodeJS.Signals[]][])('survive %s sent right after a write', async (_label, signals) => {
    const profile = newProfile('signal');
    const value = JSON.stringify({ signals, at: Date.now() });
    const first = await launch({ profile });
    await writeValue(first, value);
    for (const signal of signals) process.kill(first.pid, signal);
    expect(await first.waitForExit(20000)).toEqual({ code: 0, signal: null });

    const second = await launch({ profile });
    expect(await readValue(second)).toBe(value);
  });

  it('are on disk within a second of a change, so a crash (SIGKILL) one second later keeps it', async () => {
    const profile = newProfile('crash');
    const value = JSON.stringify({ crash: true, at: Date.now() });
    const first = await launch({ profile });
    await writeValue(first, value);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    process.kill(first.pid, 'SIGKILL');
    expect(await first.waitForExit(20000)).toEqual({ code: null, signal: 'SIGKILL' });

    const second = await launch({ profile });
    expect(await readValue(second)).toBe(value);
  });

  it("take over an earlier version's local storage once", async () => {
    const profile = newProfile('migrate');
    const first = await launch({ profile });
    // As an earlier version left it: the value in local storage, nothing copied yet.
    await first.run(async () => {
      const w = window as unknown as PageWindow;
      window.localStorage.setItem('e2e-earlier', 'from local storage');
      (w.__tunovaRecords as unknown as Storage).removeItem('tunova-records-migrated');
      await w.__tunovaRecords.flush();
      return true;
    });
    expect(await quitThroughTray(first)).toEqual({ code: 0, signal: null });

    const second = await launch({ profile });
    expect(await readValue(second, 'e2e-earlier')).toBe('from local storage');
  });

  it('are not shared with another user', async () => {
    const other = await launch({ profile: newProfile('other') });
    expect(await readValue(other)).toBeNull();
  });
});
