// The tags people sort and group a library by (album artist, track and disc
// with their totals, year, genres, composer, every artist). They are optional
// on every track: the host's tag reader fills them, queues and backups keep
// them, and a record without them reads as before.

export interface TrackTags {
  albumArtist?: string;
  /** Every artist the file names, in order (the lead `artist` stays the first tag's text). */
  artists?: string[];
  trackNumber?: number;
  trackTotal?: number;
  discNumber?: number;
  discTotal?: number;
  /** The release date as the file writes it: a year, or a fuller date ("2019-05-03"). */
  year?: string;
  genres?: string[];
  composer?: string;
}

/** The keys, in the order they are stored after a track's other keys. */
export const TRACK_TAG_KEYS = [
  'albumArtist',
  'artists',
  'trackNumber',
  'trackTotal',
  'discNumber',
  'discTotal',
  'year',
  'genres',
  'composer',
] as const satisfies readonly (keyof TrackTags)[];

type TrackTagKey = (typeof TRACK_TAG_KEYS)[number];

const TEXT_KEYS = new Set<TrackTagKey>(['albumArtist', 'year', 'composer']);
const LIST_KEYS = new Set<TrackTagKey>(['artists', 'genres']);

const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

const count = (value: unknown): number | undefined =>
  typeof value === 'number' && Number.isInteger(value) && value > 0 ? value : undefined;

const list = (value: unknown): string[] | undefined => {
  if (!Array.isArray(value)) return undefined;
  const items = value.filter((item): item is string => typeof item === 'string' && item !== '');
  return items.length > 0 ? items : undefined;
};

function readValue(key: TrackTagKey, value: unknown): string | number | string[] | undefined {
  if (TEXT_KEYS.has(key)) return text(value);
  if (LIST_KEYS.has(key)) return list(value);
  return count(value);
}

/**
 * The tags a record holds (a host answer, a stored queue entry, a backup
 * entry), each checked: texts that are not empty, whole numbers above 0,
 * lists of texts. Anything else is left out.
 */
export function readTrackTags(value: unknown): TrackTags {
  const out: Record<string, unknown> = {};
  if (typeof value !== 'object' || value === null) return out;
  const record = value as Record<string, unknown>;
  for (const key of TRACK_TAG_KEYS) {
    const read = readValue(key, record[key]);
    if (read !== undefined) out[key] = read;
  }
  return out as TrackTags;
}

/**
 * The change a fresh reading brings: every key, with its value or without
 * one, so a tag removed from the file leaves the track too.
 */
export function trackTagsPatch(tags: TrackTags): TrackTags {
  const patch: Record<string, unknown> = {};
  for (const key of TRACK_TAG_KEYS) patch[key] = tags[key];
  return patch as TrackTags;
}

/** The tags a track holds, in the stored order, for a stored entry. */
export function storedTrackTags(track: TrackTags): TrackTags {
  return readTrackTags(track);
}

/** "3" or "3/12"; empty without a number. */
export function positionText(number: number | undefined, total: number | undefined): string {
  if (number === undefined) return '';
  return total === undefined ? String(number) : `${number}/${total}`;
}

/** The year of a date ("2019-05-03" gives "2019"); the text itself when it does not begin with one. */
export function yearOf(date: string | undefined): string {
  if (!date) return '';
  const match = /^\d{4}/.exec(date.trim());
  return match ? match[0] : date.trim();
}

/**
 * Order within a folder by disc, then track number. A track without a disc
 * counts as the first disc; tracks without a number follow the numbered ones
 * of their disc. Ties keep the order they had (the sort is stable), so a
 * folder without numbers stays in name order.
 */
export function compareByDiscAndTrack(a: TrackTags, b: TrackTags): number {
  const disc = (a.discNumber ?? 1) - (b.discNumber ?? 1);
  if (disc !== 0) return disc;
  return (a.trackNumber ?? Number.POSITIVE_INFINITY) - (b.trackNumber ?? Number.POSITIVE_INFINITY) || 0;
}

/** The list sorted by disc and track number (a new list; the same one when already in that order). */
export function byDiscAndTrack<T extends TrackTags>(tracks: readonly T[]): readonly T[] {
  for (let i = 1; i < tracks.length; i += 1) {
    if (compareByDiscAndTrack(tracks[i - 1], tracks[i]) > 0) return tracks.slice().sort(compareByDiscAndTrack);
  }
  return tracks;
}

/** The texts of the tags a search looks in. */
export function searchableTagTexts(track: TrackTags): string[] {
  const out: string[] = [];
  if (track.albumArtist) out.push(track.albumArtist);
  if (track.artists) out.push(...track.artists);
  if (track.genres) out.push(...track.genres);
  if (track.composer) out.push(track.composer);
  if (track.year) out.push(track.year);
  return out;
}

/** What a detail line names: each kind has its label in the views' string table. */
export type TagDetailKind =
  'albumArtist' | 'artists' | 'trackPosition' | 'discPosition' | 'year' | 'genre' | 'composer';

/**
 * The track's sorting tags as lines of text, in the order a view lists them.
 * The artist list only when it names more than the lead artist.
 */
export function tagDetails(track: TrackTags): { kind: TagDetailKind; text: string }[] {
  const out: { kind: TagDetailKind; text: string }[] = [];
  const add = (kind: TagDetailKind, text: string | undefined) => {
    if (text) out.push({ kind, text });
  };
  add('albumArtist', track.albumArtist);
  if (track.artists && track.artists.length > 1) add('artists', track.artists.join(', '));
  add('trackPosition', positionText(track.trackNumber, track.trackTotal));
  add('discPosition', positionText(track.discNumber, track.discTotal));
  add('year', track.year);
  add('genre', track.genres?.join(', '));
  add('composer', track.composer);
  return out;
}

/**
 * The short texts a track row shows after the artist: the place on the album
 * ("#3", or "#2-3" on a second disc and beyond), the year, the genres.
 */
export function rowTagSummary(track: TrackTags): string[] {
  const out: string[] = [];
  if (track.trackNumber !== undefined)
    out.push(
      track.discNumber && track.discNumber > 1 ? `#${track.discNumber}-${track.trackNumber}` : `#${track.trackNumber}`,
    );
  const year = yearOf(track.year);
  if (year) out.push(year);
  if (track.genres?.length) out.push(track.genres.join(', '));
  return out;
}
