// Benchmark (not a test): the player with a collection of 100,000 tracks
// (BENCH_TRACKS) of every format, each a small file of its own with its own
// tags, nested as collections are (bench/make_collection.py makes it once
// into BENCH_COLLECTION_DIR, ~/.cache/tunova-bench by default, about 1 GB).
// Every figure is printed beside its goal:
//   - first scan, from the folder chosen to the tree drawn (empty cache);
//   - the tag pass: from the tree to every track answered, and the page's
//     tasks over 50 ms meanwhile (the engine's Long Tasks API);
//   - a search keystroke to the results shown;
//   - frames a second while a folder of the tree is opened and the tree is
//     scrolled, and while a queue of every track is scrolled;
//   - Play All of every track, from the click to the queue holding them and
//     the first entry current;
//   - the PSS of all the program's processes with everything enriched;
//   - after a quit, start to the tree drawn with the library cached.
// Run through `ui/bench/run-engine-bench scale`.
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { DesktopApp, newProfile, waitFor, type PageWindow } from '../src/e2e/harness/app';
import { runDir } from '../src/e2e/harness/env';
import { quitThroughTray } from '../src/e2e/harness/tray';
import { watch, watched, type BenchWindow } from './tagWatch';
import { pageMoment } from './pageMoments';
import { groupPssKb, loadAverage } from './processCpu';

const TRACKS = Number(process.env.BENCH_TRACKS ?? 100_000);
// run-engine-bench names the cache before the test services give the program a home of its own.
const COLLECTION_DIR =
  process.env.BENCH_COLLECTION_DIR ??
  path.join(process.env.BENCH_CACHE ?? path.join(os.homedir(), '.cache', 'tunova-bench'), `collection-${TRACKS}`);
const FRAME_SECONDS = 3;
const RUNS = 20;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function figure(measure: string, value: string, goal: string, met: boolean | null, note = ''): void {
  const verdict = met === null ? '' : met ? ' ✓' : ' ✗';
  console.log(`${measure.padEnd(46)} ${value.padEnd(22)} goal ${goal}${verdict}${note ? `  (${note})` : ''}`);
}

function median(samples: readonly number[]): number {
  return [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)];
}

function collection(): string {
  // Run from ui/, as run-engine-bench does.
  const script = path.resolve('../bench/make_collection.py');
  console.error(`collection of ${TRACKS} tracks in ${COLLECTION_DIR} (made once; several minutes the first time)`);
  return execFileSync('/usr/bin/python3', [script, '--tracks', String(TRACKS), COLLECTION_DIR], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'inherit'],
  }).trim();
}

/**
 * Frames drawn a second while `step` runs before every frame for
 * FRAME_SECONDS, and the longest gap between two frames.
 */
function framesWhile(app: DesktopApp, scrollerSelector: string, action: 'scroll' | 'open'): Promise<[number, number]> {
  return app.run(
    async (selector: string, kind: string, seconds: number) => {
      const list = document.querySelector(selector) as HTMLElement | null;
      if (!list?.parentElement) throw new Error(`no list at ${selector}`);
      const scroller = list.parentElement;
      const stamps: number[] = [];
      const end = performance.now() + seconds * 1000;
      let opened = 0;
      await new Promise<void>((resolve, reject) => {
        const frame = (now: number) => {
          stamps.push(now);
          if (now > end) return resolve();
          try {
            step();
          } catch (error) {
            reject(error);
            return;
          }
          requestAnimationFrame(frame);
        };
        const step = () => {
          if (kind === 'scroll') {
            scroller.scrollTop += 120;
            if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) scroller.scrollTop = 0;
          } else {
            // Opens (or closes) one folder row a frame, going down the tree.
            const rows = [...document.querySelectorAll('[data-testid="folder-row"]')] as HTMLElement[];
            rows[1 + (opened % Math.max(1, rows.length - 1))]?.click();
            opened += 1;
          }
        };
        requestAnimationFrame(frame);
      });
      const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
      return [(stamps.length - 1) / ((stamps[stamps.length - 1] - stamps[0]) / 1000), Math.max(...gaps)] as [
        number,
        number,
      ];
    },
    scrollerSelector,
    action,
    FRAME_SECONDS,
  );
}

async function searchKeystrokes(app: DesktopApp): Promise<number[]> {
  const shown: number[] = [];
  const queries = ['s', 'so', 'son', 'song', 'song ', 'song 4', 'song 42', 'song 421', 'love', 'שיר'];
  for (let i = 0; i < RUNS; i++) {
    shown.push(
      await app.run(
        async (value: string) => {
          const field = document.querySelector('[data-testid="library-view"] input') as HTMLInputElement;
          const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
          const t0 = performance.now();
          setter.call(field, value);
          field.dispatchEvent(new Event('input', { bubbles: true }));
          const heading = () => document.querySelector('[data-testid="library-search-results"] h3')?.textContent ?? '';
          while (!heading().includes(value)) await new Promise((r) => setTimeout(r, 0));
          // Shown once the frame with the results has been drawn.
          await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
          return performance.now() - t0;
        },
        queries[i % queries.length],
      ),
    );
  }
  await app.run(() => {
    const field = document.querySelector('[data-testid="library-view"] input') as HTMLInputElement;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, '');
    field.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  });
  return shown;
}

