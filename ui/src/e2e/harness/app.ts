// The real desktop program under test: started with remote debugging on a
// loopback port, in its own process group and with its own home and XDG
// folders, and driven over the DevTools protocol.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { appendFileSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { promisify } from 'node:util';
import CDP, { type Client, type Target } from 'chrome-remote-interface';
import type { HostApi } from '../../host/types';
import { appPath, repoRoot, runDir, systemPython } from './env';

const execFileAsync = promisify(execFile);

/** The page's globals the tests use; page functions cast `window` to this. */
export type PageWindow = Window & {
  __tunovaHost: HostApi;
  __tunovaHostReady: Promise<HostApi>;
  /** The page's records (settings, queues, statistics, bookmarks), kept by the host. */
  __tunovaRecords: {
    getItem(key: string): string | null;
    setItem(key: string, value: string): void;
    flush(): Promise<void>;
  };
  [key: string]: unknown;
};

/** A profile: the home and XDG folders one or more program runs share. */
export interface Profile {
  dir: string;
}

export function newProfile(name: string): Profile {
  const dir = mkdtempSync(path.join(runDir(), `profile-${name}-`));
  for (const sub of ['home', 'data', 'config', 'cache', 'run']) mkdirSync(path.join(dir, sub), { mode: 0o700 });
  return { dir };
}

export interface XWindow {
  id: number;
  title: string | null;
  mapped: boolean;
  overrideRedirect: boolean;
  x: number;
  y: number;
  width: number;
  height: number;
  minWidth: number | null;
  minHeight: number | null;
  windowType: string[];
  /** The window's own _NET_WM_STATE (under Xvfb no window manager changes it). */
  state: string[];
}

export interface Exit {
  code: number | null;
  signal: NodeJS.Signals | null;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | null | undefined | false> | T | null | undefined | false,
  timeoutMs = 15000,
  intervalMs = 100,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown = null;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (err) {
      lastError = err;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${String(lastError)}` : ''}`);
    }
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not finish within ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const xwin = path.join(repoRoot, 'scripts', 'e2e-lib', 'xwin.py');

export interface LaunchOptions {
  profile?: Profile;
  env?: Record<string, string>;
  /**
   * Switches for the web engine, passed after "--webEngineArgs" (the only way
   * they reach it), such as a host-resolver rule that sends a station's host
   * to a local server.
   */
  webEngineArgs?: string[];
  /** The program's command line (files, folders, playlists, options); bytes for a name that is not UTF-8. */
  args?: ProgramArg[];
}

/** An argument of the program's command line: text, or the bytes of a name that is not UTF-8. */
export type ProgramArg = string | Buffer;

/**
 * What to start for the program with `args`. Node passes a child's arguments
 * as UTF-8 text, so arguments given as bytes go through the shell, whose
 * printf writes each byte as it is, and the shell then becomes the program.
 */
function programCommand(args: readonly ProgramArg[]): { file: string; argv: string[] } {
  if (args.every((arg) => typeof arg === 'string')) return { file: appPath(), argv: args as string[] };
  const words = args.map((arg, i) => (typeof arg === 'string' ? `"\${${i + 1}}"` : `"$(printf '%b' "\${${i + 1}}")"`));
  const values = args.map((arg) =>
    typeof arg === 'string' ? arg : [...arg].map((byte) => `\\0${byte.toString(8).padStart(3, '0')}`).join(''),
  );
  return { file: '/bin/sh', argv: ['-c', `exec "$0" ${words.join(' ')}`, appPath(), ...values] };
}

/** The environment of a program run on `profile`: its own home and XDG folders. */
function programEnv(profile: Profile, extra: Record<string, string> = {}): NodeJS.ProcessEnv {
  const dirs = (sub: string) => path.join(profile.dir, sub);
  return {
    ...process.env,
    HOME: dirs('home'),
    XDG_DATA_HOME: dirs('data'),
    XDG_CONFIG_HOME: dirs('config'),
    XDG_CACHE_HOME: dirs('cache'),
    XDG_RUNTIME_DIR: dirs('run'),
    // Addresses handed to "the browser" go nowhere.
    BROWSER: 'true',
    // The tests answer the file dialogs in the page, which the host does not
    // take as the user's choice: their own folders (the run's and the
    // synthetic library's) are handed over at start instead, as a user may.
    // A test of what the page cannot reach sets this to ''.
    TUNOVA_GRANTED_FOLDERS: [runDir(), process.env.E2E_CACHE].filter(Boolean).join(':'),
    ...extra,
  };
}

export interface Finished {
  code: number | null;
  stdout: string;
  stderr: string;
}

/**
 * Runs the program on `profile` to its end, as a user starting it again from
 * a terminal or a file manager would (a running player on the same profile
 * takes its files); gives its exit code and output.
 */
