// The window and the tray: the tray menu over D-Bus, hiding on close and
// coming back with the same page, the page's window requests, alert(), Quit.
import { execFile } from 'node:child_process';
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, waitFor, type PageWindow, type XWindow } from './harness/app';
import { makeLinkedTree, makeTone, tempDir } from './harness/fixtures';
import { shareAppHearingMediaActions } from './harness/shared';
import { TrayBus, type TrayItem } from './harness/tray';
import { XWatch } from './harness/xwatch';

const run = promisify(execFile);

const shared = shareAppHearingMediaActions();
let tray: TrayBus;
let item: TrayItem;

beforeAll(async () => {
  tray = TrayBus.connect();
  item = await tray.findItem(shared.app.pid);
});

// Closed before the shared program ends.
afterAll(() => {
  tray?.close();
});

async function mainWindowWhen(what: string, test: (w: XWindow) => boolean): Promise<XWindow> {
  let last: XWindow[] = [];
  try {
    return await waitFor(what, async () => {
      last = await shared.app.windows();
      const w = await shared.app.mainWindow();
      return test(w) ? w : null;
    });
  } catch (err) {
    throw new Error(`${String(err)}; the program's windows: ${JSON.stringify(last)}`);
  }
}

describe('main window', () => {
  it('opens at 1250 × 800 with a minimum of 900 × 650', async () => {
    const w = await mainWindowWhen('the main window to be shown', (x) => x.mapped);
    expect({ width: w.width, height: w.height }).toEqual({ width: 1250, height: 800 });
    expect({ minWidth: w.minWidth, minHeight: w.minHeight }).toEqual({ minWidth: 900, minHeight: 650 });
  });

  it('shows the page (screenshot of the window under Xvfb)', async () => {
    // The page has drawn something once its root holds elements and two
    // frames have passed.
    await waitFor('the page to render', () =>
      shared.app.run(() => (document.getElementById('root')?.childElementCount ?? 0) > 0),
    ).catch((err: unknown) => {
      throw new Error(`${String(err)}; page console: ${shared.app.console.join('\n')}`);
    });
    await shared.app.run(
      () => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))),
    );
    const w = await shared.app.mainWindow();
    const file = path.join(tempDir('screenshot'), 'window.png');
    await run('import', ['-window', String(w.id), file]);
    const { stdout } = await run('identify', ['-format', '%w %h %[fx:standard_deviation]', file]);
    const [width, height, spread] = stdout.trim().split(' ').map(Number);
    expect([width, height]).toEqual([1250, 800]);
    // A blank (unpainted or single-colour) window has no spread at all.
    expect(spread).toBeGreaterThan(0.005);
    const target = process.env.E2E_SCREENSHOT;
    if (target) copyFileSync(file, target);
  });

  it('keeps its zoom under Ctrl + wheel and Ctrl + plus or minus, while plain input reaches the page', async () => {
    const before = await shared.app.run(() => {
      const w = window as unknown as PageWindow;
      const seen: string[] = [];
      w.__e2eInput = seen;
      const mod = (e: KeyboardEvent | WheelEvent) => (e.ctrlKey ? 'ctrl+' : '');
      window.addEventListener('keydown', (e) => seen.push(`key:${mod(e)}${e.key}`), true);
      window.addEventListener('wheel', (e) => seen.push(`wheel:${mod(e)}${e.deltaY < 0 ? 'up' : 'down'}`), {
        capture: true,
        passive: true,
      });
      return { width: window.innerWidth, ratio: window.devicePixelRatio };
    });
    const w = await shared.app.mainWindow();
    await shared.app.input(
      w.id,
      'key:a',
      'wheel:down',
      'key:ctrl+equal',
      'key:ctrl+shift+equal',
      'key:ctrl+KP_Add',
      'key:ctrl+minus',
      'key:ctrl+minus',
      'wheel:ctrl+up',
      'wheel:ctrl+up',
      'wheel:ctrl+down',
    );
    // The plain key and wheel show that the input arrived at all.
    const seen = await waitFor('input to reach the page', async () => {
      const all = await shared.app.run(() => (window as unknown as PageWindow).__e2eInput as string[]);
      return all.includes('key:a') && all.includes('wheel:down') ? all : null;
    });
    expect(seen).toContain('key:ctrl+-');
    await new Promise((resolve) => setTimeout(resolve, 500));
    const after = await shared.app.run(() => ({ width: window.innerWidth, ratio: window.devicePixelRatio }));
    expect(after).toEqual(before);
    expect(before.width).toBe(1250);
  });
});

