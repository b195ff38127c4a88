// Benchmark (not a test): the page's records at the size of a large
// collection, inside the real program. The twenty queues are filled with
// 100,000 entries between them (BENCH_ENTRIES), the statistics and ratings
// hold a record for each of those tracks and 1,000 tracks have bookmarks.
// Timed inside the page, each repeated:
//   - the change's own task (the store's update and the text it writes);
//   - from the change until the host has it on disk (the records' flush);
// for filling everything, moving to the next track, renaming a queue, adding
// a track to a full queue, a play counted and a rating set. Then the program
// is killed (SIGKILL) and started again on the same profile: the time to the
// restored page and whether every entry, record and bookmark came back.
// Run through `ui/bench/run-engine-bench records`.
import { DesktopApp, newProfile, waitFor, type PageWindow } from '../src/e2e/harness/app';

const ENTRIES = Number(process.env.BENCH_ENTRIES ?? 100000);
const BOOKMARKED = 1000;
const RUNS = 15;

interface Counted {
  entries: number;
  stats: number;
  bookmarks: number;
}

interface Timed {
  task: number;
  kept: number;
}

interface Page {
  queues: {
    replaceAllQueues(summaries: unknown): void;
    setCurrentIndex(i: number): void;
    onRenameQueue(id: number, name: string): void;
    onAddTracks(tracks: unknown[]): void;
    getSnapshot(): { queues: { tracks: unknown[] }[] };
  };
  stats: {
    set(map: unknown): void;
    countPlay(path: string): void;
    setRating(path: string, rating: number): void;
    getSnapshot(): Record<string, unknown>;
  };
  bookmarks: { set(map: unknown): void; getSnapshot(): Record<string, unknown> };
}

function stats(samples: number[]): string {
  const sorted = samples.slice().sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`;
}

const line = (what: string, samples: Timed[]) =>
  console.log(
    `${what.padEnd(34)} task ${stats(samples.map((s) => s.task))}; on disk ${stats(samples.map((s) => s.kept))}`,
  );

async function counted(app: DesktopApp): Promise<Counted> {
  return app.run(() => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as Page;
    return {
      entries: s.queues.getSnapshot().queues.reduce((n, q) => n + q.tracks.length, 0),
      stats: Object.keys(s.stats.getSnapshot()).length,
      bookmarks: Object.keys(s.bookmarks.getSnapshot()).length,
    };
  });
}

type Change = (s: Page, n: number) => void;

/** Runs a change in the page: its own task's time, and the time until the host has kept it. */
async function timed(app: DesktopApp, change: Change, i: number): Promise<Timed> {
  const measure = async (run: Change, n: number) => {
    const w = window as unknown as PageWindow;
    const records = w.__tunovaRecords as { flush(): Promise<void> };
    const t0 = performance.now();
    run(w.__tunovaPlayback as Page, n);
    const t1 = performance.now();
    await records.flush();
    return { task: t1 - t0, kept: performance.now() - t0 };
  };
  // Both go as source text: the change is a parameter of the measuring function.
  return app.evaluate<Timed>(`(${measure.toString()})(${change.toString()}, ${i})`, 120000);
}

async function waitForSession(app: DesktopApp): Promise<number> {
  const t0 = Date.now();
  await waitFor(
    'the playback session',
    () => app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"),
    60000,
    20,
  );
  return Date.now() - t0;
}

async function main() {
  const profile = newProfile('records-bench');
  const launched = Date.now();
  let app = await DesktopApp.launch({ profile });
  try {
    await waitForSession(app);
    console.log(`page records at ${ENTRIES} queue entries (20 queues), started in ${Date.now() - launched} ms`);

    const fill = await timed(
      app,
      (s, total) => {
        const per = Math.ceil(total / 20);
        const path = (k: number) =>
          `/home/user/Music/Artist ${k % 900}/Album ${k % 37}/${String((k % 20) + 1).padStart(2, '0')} Song number ${k}.mp3`;
        s.queues.replaceAllQueues(
          Array.from({ length: 20 }, (_, q) => ({
            id: q,
            name: `Queue ${q + 1}`,
            currentIndex: 0,
            trackMeta: Array.from({ length: Math.max(0, Math.min(per, total - q * per)) }, (_, i) => {
              const k = q * per + i;
              return { id: path(k), name: `Song number ${k}`, artist: `Artist ${k % 900}`, album: `Album ${k % 37}` };
            }),
          })),
        );
      },
      ENTRIES,
    );
    line('fill the twenty queues', [fill]);
    const statsFill = await timed(
      app,
      (s, bookmarked) => {
        const map: Record<string, unknown> = {};
        const marks: Record<string, unknown> = {};
        for (const q of s.queues.getSnapshot().queues)
          for (const t of q.tracks as { id: string }[])
            map[t.id] = { playCount: 3, lastPlayed: 1700000000000, rating: 4 };
        Object.keys(map)
          .slice(0, bookmarked)
          .forEach((id, i) => {
            marks[id] = [{ id: `bookmark-${i}`, timestamp: 61.5, note: 'chorus', date: 1700000000000 }];
          });
        s.stats.set(map);
        s.bookmarks.set(marks);
      },
      BOOKMARKED,
    );
    line('fill statistics and bookmarks', [statsFill]);

    const series = async (what: string, change: Change) => {
      const samples: Timed[] = [];
      for (let i = 0; i < RUNS; i++) samples.push(await timed(app, change, i));
      line(what, samples);
    };
    await series('next track (current entry moves)', (s, n) => s.queues.setCurrentIndex(n + 1));
    await series('rename a queue', (s, n) => s.queues.onRenameQueue(3, `Renamed ${n}`));
    await series('add a track to a full queue', (s, n) =>
      s.queues.onAddTracks([
        {
          id: `/added/${n}.mp3`,
          name: `Added ${n}`,
          artist: 'A',
          album: 'B',
          duration: 0,
          size: 0,
          path: `/added/${n}.mp3`,
        },
      ]),
    );
    await series('a play counted', (s, n) => s.stats.countPlay(`/added/${n}.mp3`));
    await series('a rating set', (s, n) => s.stats.setRating(`/added/${n}.mp3`, 1 + (n % 5)));

    const before = await counted(app);
    await app.kill();
    const restarted = Date.now();
    app = await DesktopApp.launch({ profile });
    const toSession = await waitForSession(app);
    const after = await counted(app);
    console.log(
      `after SIGKILL and a start: page ready ${Date.now() - restarted} ms (session ${toSession} ms after the page connected)`,
    );
    console.log(
      `kept: ${JSON.stringify(after)} of ${JSON.stringify(before)}: ${JSON.stringify(after) === JSON.stringify(before) ? 'all' : 'NOT ALL'}`,
    );
  } finally {
    await app.kill();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
