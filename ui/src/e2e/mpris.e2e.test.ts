// MPRIS of the real program on the harness's session bus: the service name,
// a state report crossing the bridge and read back by playerctl, bus calls
// reaching the page as media actions, Raise and Quit. The reports here are
// made up (the page's own player has nothing to play and so reports nothing
// new meanwhile); desktop.e2e.test.ts drives the real player.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { describe, expect, it } from 'vitest';
import { waitFor, type PageWindow } from './harness/app';
import { shareAppHearingMediaActions } from './harness/shared';
import { callPlayerObject } from './harness/mprisSignals';

const run = promisify(execFile);

const shared = shareAppHearingMediaActions();

async function playerctl(...args: string[]): Promise<string> {
  const { stdout } = await run('playerctl', ['--player=tunova', ...args]);
  return stdout.trim();
}

async function callRoot(method: 'Raise' | 'Quit'): Promise<void> {
  await callPlayerObject(`org.mpris.MediaPlayer2.${method}`);
}

describe('MPRIS on the session bus', () => {
  it('is there from the start, stopped until the page reports', async () => {
    const { stdout } = await run('playerctl', ['--list-all']);
    expect(stdout.split('\n')).toContain('tunova');
    expect(await playerctl('status')).toBe('Stopped');
  });

  it('shows the state the page reports', async () => {
    await shared.app.run(() =>
      (window as unknown as PageWindow).__tunovaHost.reportPlayerState({
        status: 'playing',
        track: {
          id: '/music/שיר.mp3',
          title: 'שיר',
          artist: 'Band',
          album: 'LP',
          duration: 180,
          path: '/music/שיר.mp3',
        },
        position: 42,
        volume: 0.6,
        speed: 1.25,
        shuffle: true,
        repeat: 'folder',
        canSeek: true,
      }),
    );
    await waitFor('the reported state', async () => (await playerctl('status')) === 'Playing');
    expect(
      await playerctl('metadata', '--format', '{{artist}}|{{title}}|{{album}}|{{mpris:length}}|{{xesam:url}}'),
    ).toBe('Band|שיר|LP|180000000|file:///music/%D7%A9%D7%99%D7%A8.mp3');
    expect(await playerctl('loop')).toBe('Playlist');
    expect(await playerctl('shuffle')).toBe('On');
    expect(Number(await playerctl('volume'))).toBeCloseTo(0.6, 5);
    // The host moves the position on by itself while playing.
    expect(Number(await playerctl('position'))).toBeGreaterThanOrEqual(42);
  });

  it('turns bus calls into media actions for the page', async () => {
    const before = (await shared.heardActions()).length;
    await playerctl('play-pause');
    await playerctl('next');
    await playerctl('previous');
    await playerctl('position', '30');
    await playerctl('volume', '0.4');
    await playerctl('loop', 'Track');
    const heard = await waitFor('six media actions', async () => {
      const all = await shared.heardActions();
      return all.length >= before + 6 ? all.slice(before) : null;
    });
    expect(heard).toEqual([
      'play-pause',
      'next',
      'prev',
      { action: 'set-position', position: 30, track: '/music/שיר.mp3' },
      { action: 'volume', volume: 0.4 },
      { action: 'repeat', repeat: 'one' },
    ]);
  });

  it('Raise shows the hidden window', async () => {
    await shared.app.closeWindow((await shared.app.mainWindow()).id);
    await waitFor('the window to hide', async () => !(await shared.app.mainWindow()).mapped);
    await callRoot('Raise');
    await waitFor('the window to come back', async () => (await shared.app.mainWindow()).mapped);
  });

  it('Quit ends the program with exit code 0', async () => {
    await shared.app.disconnect();
    await callRoot('Quit');
    expect(await shared.app.waitForExit(15000)).toEqual({ code: 0, signal: null });
  });
});
