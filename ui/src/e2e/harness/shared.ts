// The program a test file shares among its tests: started before them, ended
// after them (vitest runs the file's own later hooks inside these, so a file
// that connects to the program in its own beforeAll closes that connection
// before the program ends).
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { DesktopApp, type PageWindow } from './app';

/** The program the file's tests share; `app` is the one running now. */
export interface SharedApp {
  readonly app: DesktopApp;
}

/** Registers the start and the end of one program for the file's tests. */
function shareOneApp(afterLaunch: (app: DesktopApp) => Promise<void> = async () => {}): { app: DesktopApp } {
  const shared = {} as { app: DesktopApp };
  beforeAll(async () => {
    shared.app = await DesktopApp.launch();
    await afterLaunch(shared.app);
  });
  afterAll(async () => {
    await shared.app?.kill();
  });
  return shared;
}

/**
 * One program for the file's tests that comes back when a test brings it
 * down: that test fails on its own, and the tests after it get a fresh
 * program instead of a closed connection.
 */
export function shareRestartingApp(): SharedApp {
  const shared = shareOneApp();
  beforeEach(async () => {
    if (!shared.app.running) {
      await shared.app.kill();
      shared.app = await DesktopApp.launch();
    }
  });
  return shared;
}

/** A shared program whose page records the media actions it hears. */
export interface HearingApp extends SharedApp {
  /** Every media action the page heard (from the tray, the desktop's media controls), in order. */
  heardActions(): Promise<unknown[]>;
}

/** One program for the file's tests, its page recording every media action it hears from the start. */
export function shareAppHearingMediaActions(): HearingApp {
  const shared = shareOneApp((app) =>
    app.run(() => {
      const w = window as unknown as PageWindow;
      const heard: unknown[] = [];
      w.__e2eMediaActions = heard;
      w.__tunovaHost.listen('media-action', (action) => heard.push(action));
    }),
  );
  return {
    get app() {
      return shared.app;
    },
    heardActions: () => shared.app.run(() => (window as unknown as PageWindow).__e2eMediaActions as unknown[]),
  };
}
