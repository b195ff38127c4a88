// Benchmark (not a test): how fast the folder library answers with 20,000
// tracks inside the real program. A folder of 200 subfolders × 100 tracks
// (hard links to one 35 s MP3) is scanned, then each action is repeated and
// timed inside the page:
//   - expand / collapse a folder: from the click until the new rows are in
//     the document, the next frame's own rendering work, and from the click
//     until that frame has been drawn;
//   - scroll by one screen: from the scroll until the next frame is drawn,
//     and whether the rows of the new position are in that frame;
//   - a keystroke in search: the input event's own work (the critical path),
//     and the time until the result list shows the new text.
// Run through `ui/bench/run-engine-bench library`.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { DesktopApp, waitFor, type PageWindow } from '../src/e2e/harness/app';
import { TONE_FORMATS, makeLinkedTree, makeTone, tempDir } from '../src/e2e/harness/fixtures';
import { groupCpuMs } from './processCpu';

// BENCH_FOLDERS / BENCH_PER_FOLDER give a smaller library for comparison.
const FOLDERS = Number(process.env.BENCH_FOLDERS ?? 200);
const PER_FOLDER = Number(process.env.BENCH_PER_FOLDER ?? 100);
const RUNS = 30;

function stats(samples: number[]): string {
  const sorted = samples.slice().sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms (n=${sorted.length})`;
}

async function main() {
  const mp3 = TONE_FORMATS.find((f) => f.ext === 'mp3')!;
  const toneDir = tempDir('bench-tone');
  const tone = makeTone(toneDir, mp3, 35);
  const root = path.join(tempDir('bench-library'), 'Big Library');
  mkdirSync(root);
  const made = makeLinkedTree(root, tone, FOLDERS, PER_FOLDER);

  const app = await DesktopApp.launch();
  try {
    await waitFor('the page root', () => app.run(() => document.querySelector('[data-testid="app"]') !== null));
    await app.run((dir: string) => {
      (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => dir;
    }, root);
    const scanStart = Date.now();
    await app.run(() => {
      const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
        b.textContent?.includes('בחר תיקייה'),
      ) as HTMLElement;
      button.click();
    });
    await waitFor(
      'the scanned tree',
      () =>
        app.run(
          (n: number) => document.querySelector('[data-testid="folder-count"]')?.textContent === String(n),
          FOLDERS * PER_FOLDER,
        ),
      300_000,
      200,
    );
    const scanMs = Date.now() - scanStart;

    if (process.env.BENCH_HIDE_GLOWS) {
      await app.run(() => {
        const style = document.createElement('style');
        style.textContent = '.glow-pulse { display: none !important; }';
        document.head.appendChild(style);
      });
    }
    const cpu: Record<string, number> = {};
    let cpuStart = groupCpuMs(app.pid);
    const cpuMark = (name: string) => {
      const now = groupCpuMs(app.pid);
      cpu[name] = (now - cpuStart) / RUNS;
      cpuStart = now;
    };
    // The floor under this machine's load: from now to the next drawn frame with nothing changed.
    const idle: number[] = [];
    const idleRender: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const [total, render] = await app.run(async () => {
        // The frame's own work (style, layout, paint) runs after its
        // animation-frame callbacks; a message posted from the first callback
        // is the first task after it.
        const channel = new MessageChannel();
        let frameStart = 0;
        const drawn = new Promise<number>((resolve) => (channel.port1.onmessage = () => resolve(performance.now())));
        const t0 = performance.now();
        requestAnimationFrame(() => {
          frameStart = performance.now();
          channel.port2.postMessage(0);
        });
        const t1 = await drawn;
        channel.port1.close();
        return [t1 - t0, t1 - frameStart];
      });
      idle.push(total);
      idleRender.push(render);
    }

    cpuMark('idle frame');
    const expand: number[] = [];
    const expandRender: number[] = [];
    const expandFrame: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const [dom, render, frame] = await app.run(
        async (index: number) => {
          const rows = () => [...document.querySelectorAll('[data-testid="folder-row"]')] as HTMLElement[];
          const row = rows()[1 + (index % 5)];
          const wasExpanded = row.getAttribute('aria-expanded');
          // Asked for before the click so it runs first in the next frame, ahead
          // of anything the click schedules (as in the idle measurement above).
          const channel = new MessageChannel();
          let frameStart = 0;
          const drawn = new Promise<number>((resolve) => (channel.port1.onmessage = () => resolve(performance.now())));
          requestAnimationFrame(() => {
            frameStart = performance.now();
            channel.port2.postMessage(0);
          });
          const t0 = performance.now();
          row.click();
          while (row.getAttribute('aria-expanded') === wasExpanded) await Promise.resolve();
          const t1 = performance.now();
          const t2 = await drawn;
          channel.port1.close();
          return [t1 - t0, t2 - frameStart, t2 - t0];
        },
        Math.floor(i / 2),
      );
      expand.push(dom);
      expandRender.push(render);
      expandFrame.push(frame);
    }
    cpuMark('expand/collapse');

    // Open the first folders so the list is long, then scroll through it.
    await app.run(async () => {
      for (let i = 1; i <= 40; i++) {
        const row = ([...document.querySelectorAll('[data-testid="folder-row"]')] as HTMLElement[]).find(
          (r) => r.getAttribute('aria-expanded') === 'false',
        );
        row?.click();
        await new Promise((r) => setTimeout(r, 0));
      }
    });
    const scroll: number[] = [];
    let scrollReadyInFirstFrame = 0;
    cpuStart = groupCpuMs(app.pid);
    for (let i = 0; i < RUNS; i++) {
      const [ms, ready] = await app.run(async () => {
        const scroller = document.querySelector('[data-testid="library-view"] [role="tree"]')!
          .parentElement as HTMLElement;
        const t0 = performance.now();
        scroller.scrollTop += scroller.clientHeight;
        const target = scroller.scrollTop;
        // Whether rows at the top and at the bottom edge of the new position
        // exist when the first frame is drawn (one screen down is past the
        // band drawn beyond the old position).
        const covered = (y: number) =>
          [...scroller.querySelectorAll('[role="treeitem"]')].some((row) => {
            const top = (row as HTMLElement).offsetTop;
            return top <= y && top + (row as HTMLElement).offsetHeight > y;
          });
        let ready = false;
        await new Promise<void>((resolve) =>
          requestAnimationFrame(() => {
            ready = covered(target) && covered(target + scroller.clientHeight - 1);
            setTimeout(resolve, 0);
          }),
        );
        return [performance.now() - t0, ready ? 1 : 0];
      });
      scroll.push(ms);
      scrollReadyInFirstFrame += ready;
    }
    cpuMark('scroll one screen');
    const totalRows = await app.run(() => document.querySelectorAll('[role="treeitem"]').length);

    const keystroke: number[] = [];
    const results: number[] = [];
    const queries = ['t', 'tr', 'tra', 'trac', 'track', 'track ', 'track 0', 'track 00', 'track 004', 'track 0042'];
    for (let i = 0; i < RUNS; i++) {
      const q = queries[i % queries.length];
      const [input, shown] = await app.run(async (value: string) => {
        const field = document.querySelector('[data-testid="library-view"] input') as HTMLInputElement;
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        const t0 = performance.now();
        setter.call(field, value);
        field.dispatchEvent(new Event('input', { bubbles: true }));
        const t1 = performance.now();
        const heading = () => document.querySelector('[data-testid="library-search-results"] h3')?.textContent ?? '';
        while (!heading().includes(`"${value}"`)) await new Promise((r) => setTimeout(r, 0));
        return [t1 - t0, performance.now() - t0];
      }, q);
      keystroke.push(input);
      results.push(shown);
    }
    cpuMark('search keystroke');

    console.log(`library of ${made} tracks in ${FOLDERS} folders; scan and first tree: ${scanMs} ms`);
    console.log(`idle page, now to next frame drawn (baseline): ${stats(idle)}`);
    console.log(`idle page, a frame's own work (baseline):     ${stats(idleRender)}`);
    console.log(`expand/collapse, click to rows in document: ${stats(expand)}`);
    console.log(`expand/collapse, that next frame's own work: ${stats(expandRender)}`);
    console.log(`expand/collapse, click to next frame drawn:  ${stats(expandFrame)}`);
    console.log(`scroll one screen to first frame drawn (${totalRows} rows in the document): ${stats(scroll)}`);
    console.log(`scroll one screen, new rows already in that first frame: ${scrollReadyInFirstFrame} of ${RUNS}`);
    console.log(`search keystroke, input event handled:     ${stats(keystroke)}`);
    console.log(`search keystroke, results shown:           ${stats(results)}`);
    for (const [name, ms] of Object.entries(cpu)) {
      console.log(`CPU time of the program's processes per ${name}: ${ms.toFixed(1)} ms`);
    }
  } finally {
    await app.kill();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
