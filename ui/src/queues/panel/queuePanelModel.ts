// What the queue panel shows and asks for, as plain functions: the search
// filter that keeps each entry's index in the whole queue, the move up/down
// swap, the labels of queues, the active entry, the queues the picker and the
// choosers offer, and the panel's own state. No React here.
import type { Track } from '../../domain/track';
import { ct, qpt, type Lang } from '../../kit/strings';
import { matchingPositions, type SearchIndex } from '../../library/search';
import { defaultQueueName, entryAt, type Queue } from '../queueOps';

/** One row of the list: the entry and its index in the whole queue. */
export interface QueueEntry {
  readonly track: Track;
  readonly index: number;
}

/** Every entry of the queue with its index (the list without a search). */
export function allEntries(tracks: readonly Track[]): QueueEntry[] {
  return tracks.map((track, index) => ({ track, index }));
}

/**
 * The entries whose name, artist or album contains the search text (both
 * lowered), in queue order; an empty search passes every entry. Each keeps
 * its index in the whole queue, which numbering, playing, moving and removing
 * use. `index` is the prepared search index of the same track list.
 */
export function filterEntries(index: SearchIndex, search: string): QueueEntry[] {
  if (search === '') return allEntries(index.tracks);
  return matchingPositions(index, search).map((i) => ({ track: index.tracks[i], index: i }));
}

export type MoveDirection = 'up' | 'down';

/**
 * The whole list with the entry at `index` swapped with its neighbour in the
 * whole queue (also when a search hides that neighbour), or null when there
 * is no neighbour on that side. The input is not changed.
 */
export function swapWithNeighbour(tracks: readonly Track[], index: number, direction: MoveDirection): Track[] | null {
  const other = direction === 'up' ? index - 1 : index + 1;
  if (!Number.isInteger(index) || index < 0 || other < 0 || index >= tracks.length || other >= tracks.length)
    return null;
  const copy = tracks.slice();
  copy[index] = tracks[other];
  copy[other] = tracks[index];
  return copy;
}

/** The header's label of a queue: its name, or "Queue n" when the name is empty. */
export function queueLabel(queue: Queue, lang: Lang): string {
  return queue.name !== '' ? queue.name : qpt(lang, 'queueLabel', { id: queue.id + 1 });
}

/** A queue's tooltip in the picker and the choosers, and the rename editor's start: its name or default name. */
export function queueNameOrDefault(queue: Queue): string {
  return queue.name !== '' ? queue.name : defaultQueueName(queue.id);
}

/**
 * The accessible name of a queue's cell in the picker and the choosers. A
 * cell shows the queue's number (and, in the picker, its number of entries);
 * the name holds the same figures in the same order, so what a screen reader
 * says and what speech input is told to press ("press 3") match the picture:
 * the queue's name, "queue N" after a name that does not end in its number,
 * then the number of entries when the cell shows it.
 */
export function queueCellLabel(queue: Queue, lang: Lang, count = 0): string {
  const name = queueNameOrDefault(queue);
  const number = String(queue.id + 1);
  const numbered = name.split(/\s+/).pop() === number ? name : `${name} · ${qpt(lang, 'queueLabel', { id: number })}`;
  return count > 0 ? `${numbered}, ${ct(lang, 'tracksFigure', count)}` : numbered;
}

/**
 * Index of the active row: the queue's current entry when it is the current
 * track (same id); -1 otherwise. Only that one entry is marked, also when the
 * same track stands in the queue more than once.
 */
export function activeEntryIndex(queue: Queue, currentTrack: Track | null): number {
  const entry = entryAt(queue, queue.currentIndex);
  return entry && currentTrack && entry.id === currentTrack.id ? queue.currentIndex : -1;
}

/** How many queues the picker lists until the user asks for all of them. */
export const PICKER_SHORT_COUNT = 5;

/** The queues the picker lists: the first five, or all twenty. */
export function pickerQueues(queues: readonly Queue[], showAll: boolean): readonly Queue[] {
  return showAll ? queues : queues.slice(0, PICKER_SHORT_COUNT);
}

/** The queues the duplicate and move choosers offer: every queue but the active one. */
export function otherQueues(queues: readonly Queue[], activeId: number): Queue[] {
  return queues.filter((queue) => queue.id !== activeId);
}

/** The panel's own state; `renameText` is null while the rename editor is shut. */
export interface QueuePanelUiState {
  readonly pickerOpen: boolean;
  readonly showAllQueues: boolean;
  readonly search: string;
  readonly renameText: string | null;
  readonly duplicateOpen: boolean;
  /** Index of the entry whose move chooser is open; at most one at a time. */
  readonly moveChooserIndex: number | null;
}

export const INITIAL_PANEL_UI: QueuePanelUiState = {
  pickerOpen: false,
  showAllQueues: false,
  search: '',
  renameText: null,
  duplicateOpen: false,
  moveChooserIndex: null,
};

/** Position in the shown list of the entry with this index in the whole queue, or -1 when it is not shown. */
export function positionOfIndex(entries: readonly QueueEntry[], index: number): number {
  // The shown entries keep queue order, so their indices ascend.
  let lo = 0;
  let hi = entries.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const at = entries[mid].index;
    if (at === index) return mid;
    if (at < index) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

/** How many entries are marked unavailable (their file was not found when they were imported). */
export function unavailableCount(tracks: readonly Track[]): number {
  let count = 0;
  for (const track of tracks) if (track.unavailable === true) count += 1;
  return count;
}

/** The entries without those marked unavailable. */
export function withoutUnavailable(tracks: readonly Track[]): Track[] {
  return tracks.filter((track) => track.unavailable !== true);
}
