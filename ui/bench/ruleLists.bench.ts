// Lists by rules over a library of 100,000 tracks with statistics for a third
// of them, each built after a play has made a new statistics snapshot (as the
// lists are built again after every play): the rule evaluation alone (goal: at
// most 50 ms per list), and the whole list with its order and limit, for a few
// lists shaped as users make them. Run: `cd ui && npx vitest bench --run bench/ruleLists.bench.ts`; the
// figures are printed beside the goal after the table.
import { loadavg } from 'node:os';
import { afterAll, bench, describe } from 'vitest';
import type { Track } from '../src/domain/track';
import { getAllTracksFromNode } from '../src/library/model';
import { buildRuleList, compileRuleList, type RuleList } from '../src/queues/ruleLists';
import type { SmartListStats } from '../src/queues/smartLists';
import { countPlay, type TrackStatsMap } from '../src/playback/stats';
import { makeLibrary } from './libraryFixture';

const TRACKS = 100_000;
const GOAL_MS = 50;
const NOW = Date.UTC(2026, 11, 18);
const DAY = 24 * 60 * 60 * 1000;
const GENRES = ['Rock', 'Jazz', 'Pop', 'Classical', 'Hip-Hop', 'Electronic', 'Folk'];

const tracks: Track[] = getAllTracksFromNode(makeLibrary(TRACKS, 2_000, 5)).map((track, i) => ({
  ...track,
  albumArtist: `Artist ${i % 2_000}`,
  genres: i % 11 === 0 ? [GENRES[i % 7], GENRES[(i + 3) % 7]] : [GENRES[i % 7]],
  year: String(1960 + (i % 65)),
}));
const stats: Record<string, { rating?: number; playCount?: number; lastPlayed?: number; skipCount?: number }> = {};
tracks.forEach((track, i) => {
  if (i % 3 !== 0) return;
  stats[track.path] = { rating: i % 6, playCount: i % 40, lastPlayed: NOW - (i % 400) * DAY, skipCount: i % 5 };
});
let snapshot: TrackStatsMap = stats;
let played = 0;
/** A new statistics snapshot with one more play counted, as the store makes one after each play. */
function afterAPlay(): SmartListStats {
  snapshot = countPlay(snapshot, tracks[(played += 7) % tracks.length].path, NOW);
  return snapshot;
}

const base = { id: 'b', match: 'all', order: null, limit: null } as const;
const LISTS: RuleList[] = [
  {
    ...base,
    name: 'rock of the nineties, rated',
    rules: [
      { field: 'genre', op: 'is', value: 'rock' },
      { field: 'year', op: 'greater', value: 1989 },
      { field: 'year', op: 'less', value: 2000 },
      { field: 'rating', op: 'greater', value: 2 },
    ],
  },
  {
    ...base,
    name: 'forgotten favourites',
    rules: [
      { field: 'plays', op: 'greater', value: 20 },
      { field: 'lastPlayed', op: 'notInLast', value: 180 },
    ],
    order: { field: 'plays', descending: true },
    limit: 100,
  },
  {
    ...base,
    name: 'a word anywhere, any of three',
    match: 'any',
    rules: [
      { field: 'title', op: 'contains', value: 'love' },
      { field: 'album', op: 'contains', value: 'album 3' },
      { field: 'path', op: 'contains', value: '/artist 12' },
    ],
    order: { field: 'title', descending: false },
  },
];

const evaluateMs = new Map<string, number[]>();
const buildMs = new Map<string, number[]>();
const record = (into: Map<string, number[]>, name: string, ms: number) =>
  into.set(name, [...(into.get(name) ?? []), ms]);

describe(`lists by rules over ${TRACKS.toLocaleString('en-US')} tracks`, () => {
  for (const list of LISTS) {
    bench(
      `${list.name}: rules, then order and limit`,
      () => {
        // Each build follows a play, as the lists are built again after every one.
        const frozen = afterAPlay();
        const t0 = performance.now();
        const keep = compileRuleList(list, tracks, frozen, NOW);
        let kept = 0;
        for (let i = 0; i < tracks.length; i += 1) if (keep(i)) kept += 1;
        const t1 = performance.now();
        const built = buildRuleList(list, tracks, frozen, NOW);
        const t2 = performance.now();
        if (kept === 0 || built.length === 0) throw new Error(`${list.name} took no track`);
        record(evaluateMs, list.name, t1 - t0);
        record(buildMs, list.name, t2 - t1);
      },
      { iterations: 10, warmupIterations: 2, time: 0 },
    );
  }
});

const median = (values: readonly number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

afterAll(() => {
  if (evaluateMs.size === 0) return;
  const lines = LISTS.map(
    (list) =>
      `  ${list.name.padEnd(32)} rules ${median(evaluateMs.get(list.name) ?? [0]).toFixed(1)} ms (goal: at most ${GOAL_MS} ms)` +
      `, whole list ${median(buildMs.get(list.name) ?? [0]).toFixed(1)} ms`,
  );
  console.log(
    `\nLists by rules over ${TRACKS.toLocaleString('en-US')} tracks, median of 10 runs (load average ${loadavg()[0].toFixed(1)}):\n${lines.join('\n')}`,
  );
});
