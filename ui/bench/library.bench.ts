// How long the library's derived lists take with a 20,000-track folder.
// Run: `cd ui && npx vitest bench --run bench/library.bench.ts`. The view's
// own timings inside the real program come from run-library-engine-bench.
import { bench, describe } from 'vitest';
import { filterTreeByDuration, getAllTracksFromNode } from '../src/library/model';
import { buildSearchIndex, searchTracks } from '../src/library/search';
import { buildTreeRows, folderCounts } from '../src/library/treeRows';
import { makeLibrary } from './libraryFixture';

const library = makeLibrary();
const filtered = filterTreeByDuration(library, true, 30);
const tracks = getAllTracksFromNode(filtered);
const counts = folderCounts(filtered);
const allOpen = new Map<string, boolean>();
for (const artist of filtered.subfolders) {
  allOpen.set(artist.path, true);
  for (const album of artist.subfolders) allOpen.set(album.path, true);
}
const index = buildSearchIndex(tracks);

describe('derived lists, 20,000 tracks', () => {
  bench('filter + flatten', () => {
    getAllTracksFromNode(filterTreeByDuration(library, true, 30));
  });
  bench('folder counts', () => {
    folderCounts(filtered);
  });
  bench('tree rows, root open', () => {
    buildTreeRows(filtered, new Map(), counts);
  });
  bench('tree rows, every folder open', () => {
    buildTreeRows(filtered, allOpen, counts);
  });
  bench('search index (once per search session)', () => {
    buildSearchIndex(tracks);
  });
  bench('search keystroke "love"', () => {
    searchTracks(index, 'love');
  });
  bench('search keystroke "song 1999"', () => {
    searchTracks(index, 'song 1999');
  });
});
