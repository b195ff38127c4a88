// Benchmark (not a test): the queue panel with a queue of 5,000 entries
// inside the real program. The queue is restored from storage, then each
// action is repeated and timed inside the page:
//   - an idle frame (baseline): from now until the next frame is drawn;
//   - opening the drawer: from the queue button's click until the first frame
//     with rows has been drawn;
//   - scrolling by one screen: from the scroll until the next frame is drawn,
//     and whether the rows of the new position are in that frame;
//   - a keystroke in the queue's search: the input event's own work, and the
//     time until the filtered rows show.
// Run through `ui/bench/run-engine-bench queue`.
import { DesktopApp, waitFor, type PageWindow } from '../src/e2e/harness/app';

const ENTRIES = Number(process.env.BENCH_ENTRIES ?? 5000);
const RUNS = 20;

function stats(samples: number[]): string {
  const sorted = samples.slice().sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms (n=${sorted.length})`;
}

async function main() {
  const app = await DesktopApp.launch();
  try {
    const stored = [
      {
        id: 0,
        name: 'Big',
        currentIndex: -1,
        trackMeta: Array.from({ length: ENTRIES }, (_, i) => ({
          id: `/music/${i}.mp3`,
          name: `Song ${i}`,
          artist: `Artist ${i % 50}`,
          album: 'Album',
        })),
      },
    ];
    await app.run(async (value: string) => {
      const records = (window as unknown as PageWindow).__tunovaRecords;
      records.setItem('tunova-queues', value);
      await records.flush();
      window.location.reload();
      return true;
    }, JSON.stringify(stored));
    await new Promise((resolve) => setTimeout(resolve, 800));
    await app.waitForHost();
    await waitFor('the page root', () => app.run(() => document.querySelector('[data-testid="app"]') !== null));

    const idle: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      idle.push(
        await app.run(
          () =>
            new Promise<number>((resolve) => {
              const t0 = performance.now();
              requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
            }),
        ),
      );
    }

    const open: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      open.push(
        await app.run(async () => {
          const button = document.querySelector('footer button[title="תור השמעה"]') as HTMLElement;
          const t0 = performance.now();
          button.click();
          while (!document.querySelector('[data-testid="queue-row"]')) await new Promise((r) => setTimeout(r, 0));
          await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
          const ms = performance.now() - t0;
          (document.querySelector('[data-testid="queue-panel"] button[aria-label="סגור תור"]') as HTMLElement).click();
          await new Promise((r) => setTimeout(r, 50));
          return ms;
        }),
      );
    }

    await app.run(() => {
      (document.querySelector('footer button[title="תור השמעה"]') as HTMLElement).click();
      return true;
    });
    await new Promise((resolve) => setTimeout(resolve, 500));
    const scroll: number[] = [];
    let ready = 0;
    for (let i = 0; i < RUNS; i++) {
      const [ms, covered] = await app.run(async () => {
        const scroller = document.querySelector('[data-testid="queue-panel"] [role="list"]')!
          .parentElement as HTMLElement;
        const t0 = performance.now();
        scroller.scrollTop += scroller.clientHeight;
        const target = scroller.scrollTop;
        const covers = (y: number) =>
          [...scroller.querySelectorAll('[role="listitem"]')].some((row) => {
            const top = (row as HTMLElement).offsetTop;
            return top <= y && top + (row as HTMLElement).offsetHeight > y;
          });
        let shown = false;
        await new Promise<void>((resolve) =>
          requestAnimationFrame(() => {
            shown = covers(target) && covers(target + scroller.clientHeight - 1);
            setTimeout(resolve, 0);
          }),
        );
        return [performance.now() - t0, shown ? 1 : 0];
      });
      scroll.push(ms);
      ready += covered;
    }

    const keystroke: number[] = [];
    const results: number[] = [];
    // Each matches at least one entry of a queue of 50 or more.
    const queries = ['s', 'so', 'son', 'song', 'song ', 'song 4', 'artist', 'artist 4', 'song 1', ''];
    for (let i = 0; i < RUNS; i++) {
      const q = queries[i % queries.length];
      const [input, shown] = await app.run(async (value: string) => {
        const field = document.querySelector('[data-testid="queue-panel"] input') as HTMLInputElement;
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        const t0 = performance.now();
        setter.call(field, value);
        field.dispatchEvent(new Event('input', { bubbles: true }));
        const t1 = performance.now();
        // Shown when the first row is one that matches (every entry matches an empty text).
        const matches = () => {
          const name = document.querySelector('[data-testid="queue-row"] .truncate')?.textContent ?? '';
          const artist = document.querySelector('[data-testid="queue-row"] .truncate + .truncate')?.textContent ?? '';
          return `${name}\u0000${artist}`.toLowerCase().includes(value);
        };
        while (!matches()) await new Promise((r) => setTimeout(r, 0));
        await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
        return [t1 - t0, performance.now() - t0];
      }, q);
      keystroke.push(input);
      results.push(shown);
    }

    console.log(`queue of ${ENTRIES} entries`);
    console.log(`idle page, now to next frame drawn (baseline): ${stats(idle)}`);
    console.log(`open the drawer, click to first frame with rows drawn: ${stats(open)}`);
    console.log(`scroll one screen to first frame drawn: ${stats(scroll)}`);
    console.log(`scroll one screen, new rows already in that first frame: ${ready} of ${RUNS}`);
    console.log(`search keystroke, input event handled: ${stats(keystroke)}`);
    console.log(`search keystroke, filtered rows drawn: ${stats(results)}`);
  } finally {
    await app.kill();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
