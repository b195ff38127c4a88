// A playlist of 100,000 entries through the page's import, with a host that
// answers at once: from the M3U text to the queue holding the entries and the
// message shown (goal: at most 3 s), then the page's share of reading the
// entries' tags (every answer laid over the queue and its progress told),
// with the same host. The host's own reading of the files is not in here.
// Run: `cd ui && npx vitest bench --run bench/m3uImport.bench.ts`; the
// figures are printed beside the goal after the table.
import { loadavg } from 'node:os';
import { afterAll, bench, describe } from 'vitest';
import type { Track } from '../src/domain/track';
import { AddedTagReader } from '../src/library/addedTags';
import type { BatchTagAnswer } from '../src/library/enrichment';
import { importPlaylist } from '../src/queues/playlistTransfer';
import { QueueStore } from '../src/queues/queueStore';

const ENTRIES = 100_000;
const GOAL_SECONDS = 3;

/** An extended M3U of `count` entries in 300 folders, relative to the playlist's folder. */
function makeM3u(count: number): string {
  const lines = ['#EXTM3U', '#PLAYLIST:Everything'];
  for (let i = 0; i < count; i += 1) {
    lines.push(`#EXTINF:${180 + (i % 120)},Artist ${i % 997} - Title ${i}`);
    lines.push(`Folder ${i % 300}/Track ${i}.mp3`);
  }
  return `${lines.join('\n')}\n`;
}

function memoryStorage() {
  const items = new Map<string, string>();
  return {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
  };
}

const text = makeM3u(ENTRIES);
const importSeconds: number[] = [];
const tagSeconds: number[] = [];

async function importOnce(): Promise<void> {
  const store = new QueueStore({ storage: memoryStorage() });
  store.restoreQueues();
  const reader = new AddedTagReader({
    readBatch: async (paths): Promise<BatchTagAnswer[]> =>
      paths.map((path) => ({ path, result: { title: 'Title', artist: 'Artist', album: 'Album', duration: 200 } })),
    copies: {
      patchTree: () => {},
      patchQueues: store.updateTrackInQueues,
      patchCurrentTrack: () => {},
      patchQueuesMany: store.updateTracksInQueues,
    },
  });
  let tagsRead: Promise<void> = Promise.resolve();
  let steps = 0;
  const started = performance.now();
  let imported = 0;
  await importPlaylist(
    {
      activeQueueId: 0,
      onRenameQueue: store.onRenameQueue,
      onReorderQueue: store.onReorderQueue,
      onTracksAdded: (tracks: readonly Track[], onProgress) => {
        tagsRead = reader.read(tracks, onProgress);
        return tagsRead;
      },
    },
    {
      lang: 'en',
      openFileDialog: async () => '/home/user/Music/everything.m3u8',
      readText: async () => text,
      existingFiles: async (paths, onChecked) => {
        onChecked?.(paths.length, paths.length);
        return new Set(paths);
      },
      onProgress: () => void (steps += 1),
      message: () => {
        imported = performance.now();
      },
      log: () => {},
    },
  );
  await tagsRead;
  const finished = performance.now();
  if (store.activeQueue.tracks.length !== ENTRIES || steps === 0) throw new Error('the import did not take place');
  if (store.activeQueue.tracks.some((track) => track.metadataLoaded !== true))
    throw new Error('tags were not laid over');
  importSeconds.push((imported - started) / 1000);
  tagSeconds.push((finished - imported) / 1000);
  reader.dispose();
}

const median = (values: readonly number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

describe(`importing an M3U of ${ENTRIES.toLocaleString('en-US')} entries`, () => {
  bench('text to queue and message, then the tag pass (host answering at once)', importOnce, {
    iterations: 3,
    warmupIterations: 1,
    time: 0,
  });
});

afterAll(() => {
  if (importSeconds.length === 0) return;
  const load = loadavg()[0];
  console.log(
    `\nM3U of ${ENTRIES.toLocaleString('en-US')} entries, median of ${importSeconds.length} runs (load average ${load.toFixed(1)}):\n` +
      `  import, text to queue and message: ${median(importSeconds).toFixed(2)} s (goal: at most ${GOAL_SECONDS} s)\n` +
      `  tag pass, the page's share:        ${median(tagSeconds).toFixed(2)} s`,
  );
});
