// A watch over the X server's top-level windows (scripts/e2e-lib/xwin.py
// watch): every window created, mapped, unmapped, destroyed, moved or resized,
// and every _NET_WM_STATE request a client sends to the window manager, from
// the start of the watch until it is stopped.
import { spawn, type ChildProcess } from 'node:child_process';
import path from 'node:path';
import { repoRoot, systemPython } from './env';

export type XChange =
  | { event: 'created' | 'mapped' | 'unmapped' | 'destroyed'; window: number }
  | { event: 'configured'; window: number; x: number; y: number; width: number; height: number }
  /** `action`: 0 removes the states, 1 adds them, 2 toggles them. */
  | { event: 'state'; window: number; action: number; atoms: string[] };

export class XWatch {
  private readonly seen: XChange[] = [];
  private rest = '';

  private constructor(private readonly proc: ChildProcess) {}

  /** Starts the watch; resolves once it is on. */
  static start(): Promise<XWatch> {
    const proc = spawn(systemPython, [path.join(repoRoot, 'scripts', 'e2e-lib', 'xwin.py'), 'watch'], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const watch = new XWatch(proc);
    let errors = '';
    proc.stderr?.on('data', (chunk: Buffer) => (errors += chunk.toString()));
    return new Promise((resolve, reject) => {
      proc.on('error', reject);
      proc.on('exit', (code) => reject(new Error(`the window watch ended (${String(code)}): ${errors}`)));
      proc.stdout?.on('data', (chunk: Buffer) => {
        const lines = (watch.rest + chunk.toString()).split('\n');
        watch.rest = lines.pop() ?? '';
        for (const line of lines) {
          const record = JSON.parse(line) as XChange | { event: 'ready' };
          if (record.event === 'ready') resolve(watch);
          else watch.seen.push(record);
        }
      });
    });
  }

  /** What was seen so far, in order. */
  changes(): XChange[] {
    return [...this.seen];
  }

  stop(): void {
    this.proc.kill();
  }
}
