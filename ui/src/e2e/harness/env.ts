// What scripts/e2e hands to the tests through the environment.
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../..');

function required(name: string): string {
  const value = process.env[name];
  if (!value) {
    throw new Error(`${name} is not set: run the end-to-end tests through scripts/e2e`);
  }
  return value;
}

/** The run's private temporary folder (removed by scripts/e2e at exit). */
export function runDir(): string {
  return required('E2E_TMP');
}

/** The PulseAudio null sink every program plays into. */
export function sinkName(): string {
  return required('E2E_SINK');
}

/** The program under test: build/tunova-desktop unless TUNOVA_E2E_APP says otherwise. */
export function appPath(): string {
  const app = process.env.TUNOVA_E2E_APP || path.join(repoRoot, 'build', 'tunova-desktop');
  if (!existsSync(app)) {
    throw new Error(`the program ${app} does not exist: build it first (or set TUNOVA_E2E_APP)`);
  }
  return app;
}

/** Python with Debian's modules (python3-xlib), whatever python3 comes first on PATH. */
export const systemPython = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
