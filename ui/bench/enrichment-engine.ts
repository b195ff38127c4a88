// Benchmark (not a test): the tag pass over a large library inside the real
// program. By default a folder of 100 subfolders × 100 tracks (hard links to
// one 35 s MP3 with an ID3 tag holding a title, artist, album, lyrics and a
// 300 × 300 JPEG cover) is scanned; every track passes the short-track filter,
// so the tree and "Play All" hold all 10,000. Once the pass runs, the page's
// thread is watched for long tasks (the engine's Long Tasks API reports every
// task over 50 ms) and the frames are timed while the tree is scrolled:
//   1. the pass with the library alone (no queue holds the patched tracks);
//   2. after "Play All": the whole library in the active queue, so every
//      patch reaches a 10,000-entry queue and its stored text.
// Each phase lasts BENCH_PHASE_SECONDS (20): half of it scrolling, half idle;
// the pass reads its tracks in batches through the host's library cache, so
// a phase may cover the whole library.
//
// Run through `ui/bench/run-engine-bench enrichment`. BENCH_LIBRARY scans
// another folder instead (for example one made by the shared generator,
// ../shared/music-library/make-library.sh; its files are short, so the
// short-track filter hides most of them from the tree and "Play All").
import { DesktopApp, waitFor, type PageWindow } from '../src/e2e/harness/app';
import { makeTaggedLibrary } from './taggedLibrary';

const FOLDERS = Number(process.env.BENCH_FOLDERS ?? 100);
const PER_FOLDER = Number(process.env.BENCH_PER_FOLDER ?? 100);
const PHASE_MS = Number(process.env.BENCH_PHASE_SECONDS ?? 20) * 1000;

function library(): string {
  return process.env.BENCH_LIBRARY ?? makeTaggedLibrary('bench-enrichment', FOLDERS, PER_FOLDER);
}

interface Watch {
  longTasks: { start: number; duration: number }[];
  parses: number[];
  /** The length of each answer's cover address (a data URL from the one-file command), for the record. */
  coverLengths: number[];
  /** While set, the pass's next request waits (its one outstanding request holds it still). */
  held: (() => void) | null;
  hold: boolean;
}
type BenchWindow = PageWindow & { __benchWatch: Watch };

