// Benchmark (not a test): how much CPU the player uses while it sits idle,
// with nothing playing, on the library view of a fresh profile: with the
// window shown, and hidden to the tray. Under software rendering every
// redraw of the window is costly, so anything that animates on screen shows
// up here.
// Run through `ui/bench/run-engine-bench idle`.
import { DesktopApp, waitFor } from '../src/e2e/harness/app';
import { groupCpuMs } from './processCpu';

const SECONDS = 10;

async function main() {
  const app = await DesktopApp.launch();
  try {
    await waitFor('the page root', () => app.run(() => document.querySelector('[data-testid="app"]') !== null));
    // Let start-up work settle first.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const share = async () => {
      const start = groupCpuMs(app.pid);
      await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
      return `${((groupCpuMs(app.pid) - start) / (SECONDS * 10)).toFixed(1)} % of one core`;
    };
    console.log(`idle, window shown (over ${SECONDS} s):   ${await share()}`);
    await app.closeWindow((await app.mainWindow()).id);
    await waitFor('the page hidden', () => app.run(() => document.visibilityState === 'hidden'));
    console.log(`idle, hidden to the tray (over ${SECONDS} s): ${await share()}`);
  } finally {
    await app.kill();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
