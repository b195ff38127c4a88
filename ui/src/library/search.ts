// Quick search over the library's tracks. The lowered texts are prepared once
// per track list so that each keystroke only runs plain substring checks.
import type { Track } from '../domain/track';
import { searchableTagTexts } from '../domain/trackTags';

/** A prepared list: the tracks and, beside each, its lowered searchable texts. */
export interface SearchIndex {
  readonly tracks: readonly Track[];
  /**
   * name, artist, album and the sorting tags' texts (album artist, every
   * artist, genres, composer, year) lowered, joined by a character no typed
   * text contains.
   */
  readonly haystacks: readonly string[];
}

const SEPARATOR = '\u0000';

/**
 * Each track record's lowered text. Records are never changed in place, so
 * while tags arrive one track at a time only the changed records are lowered
 * again when the list is prepared anew.
 */
const haystackOf = new WeakMap<Track, string>();

export function buildSearchIndex(tracks: readonly Track[]): SearchIndex {
  const haystacks = new Array<string>(tracks.length);
  for (let i = 0; i < tracks.length; i++) {
    const track = tracks[i];
    let haystack = haystackOf.get(track);
    if (haystack === undefined) {
      haystack = [track.name ?? '', track.artist ?? '', track.album ?? '', ...searchableTagTexts(track)]
        .join(SEPARATOR)
        .toLowerCase();
      haystackOf.set(track, haystack);
    }
    haystacks[i] = haystack;
  }
  return { tracks, haystacks };
}

/**
 * Positions in the prepared list of the tracks whose name, artist, album or
 * one of the sorting tags contains the query, compared by lowering both sides, in the list's order.
 * The query is not trimmed; an empty query matches nothing.
 */
export function matchingPositions(index: SearchIndex, query: string): number[] {
  if (query === '') return [];
  const needle = query.toLowerCase();
  // A needle holding the separator could match across two fields.
  if (needle.includes(SEPARATOR)) return [];
  const out: number[] = [];
  const { haystacks } = index;
  for (let i = 0; i < haystacks.length; i++) {
    if (haystacks[i].includes(needle)) out.push(i);
  }
  return out;
}

/**
 * Tracks whose name, artist, album or sorting tags contain the query (see
 * `matchingPositions`). An empty query matches nothing (the view then shows
 * the tree instead).
 */
export function searchTracks(index: SearchIndex, query: string): Track[] {
  return matchingPositions(index, query).map((i) => index.tracks[i]);
}