function stats(samples: number[]): string {
  if (samples.length === 0) return 'none';
  const sorted = samples.slice().sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms (n=${sorted.length})`;
}

/** Scrolls the library's list a little on every frame for `ms` and gives the frame intervals. */
function scrollFrames(app: DesktopApp, ms: number): Promise<number[]> {
  return app.run(async (duration: number) => {
    const scroller = document.querySelector('[data-testid="library-view"] [role="list"]')!.parentElement as HTMLElement;
    const intervals: number[] = [];
    const end = performance.now() + duration;
    let last = 0;
    let direction = 1;
    await new Promise<void>((resolve) => {
      const step = (now: number) => {
        if (last !== 0) intervals.push(now - last);
        last = now;
        const before = scroller.scrollTop;
        scroller.scrollTop += direction * 120;
        if (scroller.scrollTop === before) direction = -direction;
        if (now < end) requestAnimationFrame(step);
        else resolve();
      };
      requestAnimationFrame(step);
    });
    return intervals;
  }, ms);
}

/** Long tasks and host reads in the page since `from` (the page's clock). */
function watched(app: DesktopApp, from: number): Promise<{ tasks: number[]; parses: number; now: number }> {
  return app.run((since: number) => {
    const w = (window as unknown as BenchWindow).__benchWatch;
    return {
      tasks: w.longTasks.filter((t) => t.start >= since).map((t) => t.duration),
      parses: w.parses.filter((t) => t >= since).length,
      now: performance.now(),
    };
  }, from);
}

/** Long tasks and frames for one phase: the tree scrolled for half of it, left alone for the other half. */
async function phase(app: DesktopApp, name: string): Promise<void> {
  const start = await app.run(() => performance.now());
  const frames = await scrollFrames(app, PHASE_MS / 2);
  const middle = await app.run(() => performance.now());
  await new Promise((r) => setTimeout(r, PHASE_MS / 2));
  const scrolling = await watched(app, start);
  const idle = await watched(app, middle);
  const scrollTasks = scrolling.tasks.slice(0, scrolling.tasks.length - idle.tasks.length);
  console.log(`${name}: ${scrolling.parses} tracks read in ${((scrolling.now - start) / 1000).toFixed(1)} s`);
  console.log(
    `  tasks over 50 ms while scrolling: ${scrollTasks.length}${scrollTasks.length ? ` (${stats(scrollTasks)})` : ''}`,
  );
  console.log(
    `  tasks over 50 ms while not scrolling: ${idle.tasks.length}${idle.tasks.length ? ` (${stats(idle.tasks)})` : ''}`,
  );
  console.log(`  frame intervals while scrolling the tree: ${stats(frames)}`);
  console.log(`  frames over 50 ms: ${frames.filter((f) => f > 50).length} of ${frames.length}`);
}

/** The same measurement with the pass held still: the floor under this machine's load. */
async function heldPhase(app: DesktopApp, name: string): Promise<void> {
  await app.run(() => {
    (window as unknown as BenchWindow).__benchWatch.hold = true;
  });
  // The request already on its way finishes; the next one waits.
  await new Promise((r) => setTimeout(r, 1000));
  await phase(app, name);
  await app.run(() => {
    const w = (window as unknown as BenchWindow).__benchWatch;
    w.hold = false;
    w.held?.();
    w.held = null;
  });
}

async function main() {
  const root = library();
  const app = await DesktopApp.launch();
  try {
    await waitFor('the page root', () => app.run(() => document.querySelector('[data-testid="app"]') !== null));
    await app.run((dir: string) => {
      const w = window as unknown as BenchWindow;
      const watch: Watch = { longTasks: [], parses: [], coverLengths: [], held: null, hold: false };
      w.__benchWatch = watch;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
          watch.longTasks.push({ start: entry.startTime, duration: entry.duration });
      }).observe({ type: 'longtask', buffered: false });
      const host = w.__tunovaHost;
      const invoke = host.invoke.bind(host);
      host.invoke = ((command: string, args: Record<string, unknown>) => {
        if (command !== 'parse_metadata_native' && command !== 'parse_metadata_batch')
          return invoke(command as never, args);
        const asked = watch.hold ? new Promise<void>((resume) => (watch.held = resume)) : Promise.resolve();
        return asked
          .then(() => invoke(command as never, args))
          .then((result: unknown) => {
            // The batch command answers many tracks, its covers as versions of the host's address.
            const answers = (Array.isArray(result) ? result : [result]) as {
              coverUrl?: unknown;
              coverVersion?: unknown;
              filePath?: string;
            }[];
            for (const answer of answers) {
              watch.parses.push(performance.now());
              const cover =
                answer?.coverUrl ??
                (typeof answer?.coverVersion === 'string'
                  ? host.coverUrl(answer.filePath ?? '', answer.coverVersion)
                  : null);
              watch.coverLengths.push(typeof cover === 'string' ? cover.length : 0);
            }
            return result;
          });
      }) as typeof host.invoke;
      host.openFolderDialog = async () => dir;
    }, root);
    const scanStart = Date.now();
    await app.run(() => {
      const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
        b.textContent?.includes('בחר תיקייה'),
      );
      (button as HTMLElement).click();
    });
    await waitFor(
      'the scanned tree',
      () => app.run(() => document.querySelectorAll('[data-testid="folder-row"]').length > 1),
      600_000,
      250,
    );
    const count = await app.run(() => document.querySelector('[data-testid="folder-count"]')?.textContent ?? '?');
    console.log(
      `library of ${count} tracks shown (short tracks filtered), scan and first tree: ${Date.now() - scanStart} ms`,
    );
    await app.run(() => {
      // The tree's own arrival is not the pass's work.
      (window as unknown as BenchWindow).__benchWatch.longTasks.length = 0;
    });

    // Open folders so the list is long enough to scroll through.
    await app.run(async () => {
      for (let i = 1; i <= 40; i++) {
        const row = ([...document.querySelectorAll('[data-testid="folder-row"]')] as HTMLElement[]).find(
          (r) => r.getAttribute('aria-expanded') === 'false',
        );
        row?.click();
        await new Promise((r) => setTimeout(r, 0));
      }
    });
    await waitFor(
      'the pass',
      () => app.run(() => (window as unknown as BenchWindow).__benchWatch.parses.length > 0),
      30_000,
      100,
    );
    await heldPhase(app, 'pass held (baseline)');
    await phase(app, 'pass, library only');

    // "Play All": the whole library becomes the active queue; back to the library to scroll.
    await app.run(() => {
      const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
        b.textContent?.includes('נגן הכל'),
      );
      (button as HTMLElement).click();
    });
    await waitFor(
      'the player',
      () => app.run(() => document.querySelector('[data-testid="library-view"]') === null),
      30_000,
      100,
    );
    await app.run(() => (document.querySelectorAll('[data-testid="sidebar"] ul button')[1] as HTMLElement).click());
    await waitFor('the library', () =>
      app.run(() => document.querySelector('[data-testid="library-view"] [role="list"]') !== null),
    );
    const queued = await app.run(
      () =>
        (window as unknown as { __tunovaPlayback: { queues: { activeQueue: { tracks: unknown[] } } } }).__tunovaPlayback
          .queues.activeQueue.tracks.length,
    );
    console.log(`"Play All": ${queued} entries in the active queue`);
    await heldPhase(app, 'pass held, whole library in the queue (baseline)');
    await phase(app, 'pass, whole library in the queue');
    const covers = await app.run(() => (window as unknown as BenchWindow).__benchWatch.coverLengths);
    console.log(`cover addresses in the answers: ${stats(covers.map((n) => n / 1024)).replace(/ ms/g, ' KiB')}`);
  } finally {
    await app.kill();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