describe('tray menu over D-Bus', () => {
  it('holds the five items and the separator, in order', async () => {
    const menu = await item.menu();
    expect(menu.filter((i) => i.visible).map((i) => (i.type === 'separator' ? '---' : i.label))).toEqual([
      'נגן / השהה (Play / Pause)',
      'השיר הבא (Next Track)',
      'השיר הקודם (Previous Track)',
      '---',
      'הצג נגן (Show Player)',
      'יציאה (Quit)',
    ]);
    expect(menu.every((i) => i.enabled)).toBe(true);
  });

  it.each([
    ['Next Track', 'next'],
    ['Previous Track', 'prev'],
    ['Play / Pause', 'play-pause'],
  ])('"%s" reaches the page as media-action "%s"', async (label, action) => {
    const before = (await shared.heardActions()).length;
    await item.click(label);
    const heard = await waitFor(`media-action ${action}`, async () => {
      const all = await shared.heardActions();
      return all.length > before ? all.slice(before) : null;
    });
    expect(heard).toEqual([action]);
  });
});

describe('during a long scan', () => {
  it('the tray still reaches the page before the scan ends', async () => {
    const root = tempDir('long-scan');
    const source = makeTone(root, { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] }, 0.05);
    makeLinkedTree(path.join(root, 'tree'), source, 60, 250);
    await shared.app.run(
      (dirPath: string) => {
        const w = window as unknown as PageWindow;
        const log: string[] = [];
        w.__e2eScanLog = log;
        const stopProgress = w.__tunovaHost.listen('scan-progress', () => {
          if (!log.includes('progress')) log.push('progress');
        });
        const stopAction = w.__tunovaHost.listen('media-action', (a) => log.push(`action:${a}`));
        w.__tunovaHost
          .invoke<{ subfolders: unknown[] }>('scan_directory_native', { dirPath })
          .then((tree) => log.push(`result:${tree.subfolders.length}`))
          .catch((e: unknown) => log.push(`error:${String(e)}`))
          .finally(() => {
            stopProgress();
            stopAction();
          });
      },
      path.join(root, 'tree'),
    );
    const scanLog = () => shared.app.run(() => (window as unknown as PageWindow).__e2eScanLog as string[]);
    // The scan is under way once it reports progress; then the tray is used.
    await waitFor('the scan to report progress', async () => (await scanLog()).includes('progress'));
    await item.click('Next Track');
    const log = await waitFor(
      'the scan to end',
      async () => {
        const all = await scanLog();
        return all.some((e) => e.startsWith('result:') || e.startsWith('error:')) ? all : null;
      },
      60000,
    );
    expect(log).toContain('action:next');
    expect(log).toContain('result:60');
    expect(log.indexOf('action:next')).toBeLessThan(log.indexOf('result:60'));
  }, 120_000);
});

