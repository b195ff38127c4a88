// The page's local storage lives in the user's data folder and survives a
// restart, also one forced by a termination signal; another user (another
// home) does not see it.
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile } from './harness/app';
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

const readValue = (app: DesktopApp) => app.run(() => window.localStorage.getItem('e2e-survivor'));

describe('local storage', () => {
  it('survives a restart with the same user folders', async () => {
    const profile = newProfile('restart');
    const value = JSON.stringify({ text: 'נשמר', at: Date.now() });
    const first = await launch({ profile });
    expect(await readValue(first)).toBeNull();
    await first.run((v: string) => window.localStorage.setItem('e2e-survivor', v), value);
    expect(await quitThroughTray(first)).toEqual({ code: 0, signal: null });

    // Kept under the user's data folder, not the cache or the working folder.
    expect(filesUnder(path.join(profile.dir, 'data')).some((f) => /local storage/i.test(f))).toBe(true);

    const second = await launch({ profile });
    expect(await readValue(second)).toBe(value);
  });

  // Storage the page wrote in the last moment before the program is told to
  // end (kill, a shutdown, Ctrl+C, a closed terminal, a session's end) is
  // committed as on Quit: the signal quits through the same road.
  it.each([
    ['SIGTERM', ['SIGTERM']],
    ['SIGINT', ['SIGINT']],
    ['SIGHUP', ['SIGHUP']],
    ["SIGTERM then SIGHUP (a session's end)", ['SIGTERM', 'SIGHUP']],
  ] as [string, NodeJS.Signals[]][])('survives %s sent right after a write', async (_label, signals) => {
    const profile = newProfile('signal');
    const value = JSON.stringify({ signals, at: Date.now() });
    const first = await launch({ profile });
    await first.run((v: string) => window.localStorage.setItem('e2e-survivor', v), value);
    for (const signal of signals) process.kill(first.pid, signal);
    expect(await first.waitForExit(20000)).toEqual({ code: 0, signal: null });

    const second = await launch({ profile });
    expect(await readValue(second)).toBe(value);
  });

  it('is not shared with another user', async () => {
    const other = await launch({ profile: newProfile('other') });
    expect(await readValue(other)).toBeNull();
  });
});
