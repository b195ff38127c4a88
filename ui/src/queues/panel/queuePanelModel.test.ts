import { describe, expect, it } from 'vitest';
import type { Track } from '../../domain/track';
import { buildSearchIndex } from '../../library/search';
import { createDefaultQueues, type Queue } from '../queueOps';
import {
  activeEntryIndex,
  filterEntries,
  otherQueues,
  pickerQueues,
  positionOfIndex,
  queueLabel,
  queueCellLabel,
  queueNameOrDefault,
  swapWithNeighbour,
} from './queuePanelModel';

const track = (id: string, name: string, artist = 'Unknown Artist', album = 'Unknown Album'): Track => ({
  id,
  name,
  artist,
  album,
  duration: 0,
  size: 0,
  path: id,
});

// The same track stands twice (at 1 and 3), as queues allow.
const tracks = [
  track('a', 'Morning Light', 'Noa'),
  track('b', 'Blue Hour', 'Avi', 'Evening Songs'),
  track('c', 'שיר אהבה', 'נועה'),
  track('b', 'Blue Hour', 'Avi', 'Evening Songs'),
  track('d', 'Last Dance'),
];
const index = buildSearchIndex(tracks);

describe('search filter', () => {
  it.each([
    { search: '', indices: [0, 1, 2, 3, 4] },
    { search: 'blue', indices: [1, 3] },
    // Name, artist and album all count, compared lowered on both sides.
    { search: 'EVENING', indices: [1, 3] },
    { search: 'noa', indices: [0] },
    { search: 'אהבה', indices: [2] },
    // Not trimmed: the blank is part of what is looked for.
    { search: 'light ', indices: [] },
    { search: ' ', indices: [0, 1, 2, 3, 4] },
    { search: 'nothing like it', indices: [] },
  ])('"$search" shows the entries at $indices of the whole queue', ({ search, indices }) => {
    const entries = filterEntries(index, search);
    expect(entries.map((e) => e.index)).toEqual(indices);
    for (const e of entries) expect(e.track).toBe(tracks[e.index]);
  });

  it.each([
    { at: 1, found: 0 },
    { at: 3, found: 1 },
    { at: 2, found: -1 },
    { at: 0, found: -1 },
    { at: 9, found: -1 },
  ])('among the entries matching "blue", queue index $at stands at position $found', ({ at, found }) => {
    expect(positionOfIndex(filterEntries(index, 'blue'), at)).toBe(found);
  });
});

describe('move up and down', () => {
  const ids = (list: readonly Track[] | null) => list?.map((t) => t.id).join('') ?? null;

  it.each([
    { at: 2, direction: 'up' as const, result: 'acbbd' },
    { at: 2, direction: 'down' as const, result: 'abbcd' },
    { at: 1, direction: 'up' as const, result: 'bacbd' },
    { at: 3, direction: 'down' as const, result: 'abcdb' },
    // No neighbour on that side, or no entry there: nothing to pass on.
    { at: 0, direction: 'up' as const, result: null },
    { at: 4, direction: 'down' as const, result: null },
    { at: 5, direction: 'up' as const, result: null },
    { at: -1, direction: 'down' as const, result: null },
  ])('$direction from $at gives $result', ({ at, direction, result }) => {
    expect(ids(swapWithNeighbour(tracks, at, direction))).toBe(result);
    expect(ids(tracks)).toBe('abcbd');
  });

  it('swaps with the neighbour of the whole queue while a search hides it', () => {
    // "Last Dance" is shown alone; its neighbour above (index 3) is hidden.
    const [shown] = filterEntries(index, 'dance');
    expect(shown.index).toBe(4);
    expect(ids(swapWithNeighbour(tracks, shown.index, 'up'))).toBe('abcdb');
  });
});

describe('queue names', () => {
  const queues = createDefaultQueues();
  const unnamed: Queue = { ...queues[6], name: '' };

  it.each([
    { queue: queues[2], lang: 'en', label: 'תור 3', name: 'תור 3' },
    { queue: { ...queues[2], name: 'Road trip' }, lang: 'he', label: 'Road trip', name: 'Road trip' },
    { queue: unnamed, lang: 'en', label: 'Queue 7', name: 'תור 7' },
    { queue: unnamed, lang: 'he', label: 'תור 7', name: 'תור 7' },
  ])('$queue.name in $lang: label "$label", tooltip "$name"', ({ queue, lang, label, name }) => {
    expect(queueLabel(queue, lang)).toBe(label);
    expect(queueNameOrDefault(queue)).toBe(name);
  });

  it('the picker lists the first five queues until all are asked for; choosers never offer the active one', () => {
    expect(pickerQueues(queues, false).map((q) => q.id)).toEqual([0, 1, 2, 3, 4]);
    expect(pickerQueues(queues, true)).toHaveLength(20);
    const others = otherQueues(queues, 7).map((q) => q.id);
    expect(others).toHaveLength(19);
    expect(others).not.toContain(7);
  });
});

describe('active entry', () => {
  const queue: Queue = { id: 0, name: 'q', tracks, currentIndex: 3 };

  it.each([
    // The entry at the current index is active only when it is the current track.
    { currentIndex: 3, current: 'b', active: 3 },
    // The same track at index 1 is not marked.
    { currentIndex: 1, current: 'b', active: 1 },
    { currentIndex: 3, current: 'a', active: -1 },
    { currentIndex: 3, current: null, active: -1 },
    { currentIndex: -1, current: 'b', active: -1 },
    { currentIndex: 8, current: 'b', active: -1 },
  ])('current index $currentIndex, current track $current: row $active', ({ currentIndex, current, active }) => {
    const currentTrack = current === null ? null : tracks.find((t) => t.id === current)!;
    expect(activeEntryIndex({ ...queue, currentIndex }, currentTrack)).toBe(active);
  });
});

describe('queueCellLabel', () => {
  const queue = (id: number, name: string) => ({ id, name, tracks: [], currentIndex: -1 });
  it.each([
    // A default name ends in the number the cell shows.
    [queue(2, ''), 'he', 0, 'תור 3'],
    [queue(2, 'תור 3'), 'en', 0, 'תור 3'],
    // A chosen name gets the number after it, so the shown figure is in the name.
    [queue(12, 'Road'), 'en', 0, 'Road · Queue 13'],
    [queue(0, 'ערב'), 'he', 0, 'ערב · תור 1'],
    // A name ending in another number is not taken for the queue's.
    [queue(4, 'Mix 2'), 'en', 0, 'Mix 2 · Queue 5'],
    // The picker's cells show the number of entries after the number.
    [queue(2, ''), 'en', 5, 'תור 3, 5 tracks'],
    [queue(12, 'Road'), 'he', 2, 'Road · תור 13, 2 שירים'],
  ] as const)('%o in %s with %i entries reads "%s"', (q, lang, count, label) => {
    expect(queueCellLabel(q, lang, count)).toBe(label);
  });
});