async function main() {
  const root = collection();
  const profile = newProfile('scale');
  // The page's folder choice is answered in the page, so the collection is handed over at start, as a user may.
  const env = { TUNOVA_GRANTED_FOLDERS: [runDir(), COLLECTION_DIR].join(':') };

  const first = await DesktopApp.launch({ profile, env });
  try {
    await waitFor('the page root', () => first.run(() => document.querySelector('[data-testid="app"]') !== null));
    await watch(first);
    const clickedAt = await first.run((dir: string) => {
      const w = window as unknown as PageWindow;
      // The collection's tracks are a second long: the short-track filter is turned off so the tree holds them all.
      (w.__tunovaPlayback as { settings: { update(patch: object): void } }).settings.update({
        exclusionEnabled: false,
      });
      w.__tunovaHost.openFolderDialog = async () => dir;
      const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
        b.textContent?.includes('בחר תיקייה'),
      ) as HTMLElement;
      const at = performance.now();
      button.click();
      return at;
    }, root);
    const treeAt = await waitFor(
      'the first tree',
      () =>
        first.run(() =>
          document.querySelectorAll('[data-testid="folder-row"]').length > 1 ? performance.now() : null,
        ),
      600_000,
      25,
    );
    const scanMs = treeAt - clickedAt;
    const count = await first.run(() => document.querySelector('[data-testid="folder-count"]')?.textContent ?? '');
    // Every track of the tree is asked for; a collection that lost files is said so beside the figure.
    const inTree = Number(count.replace(/\D/g, '')) || TRACKS;
    figure(
      'first scan, folder chosen to tree',
      `${(scanMs / 1000).toFixed(1)} s`,
      '≤ 10 s',
      scanMs <= 10_000,
      `${count} tracks, load ${loadAverage().toFixed(1)}`,
    );

    await waitFor(
      'every track answered',
      () => first.run((n: number) => (window as unknown as BenchWindow).__benchWatch.answered >= n, inTree),
      1_800_000,
      500,
    );
    const seen = await watched(first);
    const during = seen.longTasks.filter((t) => t.start >= treeAt).map((t) => t.duration);
    const passS = (seen.lastAnswered - treeAt) / 1000;
    figure(
      'every tag read, after the tree',
      `${passS.toFixed(1)} s`,
      '≤ 60 s',
      passS <= 60,
      `${seen.requests} requests, load ${loadAverage().toFixed(1)}`,
    );
    figure(
      'page tasks over 50 ms from the tree on',
      `${during.length}`,
      '0',
      during.length === 0,
      during.length ? `longest ${Math.max(...during).toFixed(0)} ms` : '',
    );

    const search = await searchKeystrokes(first);
    figure(
      'search keystroke to results drawn',
      `${median(search).toFixed(0)} ms median`,
      '≤ 100 ms',
      median(search) <= 100,
      `max ${Math.max(...search).toFixed(0)} ms`,
    );

    const treeList = '[data-testid="library-view"] [role="tree"]';
    await waitFor('the tree after the search', () =>
      first.run((selector: string) => document.querySelector(selector) !== null, treeList),
    );
    const [openFps, openGap] = await framesWhile(first, treeList, 'open');
    figure(
      'opening folders, frames a second',
      openFps.toFixed(0),
      '≥ 50',
      openFps >= 50,
      `longest frame ${openGap.toFixed(0)} ms`,
    );
    const [treeFps, treeGap] = await framesWhile(first, treeList, 'scroll');
    figure(
      'scrolling the tree, frames a second',
      treeFps.toFixed(0),
      '≥ 50',
      treeFps >= 50,
      `longest frame ${treeGap.toFixed(0)} ms`,
    );

    const playAllMs = await first.run(async (n: number) => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as {
        queues: { activeQueue: { tracks: unknown[]; currentIndex: number } };
      };
      const t0 = performance.now();
      (document.querySelector('[data-testid="library-play-all"]') as HTMLElement).click();
      while (s.queues.activeQueue.tracks.length < n || s.queues.activeQueue.currentIndex < 0) {
        await new Promise((r) => setTimeout(r, 5));
      }
      return performance.now() - t0;
    }, TRACKS);
    figure('Play All, click to the queue playing', `${playAllMs.toFixed(0)} ms`, '≤ 1000 ms', playAllMs <= 1000);

    await first.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as { controller: { pause(): void } }).controller.pause();
      (document.querySelector('footer button[title="תור השמעה"]') as HTMLElement).click();
      return true;
    });
    await waitFor('the queue rows', () =>
      first.run(() => document.querySelector('[data-testid="queue-row"]') !== null),
    );
    const [queueFps, queueGap] = await framesWhile(first, '[data-testid="queue-panel"] [role="list"]', 'scroll');
    figure(
      `scrolling a queue of ${TRACKS}, frames a second`,
      queueFps.toFixed(0),
      '≥ 50',
      queueFps >= 50,
      `longest frame ${queueGap.toFixed(0)} ms`,
    );

    await sleep(30_000);
    const pss = groupPssKb(first.pid).pss / 1024;
    figure(
      'PSS of all processes, everything enriched',
      `${pss.toFixed(0)} MB`,
      '≤ 400 MB',
      pss <= 400,
      'at rest, 30 s after',
    );
    await quitThroughTray(first);
  } catch (error) {
    await first.kill();
    throw error;
  }

  const spawned = Date.now();
  const second = await DesktopApp.launch({ profile, env });
  try {
    const ms = await pageMoment(second, spawned, 'mark', 'tunova:library-shown');
    figure(
      'start to tree, library cached',
      `${(ms / 1000).toFixed(1)} s`,
      '≤ 2 s',
      ms <= 2000,
      `load ${loadAverage().toFixed(1)}`,
    );
  } finally {
    await second.kill();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