describe('page requests', () => {
  it('alert() returns at once and opens a native message box', async () => {
    const before = (await shared.app.windows()).filter((w) => w.mapped).length;
    // The evaluation would hang if alert waited for the box to be closed.
    const after = await shared.app.run(() => {
      window.alert('Hello from the end-to-end test');
      return 'returned';
    });
    expect(after).toBe('returned');
    let seen: XWindow[] = [];
    const box = await waitFor('the message box window', async () => {
      seen = await shared.app.windows();
      const windows = seen.filter((w) => w.mapped && !w.overrideRedirect);
      return windows.length > before ? windows.find((w) => w.windowType.includes('_NET_WM_WINDOW_TYPE_DIALOG')) : null;
    }).catch((err: unknown) => {
      throw new Error(`${String(err)}; the program's windows: ${JSON.stringify(seen)}`);
    });
    await shared.app.closeWindow(box.id);
    await waitFor(
      'the message box to close',
      async () => !(await shared.app.windows()).some((w) => w.id === box.id && w.mapped),
    );
  });

  it('refuses keeping the window on top outside the mini-player, and other window changes', async () => {
    const refusals = await shared.app.run(async () => {
      const host = (window as unknown as PageWindow).__tunovaHost as PageWindow['__tunovaHost'] & {
        windowRequest?: (action: string, args?: Record<string, unknown>) => Promise<void>;
      };
      const settle = (p: Promise<unknown>) =>
        p.then(
          () => ({ granted: true, error: null as unknown }),
          (error: unknown) => ({ granted: false, error }),
        );
      const results = [await settle(host.setAlwaysOnTop(true))];
      if (host.windowRequest) {
        for (const action of ['close', 'minimize', 'setPosition', 'setFullscreen']) {
          results.push(await settle(host.windowRequest(action, {})));
        }
      }
      return results;
    });
    for (const r of refusals) {
      expect(r.granted).toBe(false);
      expect(typeof r.error).toBe('string');
      expect((r.error as string).length).toBeGreaterThan(0);
    }
    const w = await shared.app.mainWindow();
    expect({ mapped: w.mapped, width: w.width, height: w.height }).toEqual({ mapped: true, width: 1250, height: 800 });
  });

  it('grants the mini-player its size and on-top, then returns to the normal window', async () => {
    const setSize = (width: number, height: number) =>
      shared.app.run(
        (wd: number, ht: number) => (window as unknown as PageWindow).__tunovaHost.setWindowSize(wd, ht),
        width,
        height,
      );
    await setSize(320, 370);
    const mini = await mainWindowWhen('the mini size', (w) => w.width === 320 && w.height === 370);
    expect(mini.minWidth ?? 0).toBeLessThanOrEqual(320);
    expect(mini.minHeight ?? 0).toBeLessThanOrEqual(370);
    await shared.app.run(() => (window as unknown as PageWindow).__tunovaHost.setAlwaysOnTop(true));
    await setSize(1250, 800);
    const normal = await mainWindowWhen('the normal size', (w) => w.width === 1250 && w.height === 800);
    expect({ minWidth: normal.minWidth, minHeight: normal.minHeight }).toEqual({ minWidth: 900, minHeight: 650 });
  });
});

describe('the mini-player', () => {
  it('switches in the same native window, in place and never hidden; each layout comes back with its own size', async () => {
    const full = await mainWindowWhen('the main window to be shown', (w) => w.mapped);
    // The user has put the full window somewhere else, at another size.
    const fullPlace = { x: 70, y: 40, width: 1100, height: 720 };
    await shared.app.configureWindow(full.id, fullPlace);
    await mainWindowWhen('the full window at its new place', (w) => w.x === 70 && w.width === 1100);
    const watch = await XWatch.start();
    const enter = () => shared.app.click('[title="עבור למצב מיני-נגן"]');
    const leave = () => shared.app.click('[data-testid="mini-player"] header button');
    const place = (w: XWindow) => ({ id: w.id, x: w.x, y: w.y, width: w.width, height: w.height });
    const onTopRequests = () =>
      watch
        .changes()
        .filter((c) => c.event === 'state' && c.window === full.id && c.atoms.includes('_NET_WM_STATE_ABOVE'))
        .map((c) => (c.event === 'state' ? c.action : -1));
    try {
      await enter();
      const mini = await mainWindowWhen('the mini-player', (w) => w.width === 320 && w.height === 370);
      expect(place(mini)).toEqual({ id: full.id, x: 70, y: 40, width: 320, height: 370 });
      // Kept on top: asked of the window manager for this same window.
      await waitFor('the on-top request', () => onTopRequests().includes(1));
      // Hidden to the tray and shown again: the same window, asking to be kept on top before it shows.
      await shared.app.closeWindow(full.id);
      await mainWindowWhen('the mini-player to hide', (w) => !w.mapped);
      await item.click('Show Player');
      const shown = await mainWindowWhen('the mini-player to come back', (w) => w.mapped);
      expect(place(shown)).toEqual(place(mini));
      expect(shown.state).toContain('_NET_WM_STATE_ABOVE');

      // The user moves the mini-player and makes it a little larger.
      await shared.app.configureWindow(full.id, { x: 500, y: 300, width: 360, height: 420 });
      await mainWindowWhen('the mini-player at its new place', (w) => w.x === 500 && w.width === 360);
      await leave();
      const back = await mainWindowWhen('the full window', (w) => w.width === 1100 && w.height === 720);
      expect(place(back)).toEqual({ id: full.id, ...fullPlace });
      expect({ minWidth: back.minWidth, minHeight: back.minHeight }).toEqual({ minWidth: 900, minHeight: 650 });
      await waitFor('on top to be dropped', () => onTopRequests().length > 1);
      expect(onTopRequests()).toEqual([1, 0]);

      // Again: the mini-player comes at the size the user gave it, where the window is.
      await enter();
      const again = await mainWindowWhen('the mini-player again', (w) => w.width < 900);
      expect(place(again)).toEqual({ id: full.id, x: 70, y: 40, width: 360, height: 420 });
      await leave();
      const last = await mainWindowWhen('the full window again', (w) => w.width >= 900);
      expect(place(last)).toEqual({ id: full.id, ...fullPlace });

      // Never hidden or destroyed on the way but by the tray (a window made
      // anew has another id, see above).
      const lifecycle = watch.changes().filter((c) => c.event !== 'configured' && c.event !== 'state');
      expect(lifecycle.filter((c) => c.window === full.id).map((c) => c.event)).toEqual(['unmapped', 'mapped']);
    } finally {
      watch.stop();
    }
  });
});