export function startAgain(profile: Profile, args: ProgramArg[], env: Record<string, string> = {}): Promise<Finished> {
  const { file, argv } = programCommand(args);
  return new Promise((resolve, reject) => {
    execFile(
      file,
      argv,
      { cwd: profile.dir, env: programEnv(profile, env), timeout: 60000 },
      (error, stdout, stderr) => {
        const code = error ? (typeof error.code === 'number' ? error.code : null) : 0;
        if (error && code === null) reject(new Error(`${String(error)}\n${stderr}`));
        else resolve({ code, stdout, stderr });
      },
    );
  });
}

export class DesktopApp {
  readonly console: string[] = [];
  readonly output: string[] = [];
  private client: Client | null = null;
  private exitInfo: Exit | null = null;
  private readonly exited: Promise<Exit>;

  private constructor(
    readonly proc: ChildProcess,
    readonly port: number,
    readonly profile: Profile,
  ) {
    this.exited = new Promise((resolve) => {
      proc.on('exit', (code, signal) => {
        this.exitInfo = { code, signal };
        resolve(this.exitInfo);
      });
      // A program that cannot be started (or signalled) reports here instead.
      proc.on('error', (err) => {
        this.output.push(`${String(err)}\n`);
        if (proc.exitCode === null && proc.pid === undefined) {
          this.exitInfo = { code: null, signal: null };
          resolve(this.exitInfo);
        }
      });
    });
    // Kept in memory for failure reports and in the profile for E2E_KEEP runs.
    const log = path.join(profile.dir, 'program.log');
    const keep = (chunk: Buffer) => {
      this.output.push(chunk.toString());
      appendFileSync(log, chunk);
    };
    proc.stdout?.on('data', keep);
    proc.stderr?.on('data', keep);
  }

  get pid(): number {
    return this.proc.pid ?? -1;
  }

  get running(): boolean {
    return this.exitInfo === null;
  }

  /**
   * Starts the program with a profile (a fresh one unless given), waits for
   * its page over the DevTools protocol and for the page's host transport.
   */
  static async launch(options: LaunchOptions = {}): Promise<DesktopApp> {
    const profile = options.profile ?? newProfile('app');
    const port = await freePort();
    const engineArgs = options.webEngineArgs?.length ? ['--webEngineArgs', ...options.webEngineArgs] : [];
    const command = programCommand([...(options.args ?? []), ...engineArgs]);
    const proc = spawn(command.file, command.argv, {
      cwd: profile.dir,
      detached: true, // own process group, so every helper process can be ended together
      stdio: ['ignore', 'pipe', 'pipe'],
      env: programEnv(profile, {
        // Set here only: the program never enables remote debugging by itself.
        QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
        ...options.env,
      }),
    });
    if (proc.pid === undefined) throw new Error(`could not start ${appPath()}`);
    appendFileSync(path.join(runDir(), 'app-groups'), `${proc.pid}\n`);
    const app = new DesktopApp(proc, port, profile);
    try {
      await app.connect();
      await app.waitForHost();
    } catch (err) {
      const log = app.output.join('');
      await app.kill();
      throw new Error(`${String(err)}\n--- program output ---\n${log.slice(-4000)}`);
    }
    return app;
  }

  private async connect(): Promise<void> {
    const target = await waitFor<Target>(
      'the page target on the DevTools port',
      async () => {
        if (!this.running) throw new Error(`the program exited (${JSON.stringify(this.exitInfo)})`);
        const targets = await CDP.List({ host: '127.0.0.1', port: this.port });
        return targets.find((t) => t.type === 'page' && !t.url.startsWith('devtools:'));
      },
      30000,
      200,
    );
    const client = await CDP({ host: '127.0.0.1', port: this.port, target: target.id, local: true });
    client.on('Runtime.consoleAPICalled', (params) => {
      const args = (params.args as { value?: unknown; description?: string }[]).map((a) =>
        a.value !== undefined ? String(a.value) : (a.description ?? ''),
      );
      this.console.push(`${String(params.type)}: ${args.join(' ')}`);
    });
    client.on('Runtime.exceptionThrown', (params) => {
      const details = params.exceptionDetails as { text: string; exception?: { description?: string } };
      this.console.push(`exception: ${details.exception?.description ?? details.text}`);
    });
    await client.send('Runtime.enable');
    this.client = client;
  }

