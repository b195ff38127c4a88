// Benchmark (not a test): the tag pass over 10,000 tracks in the real program,
// at the first start (an empty library cache: every file is read) and at the
// second start with the same profile (the host answers from its cache). For
// each start it prints the time from the tree shown to every track answered,
// the batch requests made, and the page's tasks over 50 ms while the pass ran
// (the engine's Long Tasks API). The library is 100 folders × 100 hard links
// to one 35 s MP3 with a full ID3 tag and a 300 × 300 JPEG cover
// (BENCH_FOLDERS and BENCH_PER_FOLDER change the size).
//
// Run through `ui/bench/run-engine-bench tagpass`.
import { DesktopApp, newProfile, waitFor, type PageWindow } from '../src/e2e/harness/app';
import { quitThroughTray } from '../src/e2e/harness/tray';
import { watch, watched, type BenchWindow } from './tagWatch';
import { makeTaggedLibrary } from './taggedLibrary';

const FOLDERS = Number(process.env.BENCH_FOLDERS ?? 100);
const PER_FOLDER = Number(process.env.BENCH_PER_FOLDER ?? 100);

function library(): string {
  return makeTaggedLibrary('bench-tagpass', FOLDERS, PER_FOLDER);
}

async function measure(app: DesktopApp, name: string, tracks: number, launched: number): Promise<void> {
  await waitFor(
    'the tree',
    () => app.run(() => document.querySelectorAll('[data-testid="folder-row"]').length > 1),
    600_000,
    100,
  );
  const treeShown = await app.run(() => performance.now());
  const shownAfter = Date.now() - launched;
  await waitFor(
    'every track answered',
    () => app.run((n: number) => (window as unknown as BenchWindow).__benchWatch.answered >= n, tracks),
    1_800_000,
    250,
  );
  const seen = await watched(app);
  const during = seen.longTasks.filter((t) => t.start >= seen.firstAsked).map((t) => t.duration);
  console.log(
    `${name}: tree shown ${shownAfter} ms after launch; every title and artist ${((seen.lastAnswered - treeShown) / 1000).toFixed(1)} s after the tree ` +
      `(the pass begins 2 s after it; reading took ${((seen.lastAnswered - seen.firstAsked) / 1000).toFixed(1)} s in ${seen.requests} requests)`,
  );
  console.log(
    `  page tasks over 50 ms during the pass: ${during.length}${during.length ? `, longest ${Math.max(...during).toFixed(0)} ms` : ''}`,
  );
}

async function main() {
  const root = library();
  const tracks = FOLDERS * PER_FOLDER;
  const profile = newProfile('tagpass');

  let launched = Date.now();
  const first = await DesktopApp.launch({ profile });
  try {
    await waitFor('the page root', () => first.run(() => document.querySelector('[data-testid="app"]') !== null));
    await watch(first);
    await first.run((dir: string) => {
      (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => dir;
      const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
        b.textContent?.includes('בחר תיקייה'),
      );
      (button as HTMLElement).click();
    }, root);
    await measure(first, 'first start (empty cache)', tracks, launched);
    await quitThroughTray(first);
  } catch (error) {
    await first.kill();
    throw error;
  }

  // The second start rescans the stored folder by itself.
  launched = Date.now();
  const second = await DesktopApp.launch({ profile });
  try {
    await watch(second);
    await measure(second, 'second start (full cache)', tracks, launched);
  } finally {
    await second.kill();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
