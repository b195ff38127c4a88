// Benchmark (not a test): the program's footprint on this machine, printed as
// one table. Everything is measured on the real program (production build of
// the page, the rendering path it picks by itself) under the private X, sound
// and bus services of the end-to-end tests.
//
//   CPU   process time (user + system, from /proc) of every process of the
//         program over fixed windows of BENCH_CPU_SECONDS (10), repeated
//         BENCH_REPEATS (3) times; the one-minute load average of the machine
//         is printed beside each, since other work on a loaded machine
//         slows the program's own work down too:
//           idle with the window shown (fresh profile, library view);
//           playing one MP3 with the window shown, on the now-playing view
//           (where "Play All" leads) and on the library view;
//           hidden to the tray: playing, then paused after the quiet spell
//           in which the audio context is suspended.
//   PSS   summed over all processes: idle (fresh profile), and with a
//         generated library of BENCH_FOLDERS × BENCH_PER_FOLDER (200 × 100)
//         tracks (hard links to one tagged MP3 with a 300 × 300 cover) once
//         the tag pass is through (or after BENCH_ENRICH_SECONDS, 240 s,
//         with how far it got), and again at rest, half a minute later (the
//         web engine collects the pass's garbage some 15 to 30 s after it).
//   Start process start to the first content drawn (first contentful paint)
//         and, with that library stored from an earlier run, to the library
//         tree drawn (the page's own mark after the start-up rescan).
//
// Run through `ui/bench/run-engine-bench footprint`. BENCH_DETAIL=1 adds the
// busiest threads of each CPU window and the PSS of each process.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from '../src/e2e/harness/app';
import { TONE_FORMATS, makeTone, tempDir } from '../src/e2e/harness/fixtures';
import { pageMoment } from './pageMoments';
import { groupCpuMs, groupPssKb, groupThreadCpuMs, loadAverage } from './processCpu';
import { makeTaggedLibrary } from './taggedLibrary';

const CPU_SECONDS = Number(process.env.BENCH_CPU_SECONDS ?? 10);
const REPEATS = Number(process.env.BENCH_REPEATS ?? 3);
const FOLDERS = Number(process.env.BENCH_FOLDERS ?? 200);
const PER_FOLDER = Number(process.env.BENCH_PER_FOLDER ?? 100);
const ENRICH_SECONDS = Number(process.env.BENCH_ENRICH_SECONDS ?? 240);
/** BENCH_DETAIL=1 prints the busiest threads of each CPU window and the PSS of each process. */
const DETAIL = process.env.BENCH_DETAIL === '1';
/** Longer than the engine's quiet spell before it suspends the audio context. */
const QUIET_SPELL_MS = Number(process.env.BENCH_QUIET_MS ?? 15_000);
/** Start-up work (first layout, the web engine's own warm-up) settles first. */
const SETTLE_MS = 4000;
/** Long enough after the tag pass for the web engine to collect what it left. */
const AT_REST_MS = 30_000;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

interface Row {
  measure: string;
  value: string;
  note?: string;
}
const rows: Row[] = [];
function report(measure: string, value: string, note?: string): void {
  rows.push({ measure, value, note });
  console.error(`  ${measure}: ${value}${note ? ` (${note})` : ''}`);
}

/** The busiest threads of one window, in % of a core. */
function printThreads(before: Map<string, number>, after: Map<string, number>): void {
  const used = [...after].map(([key, ms]) => [key, (ms - (before.get(key) ?? 0)) / (CPU_SECONDS * 10)] as const);
  const busiest = used
    .filter(([, share]) => share > 0)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 10);
  console.error(`    threads: ${busiest.map(([key, share]) => `${key} ${share.toFixed(1)}`).join(', ')}`);
}

/** CPU use of the program in % of one core over REPEATS windows, with the machine's load during each. */
async function cpuShare(app: DesktopApp, measure: string): Promise<void> {
  const shares: number[] = [];
  const loads: number[] = [];
  for (let i = 0; i < REPEATS; i++) {
    const start = groupCpuMs(app.pid);
    const threadsBefore = DETAIL ? groupThreadCpuMs(app.pid) : null;
    await sleep(CPU_SECONDS * 1000);
    shares.push((groupCpuMs(app.pid) - start) / (CPU_SECONDS * 10));
    loads.push(loadAverage());
    if (threadsBefore) printThreads(threadsBefore, groupThreadCpuMs(app.pid));
  }
  const sorted = shares.slice().sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  report(
    measure,
    `${median.toFixed(1)} % of a core`,
    `runs ${shares.map((s) => s.toFixed(1)).join(' / ')} %, load ${loads.map((l) => l.toFixed(1)).join(' / ')}`,
  );
}

