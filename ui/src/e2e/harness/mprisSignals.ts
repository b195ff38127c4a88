// The player's MPRIS object on the session bus: calling its methods through
// gdbus, and reading its signals as dbus-monitor prints them.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { promisify } from 'node:util';

/** Calls a method of the player's object (full name, e.g. "org.mpris.MediaPlayer2.Raise"); resolves with gdbus's output, rejects with its error. */
export async function callPlayerObject(method: string, ...args: string[]): Promise<string> {
  const { stdout } = await promisify(execFile)('gdbus', [
    'call',
    '--session',
    '--dest',
    'org.mpris.MediaPlayer2.tunova',
    '--object-path',
    '/org/mpris/MediaPlayer2',
    '--method',
    method,
    ...args,
  ]);
  return stdout;
}

export interface StatusChange {
  status: string;
  /** When the signal went out, in milliseconds since the epoch. */
  at: number;
}

/** Every PlaybackStatus that PropertiesChanged signals in `text` carried, in order. */
export function playbackStatusChanges(text: string): StatusChange[] {
  return text
    .split(/^signal /m)
    .filter((s) => s.includes('member=PropertiesChanged'))
    .flatMap((s) => {
      const at = Number(/^time=([\d.]+)/.exec(s)?.[1] ?? NaN) * 1000;
      return [...s.matchAll(/string "PlaybackStatus"\s+variant\s+string "(\w+)"/g)].map((m) => ({ status: m[1], at }));
    });
}

/** dbus-monitor over the signals of the player's object on the session bus. */
export class MprisMonitor {
  private text = '';

  private constructor(private readonly proc: ChildProcess) {
    proc.stdout?.on('data', (chunk: Buffer) => (this.text += chunk.toString()));
  }

  /** Starts watching; resolves once the monitor is on the bus (it prints its own name first). */
  static start(): Promise<MprisMonitor> {
    const proc = spawn('dbus-monitor', ['--session', "type='signal',path='/org/mpris/MediaPlayer2'"], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    const monitor = new MprisMonitor(proc);
    return new Promise((resolve, reject) => {
      proc.on('error', reject);
      proc.stdout?.once('data', () => resolve(monitor));
    });
  }

  /** A mark in what was seen so far, for `statusesSince`. */
  mark(): number {
    return this.text.length;
  }

  /** The PlaybackStatus values announced since `mark`. */
  statusesSince(mark = 0): StatusChange[] {
    return playbackStatusChanges(this.text.slice(mark));
  }

  stop(): void {
    this.proc.kill();
  }
}
