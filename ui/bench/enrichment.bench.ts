// What one enrichment patch costs in a 10,000-track library: the tree update
// (path copy against the full rebuild), the duration filter the view runs on
// it (remembered per folder against a fresh one) and, when the whole library
// stands in a queue, the queue update and the stored text the queue store
// writes.
// Run: `cd ui && npx vitest bench --run bench/enrichment.bench.ts`.
import { bench, describe } from 'vitest';
import type { Track } from '../src/domain/track';
import { createDurationFilter, filterTreeByDuration, getAllTracksFromNode, type Folder } from '../src/library/model';
import { enrichmentPatch, patchTrackInTree } from '../src/library/trackPatch';
import { createDefaultQueues, updateTrackInQueues, type QueuesState } from '../src/queues/queueOps';
import { serializeQueues } from '../src/queues/queueStore';
import { makeLibrary } from './libraryFixture';

/** The full rebuild the path copy is measured against: every folder new, every matching track patched. */
function rebuildTreeWithPatch(folder: Folder, id: string, patch: Partial<Track>): Folder {
  return {
    ...folder,
    tracks: folder.tracks.map((track) => (track.id === id ? { ...track, ...patch } : track)),
    subfolders: folder.subfolders.map((sub) => rebuildTreeWithPatch(sub, id, patch)),
  };
}

const library = makeLibrary(10_000);
const tracks = getAllTracksFromNode(library);
const patch = enrichmentPatch({ title: 'Tagged', artist: 'Someone', album: 'Record', coverUrl: null, lyrics: null });
const queues = createDefaultQueues();
queues[0] = { ...queues[0], tracks };
const inQueue: QueuesState = { queues, activeQueueId: 0 };
const empty: QueuesState = { queues: createDefaultQueues(), activeQueueId: 0 };
let next = 0;
const nextId = (): string => tracks[(next = (next + 977) % tracks.length)].id;

describe('one track patch, 10,000 tracks', () => {
  bench('tree: copy the way to the track', () => {
    patchTrackInTree(library, nextId(), patch);
  });
  bench('tree: rebuild every folder', () => {
    rebuildTreeWithPatch(library, nextId(), patch);
  });
  bench('queues: no queue holds the track', () => {
    updateTrackInQueues(empty, nextId(), patch);
  });
  bench('queues: the whole library in one queue', () => {
    updateTrackInQueues(inQueue, nextId(), patch);
  });
  bench('stored text of a 10,000-entry queue', () => {
    serializeQueues(inQueue.queues);
  });
});

describe("the view's duration filter after one patch, 10,000 tracks", () => {
  const remembered = createDurationFilter();
  let tree = library;
  remembered(tree, true, 30);
  bench('remembered per folder', () => {
    tree = patchTrackInTree(tree, nextId(), { ...patch, name: `Tagged ${next}` });
    remembered(tree, true, 30);
  });
  bench('filtered afresh', () => {
    tree = patchTrackInTree(tree, nextId(), { ...patch, name: `Tagged ${next}` });
    filterTreeByDuration(tree, true, 30);
  });
});