function pss(app: DesktopApp, measure: string, note?: string): void {
  const { pss: total, anon, byProcess } = groupPssKb(app.pid);
  const mb = (kb: number) => (kb / 1024).toFixed(0);
  if (DETAIL)
    console.error(
      `    processes: ${byProcess.map((p) => `${p.kind} ${mb(p.pss)} MB (anonymous ${mb(p.anon)})`).join(', ')}`,
    );
  report(measure, `${mb(total)} MB`, `anonymous ${mb(anon)} MB${note ? `, ${note}` : ''}`);
}

/**
 * Milliseconds from `spawnedAt` (Date.now() before the start) to a paint entry
 * or mark of the page, and the CPU time the program had used by the time the
 * entry was seen (a little later; on a loaded machine the wall-clock time
 * mostly measures waiting for a core, the CPU time does not).
 */
async function startMoment(app: DesktopApp, spawnedAt: number, kind: 'paint' | 'mark', name: string): Promise<string> {
  const ms = await pageMoment(app, spawnedAt, kind, name);
  return `${ms.toFixed(0)} ms (CPU ${(groupCpuMs(app.pid) / 1000).toFixed(2)} s)`;
}

async function launchTimed(profile: Profile): Promise<{ app: DesktopApp; spawnedAt: number }> {
  const spawnedAt = Date.now();
  const app = await DesktopApp.launch({ profile });
  await waitFor('the page root', () => app.run(() => document.querySelector('[data-testid="app"]') !== null));
  return { app, spawnedAt };
}

/** Makes the folder dialog answer `dir` and presses the library's folder button. */
async function chooseFolder(app: DesktopApp, dir: string): Promise<void> {
  await app.run((d: string) => {
    (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => d;
    const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
      b.textContent?.includes('בחר תיקייה'),
    );
    (button as HTMLElement).click();
  }, dir);
}

async function treeCount(app: DesktopApp): Promise<number> {
  return Number(await app.run(() => document.querySelector('[data-testid="folder-count"]')?.textContent ?? '0'));
}

async function showLibrary(app: DesktopApp): Promise<void> {
  await app.run(() => (document.querySelectorAll('[data-testid="sidebar"] ul button')[1] as HTMLElement).click());
  await waitFor('the library', () => app.run(() => document.querySelector('[data-testid="library-view"]') !== null));
}

/** Ends the program as a termination signal does (the same road as Quit), so its storage is committed. */
async function quit(app: DesktopApp): Promise<void> {
  process.kill(app.pid, 'SIGTERM');
  await app.waitForExit(30_000);
  await app.kill();
}

async function idleAndPlaying(): Promise<void> {
  const dir = tempDir('bench-footprint-tone');
  const folder = path.join(dir, 'One Track');
  mkdirSync(folder);
  makeTone(
    folder,
    TONE_FORMATS.find((f) => f.ext === 'mp3')!,
    600,
  );

  const { app, spawnedAt } = await launchTimed(newProfile('footprint-idle'));
  try {
    report(
      'start to first content (fresh profile)',
      await startMoment(app, spawnedAt, 'paint', 'first-contentful-paint'),
      `load ${loadAverage().toFixed(1)}`,
    );
    await sleep(SETTLE_MS);
    await cpuShare(app, 'CPU idle, window shown');
    pss(app, 'PSS idle (all processes)');

    await chooseFolder(app, folder);
    await waitFor('the one-track tree', async () => (await treeCount(app)) === 1, 60_000);
    await app.run(() => {
      const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
        b.textContent?.includes('נגן הכל'),
      );
      (button as HTMLElement).click();
    });
    await waitFor(
      'playing',
      () =>
        app.run(() => {
          const s = (window as unknown as PageWindow).__tunovaPlayback as { engine: { getCurrentTime(): number } };
          return s.engine.getCurrentTime() > 0.5;
        }),
      30_000,
    );
    await sleep(2000);
    const latency = await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as {
        engine: { latency?: { base: number; output: number } | null };
      };
      return s.engine.latency ?? null;
    });
    const ms = (seconds: number) => `${Math.round(seconds * 1000)} ms`;
    report(
      "audio latency: the context's buffer",
      latency ? ms(latency.base) : 'unknown',
      latency ? `then the device's ${ms(latency.output)}` : '',
    );
    await cpuShare(app, 'CPU playing, window shown (now-playing view)');
    await showLibrary(app);
    await sleep(1000);
    await cpuShare(app, 'CPU playing, window shown (library view)');
    pss(app, 'PSS playing (all processes)');

    await app.closeWindow((await app.mainWindow()).id);
    await waitFor('the page hidden', () => app.run(() => document.visibilityState === 'hidden'));
    await sleep(1000);
    await cpuShare(app, 'CPU playing, hidden to the tray');
    await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as { controller: { pause(): void } };
      s.controller.pause();
    });
    await sleep(QUIET_SPELL_MS);
    const context = await app.run(() => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as { engine: { audioContextState?: string } };
      return s.engine.audioContextState ?? 'unknown';
    });
    await cpuShare(app, 'CPU paused, hidden to the tray');
    report('audio context after the quiet spell', context);
  } finally {
    await app.kill();
  }
}