describe('drops', () => {
  it('hand the full paths of dropped files and folders to the page', async () => {
    const dir = tempDir('drop');
    const folder = path.join(dir, 'אלבום חדש');
    mkdirSync(folder);
    const file = path.join(dir, 'שיר #1 100%.mp3');
    writeFileSync(file, 'not really audio');
    await shared.app.run(() => {
      const w = window as unknown as PageWindow;
      const drops: string[][] = [];
      w.__e2eDrops = drops;
      w.__tunovaHost.listen('files-dropped', (paths) => drops.push(paths));
    });
    await shared.app.drop((await shared.app.mainWindow()).id, [file, folder]);
    const drops = await waitFor('the dropped paths', async () => {
      const all = await shared.app.run(() => (window as unknown as PageWindow).__e2eDrops as string[][]);
      return all.length > 0 ? all : null;
    });
    expect(drops).toEqual([[file, folder]]);
  });
});

describe('closing the window', () => {
  it('hides it; the tray still reaches the page; "Show Player" brings back the same page', async () => {
    const marker = `state-${Math.random()}`;
    const origin = await shared.app.run((m: string) => {
      (window as unknown as PageWindow).__e2eMarker = m;
      return performance.timeOrigin;
    }, marker);
    const shown = await shared.app.mainWindow();
    await shared.app.closeWindow(shown.id);
    await mainWindowWhen('the window to hide', (w) => !w.mapped);
    expect(shared.app.running).toBe(true);

    const before = (await shared.heardActions()).length;
    await item.click('Next Track');
    await waitFor('media-action while hidden', async () => (await shared.heardActions()).length > before);

    await item.click('Show Player');
    const back = await mainWindowWhen('the window to come back', (w) => w.mapped);
    expect(back.id).toBe(shown.id);
    const state = await shared.app.run(() => ({
      marker: (window as unknown as PageWindow).__e2eMarker,
      origin: performance.timeOrigin,
    }));
    expect(state).toEqual({ marker, origin });
  });

  it('a left click on the tray icon shows the hidden window; middle and right clicks do not', async () => {
    await shared.app.closeWindow((await shared.app.mainWindow()).id);
    await mainWindowWhen('the window to hide', (w) => !w.mapped);
    await item.iconClick('SecondaryActivate');
    await item.iconClick('ContextMenu');
    // Give a wrongly handled click time to show the window.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect((await shared.app.mainWindow()).mapped).toBe(false);
    await item.activate();
    await mainWindowWhen('the window to come back', (w) => w.mapped);
  });

  it('"Quit" ends the program with exit code 0, also while the window is hidden', async () => {
    await shared.app.closeWindow((await shared.app.mainWindow()).id);
    await mainWindowWhen('the window to hide', (w) => !w.mapped);
    await shared.app.disconnect();
    await item.click('Quit');
    expect(await shared.app.waitForExit(15000)).toEqual({ code: 0, signal: null });
  });
});

describe('without a tray host', () => {
  it('starts with a warning, and closing the window quits', async () => {
    // A session bus without a StatusNotifierWatcher: Qt finds no tray, as on a
    // desktop without one.
    const bare = await DesktopApp.launch({ env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/e2e-bus' } });
    try {
      expect(bare.output.join('')).toMatch(/tray/i);
      // The program with a tray says nothing of the kind.
      expect(shared.app.output.join('')).not.toMatch(/tray/i);
      const w = await waitFor('the main window', async () => {
        const main = await bare.mainWindow();
        return main.mapped ? main : null;
      });
      await bare.disconnect();
      await bare.closeWindow(w.id);
      expect(await bare.waitForExit()).toEqual({ code: 0, signal: null });
    } finally {
      await bare.kill();
    }
  });
});