  /**
   * Opens `folder` as the library the way a restart does: stored as the
   * library's path, then the page reloaded. Resolves once the reloaded page's
   * host transport and playback session are up.
   */
  async reloadWithLibrary(folder: string): Promise<void> {
    await this.run(async (f: string) => {
      const records = (window as unknown as PageWindow).__tunovaRecords;
      records.setItem('tunova-library-path', f);
      await records.flush();
      window.location.reload();
      return true;
    }, folder);
    // Long enough for the old page to be gone, so the waits below see the new one.
    await new Promise((resolve) => setTimeout(resolve, 500));
    await this.waitForHost();
    await waitFor('the playback session', () => this.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"));
  }

  /**
   * Waits until the page's host transport is connected (`window.__tunovaHostReady`)
   * and its records are read (`window.__tunovaRecords`).
   */
  async waitForHost(): Promise<void> {
    await waitFor('window.__tunovaHostReady', () =>
      this.evaluate<boolean>('typeof window.__tunovaHostReady === "object" && window.__tunovaHostReady !== null', 5000),
    );
    await this.evaluate('window.__tunovaHostReady.then(() => true)', 20000);
    await waitFor("the page's records", () => this.evaluate<boolean>("typeof window.__tunovaRecords === 'object'"));
  }

  /** Evaluates an expression in the page, awaiting a promise result. */
  async evaluate<T>(expression: string, timeoutMs = 30000): Promise<T> {
    if (!this.client) throw new Error('not connected to the page');
    let result: Record<string, unknown>;
    try {
      result = await withTimeout(
        // The page's own Content-Security-Policy applies to what the tests run
        // (DevTools would otherwise allow eval for its evaluations).
        this.client.send('Runtime.evaluate', {
          expression,
          awaitPromise: true,
          returnByValue: true,
          allowUnsafeEvalBlockedByCSP: false,
        }),
        timeoutMs,
        `page evaluation of ${expression.slice(0, 80)}`,
      );
    } catch (err) {
      // A lost connection usually means the program died: say so.
      await Promise.race([this.exited, new Promise((resolve) => setTimeout(resolve, 1000))]);
      if (!this.running) throw new Error(`the program ended (${JSON.stringify(this.exitInfo)}): ${String(err)}`);
      throw err;
    }
    const details = result.exceptionDetails as
      { text: string; exception?: { value?: unknown; description?: string } } | undefined;
    if (details) {
      const thrown = details.exception;
      const text = thrown?.description ?? (thrown?.value !== undefined ? JSON.stringify(thrown.value) : details.text);
      throw new Error(`page threw: ${text}`);
    }
    return (result.result as { value: T }).value;
  }

  /**
   * Runs `fn` in the page with JSON-serialisable arguments. `fn` is sent as
   * source text, so it may use only its parameters and page globals.
   */
  run<A extends unknown[], T>(fn: (...args: A) => T | Promise<T>, ...args: A): Promise<T>;
  run<A extends unknown[], T>(fn: (...args: A) => T | Promise<T>, ...args: A): Promise<T> {
    return this.evaluate<T>(`(${fn.toString()})(...${JSON.stringify(args)})`);
  }

  /** Invokes a host command from the page and reports how its promise settled. */
  invoke(command: string, args: Record<string, unknown>): Promise<Settled> {
    return this.run(
      (c: string, a: Record<string, unknown>) =>
        (window as unknown as PageWindow).__tunovaHost.invoke(c as never, a).then(
          (value: unknown) => ({ ok: true as const, value, errorType: null }),
          (error: unknown) => ({ ok: false as const, value: error, errorType: typeof error }),
        ),
      command,
      args,
    );
  }

  /** Top-level X windows of the program. */
  async windows(): Promise<XWindow[]> {
    const { stdout } = await execFileAsync(systemPython, [xwin, 'list', String(this.pid)]);
    return JSON.parse(stdout) as XWindow[];
  }

  /** The main window: titled "Tunova Desktop" and not a dialog (message boxes share the title). */
  async mainWindow(): Promise<XWindow> {
    const windows = await this.windows();
    const main = windows.find(
      (w) =>
        !w.overrideRedirect && w.title === 'Tunova Desktop' && !w.windowType.includes('_NET_WM_WINDOW_TYPE_DIALOG'),
    );
    if (!main) throw new Error(`no main window among ${JSON.stringify(windows)}`);
    return main;
  }

  /** Asks the window to close, as a window manager does for the title bar's close button. */
  async closeWindow(windowId: number): Promise<void> {
    await execFileAsync(systemPython, [xwin, 'close', String(windowId)]);
  }

  /** Moves and resizes a window, as the user does through a window manager. */
  async configureWindow(
    windowId: number,
    place: { x: number; y: number; width: number; height: number },
  ): Promise<void> {
    const { x, y, width, height } = place;
    await execFileAsync(systemPython, [xwin, 'configure', String(windowId), ...[x, y, width, height].map(String)]);
  }

  /**
   * Real keyboard and wheel input through XTEST, with the pointer over the
   * window and the focus on it (see scripts/e2e-lib/xwin.py for the actions).
   */
  async input(windowId: number, ...actions: string[]): Promise<void> {
    await execFileAsync(systemPython, [xwin, 'input', String(windowId), ...actions]);
  }

  /**
   * The centre of the first element matching `selector`, in the page's
   * coordinates; fails when there is none or it takes no room (not shown).
   */
  async centreOf(selector: string): Promise<{ x: number; y: number }> {
    const box = await this.run((s: string) => {
      const element = document.querySelector(s);
      if (!element) return null;
      const r = element.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, empty: r.width === 0 || r.height === 0 };
    }, selector);
    if (!box) throw new Error(`nothing matches ${selector}`);
    if (box.empty) throw new Error(`${selector} is not shown`);
    return { x: box.x, y: box.y };
  }