function taggedLibrary(): string {
  return makeTaggedLibrary('bench-footprint', FOLDERS, PER_FOLDER);
}

interface TagWatch {
  answered: number;
  last: number;
}
type WatchWindow = PageWindow & { __benchTags: TagWatch };

/**
 * Counts the tracks whose tags the host has answered for: every command that
 * reads metadata, one per answer or one per entry of a batch answer.
 */
async function watchTagReads(app: DesktopApp): Promise<void> {
  await app.run(() => {
    const w = window as unknown as WatchWindow;
    const watch: TagWatch = { answered: 0, last: 0 };
    w.__benchTags = watch;
    const host = w.__tunovaHost;
    const invoke = host.invoke.bind(host);
    host.invoke = ((command: string, args: Record<string, unknown>) => {
      const answer = invoke(command as never, args);
      if (!/metadata/i.test(command)) return answer;
      return answer.then((result: unknown) => {
        watch.answered += Array.isArray(result) ? result.length : 1;
        watch.last = performance.now();
        return result;
      });
    }) as typeof host.invoke;
  });
}

async function largeLibrary(): Promise<void> {
  const root = taggedLibrary();
  const total = FOLDERS * PER_FOLDER;
  const profile = newProfile('footprint-library');

  // First run: the library is chosen and scanned, then the program quits,
  // which stores the library's folder for the next start.
  const first = await launchTimed(profile);
  try {
    const scanStart = Date.now();
    await chooseFolder(first.app, root);
    await waitFor('the scanned tree', async () => (await treeCount(first.app)) === total, 600_000, 250);
    report(
      `first scan of ${total} tracks, choice to tree`,
      `${Date.now() - scanStart} ms`,
      `load ${loadAverage().toFixed(1)}`,
    );
    await quit(first.app);
  } finally {
    await first.app.kill();
  }

  const { app, spawnedAt } = await launchTimed(profile);
  try {
    await watchTagReads(app);
    report(
      `start to first content (${total} tracks stored)`,
      await startMoment(app, spawnedAt, 'paint', 'first-contentful-paint'),
      `load ${loadAverage().toFixed(1)}`,
    );
    report(
      `start to the library tree drawn (${total} tracks)`,
      await startMoment(app, spawnedAt, 'mark', 'tunova:library-shown'),
      `load ${loadAverage().toFixed(1)}`,
    );
    if (DETAIL) {
      const asked = await pageMoment(app, spawnedAt, 'mark', 'tunova:restore-asked');
      const answered = await pageMoment(app, spawnedAt, 'mark', 'tunova:restore-answered');
      console.error(`    rescan asked at ${asked.toFixed(0)} ms, answered at ${answered.toFixed(0)} ms`);
    }
    const shown = await treeCount(app);
    if (shown !== total) report('tracks in the first tree', String(shown), `expected ${total}`);

    // The tag pass: through when nothing has been answered for a while after it began.
    const deadline = Date.now() + ENRICH_SECONDS * 1000;
    let progress: TagWatch = { answered: 0, last: 0 };
    const passStart = Date.now();
    for (;;) {
      await sleep(1000);
      progress = await app.run(() => ({ ...(window as unknown as WatchWindow).__benchTags }));
      const quietFor = await app.run((last: number) => performance.now() - last, progress.last);
      if (progress.answered >= total || (progress.answered > 0 && quietFor > 8000) || Date.now() > deadline) break;
    }
    const through = progress.answered >= total;
    report(
      'tag pass',
      `${progress.answered} of ${total} tracks`,
      through
        ? `${((Date.now() - passStart) / 1000).toFixed(0)} s after the tree`
        : `stopped waiting after ${ENRICH_SECONDS} s`,
    );
    await sleep(SETTLE_MS);
    pss(app, `PSS with ${total} tracks (all processes)`, through ? 'fully enriched' : `${progress.answered} enriched`);
    await sleep(AT_REST_MS);
    pss(app, `PSS with ${total} tracks, at rest`, `${AT_REST_MS / 1000} s later`);
    await cpuShare(
      app,
      through
        ? `CPU idle, window shown (${total} tracks)`
        : `CPU, window shown, tag pass still running (${total} tracks)`,
    );
  } finally {
    await app.kill();
  }
}

function printTable(): void {
  const width = Math.max(...rows.map((r) => r.measure.length));
  const valueWidth = Math.max(...rows.map((r) => r.value.length));
  console.log(`\nFootprint of ${process.env.TUNOVA_E2E_APP ?? 'build/tunova-desktop'} (${new Date().toISOString()})`);
  for (const r of rows)
    console.log(`${r.measure.padEnd(width)}  ${r.value.padStart(valueWidth)}${r.note ? `  ${r.note}` : ''}`);
}

async function main() {
  const only = process.env.BENCH_ONLY; // "cpu" or "library" to run one half
  try {
    if (only !== 'library') await idleAndPlaying();
    if (only !== 'cpu') await largeLibrary();
  } finally {
    printTable();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