  private async sendInput(method: string, params: Record<string, unknown>): Promise<void> {
    if (!this.client) throw new Error('not connected to the page');
    await this.client.send(method, params);
  }

  /**
   * Moves the pointer over the page, as the user's mouse does (hover styles
   * follow). Pointer and keys go through the web engine's own input handling
   * (the DevTools Input domain), so they reach the page as real events.
   */
  async hover(x: number, y: number): Promise<void> {
    await this.sendInput('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
  }

  /** A left click at page coordinates: the pointer moves there, presses and releases. */
  async clickAt(x: number, y: number): Promise<void> {
    await this.hover(x, y);
    await this.sendInput('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await this.sendInput('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  }

  /** A left click on the centre of the first element matching `selector`. */
  async click(selector: string): Promise<void> {
    const { x, y } = await this.centreOf(selector);
    await this.clickAt(x, y);
  }

  /** Types text into the focused field, as an input method commits it. */
  async typeText(text: string): Promise<void> {
    await this.sendInput('Input.insertText', { text });
  }

  /** Presses and releases a named key (Enter, Escape, Tab, the arrows) on the focused element. */
  async press(key: 'Enter' | 'Escape' | 'Tab' | 'ArrowLeft' | 'ArrowRight'): Promise<void> {
    const codes = { Enter: 13, Escape: 27, Tab: 9, ArrowLeft: 37, ArrowRight: 39 };
    const base = { key, code: key, windowsVirtualKeyCode: codes[key], nativeVirtualKeyCode: codes[key] };
    await this.sendInput('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...base });
    if (key === 'Enter') await this.sendInput('Input.dispatchKeyEvent', { type: 'char', ...base, text: '\r' });
    await this.sendInput('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
  }

  /**
   * Puts files into the first file input matching `selector`, as the user's
   * choice in its file chooser does (the input then fires its change event).
   */
  async setInputFiles(selector: string, files: string[]): Promise<void> {
    if (!this.client) throw new Error('not connected to the page');
    const { root } = (await this.client.send('DOM.getDocument', { depth: 0 })) as { root: { nodeId: number } };
    const { nodeId } = (await this.client.send('DOM.querySelector', { nodeId: root.nodeId, selector })) as {
      nodeId: number;
    };
    if (!nodeId) throw new Error(`nothing matches ${selector}`);
    await this.client.send('DOM.setFileInputFiles', { nodeId, files });
  }

  /** Drops files and folders on the window as a file manager does (XDND). */
  async drop(windowId: number, paths: string[]): Promise<void> {
    await execFileAsync(systemPython, [xwin, 'drop', String(windowId), ...paths]);
  }

  async screenshot(file: string): Promise<void> {
    if (!this.client) throw new Error('not connected to the page');
    const shot = await this.client.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(file, Buffer.from(shot.data as string, 'base64'));
  }

  /** Resolves when the program ends (at once when it already has). */
  waitForExit(timeoutMs = 15000): Promise<Exit> {
    return withTimeout(this.exited, timeoutMs, 'program exit');
  }

  /** Drops the DevTools connection (a quitting program closes it anyway). */
  async disconnect(): Promise<void> {
    const client = this.client;
    this.client = null;
    if (client) await client.close().catch(() => undefined);
  }

  /** Ends the program and everything it started, if it still runs. */
  async kill(): Promise<void> {
    await this.disconnect();
    const group = -this.pid;
    const signal = (sig: NodeJS.Signals) => {
      try {
        process.kill(group, sig);
      } catch {
        /* the whole group is gone already */
      }
    };
    if (this.running) {
      signal('SIGTERM');
      try {
        await withTimeout(this.exited, 5000, 'exit after SIGTERM');
      } catch {
        signal('SIGKILL');
        await this.exited;
      }
    }
    // Helper processes left behind by the program (web engine processes).
    signal('SIGKILL');
  }
}

/** How a host call settled in the page: its value or its rejection, and the rejection's type. */
export type Settled = { ok: true; value: unknown; errorType: null } | { ok: false; value: unknown; errorType: string };
