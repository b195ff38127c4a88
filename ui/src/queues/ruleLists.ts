// Lists by rules: the user's own smart playlists. A list holds rules on a
// track's fields and statistics, whether all or any of them must hold, an
// order and an optional limit; it is computed from the library's tracks
// whenever they or the statistics change, like the four built-in lists.
//
// Building a list compiles its rules once (values lowered, dates turned into
// times) and then runs one small predicate per rule over each track, so a
// library of 100,000 tracks is filtered in a few milliseconds.
import { UNKNOWN_ALBUM, UNKNOWN_ARTIST, type Track } from '../domain/track';
import { isRecord } from '../kit/isRecord';
import { parentSnapshot, statOf, type SmartListStats } from './smartLists';

/** The fields a rule may test, in the order the editor offers them. */
export const RULE_FIELDS = [
  'title',
  'artist',
  'albumArtist',
  'album',
  'genre',
  'year',
  'rating',
  'plays',
  'skips',
  'lastPlayed',
  'length',
  'path',
  'format',
] as const;
export type RuleField = (typeof RULE_FIELDS)[number];

/** How a field's value is compared: as text, as a number, or as a point in time. */
export type FieldKind = 'text' | 'number' | 'date';

export const FIELD_KINDS: Readonly<Record<RuleField, FieldKind>> = {
  title: 'text',
  artist: 'text',
  albumArtist: 'text',
  album: 'text',
  genre: 'text',
  year: 'number',
  rating: 'number',
  plays: 'number',
  skips: 'number',
  lastPlayed: 'date',
  length: 'number',
  path: 'text',
  format: 'text',
};

export const OPERATORS = {
  text: ['contains', 'notContains', 'is', 'isNot'],
  number: ['is', 'isNot', 'greater', 'less'],
  date: ['inLast', 'notInLast', 'before', 'after'],
} as const satisfies Readonly<Record<FieldKind, readonly string[]>>;

export type RuleOp = (typeof OPERATORS)[FieldKind][number];

/**
 * One rule. The value is text for a text field, a number for a number field,
 * a count of days for "in the last" and "not in the last", and a calendar
 * day ("2026-12-18", the user's local day) for "before" and "after".
 */
export interface ListRule {
  readonly field: RuleField;
  readonly op: RuleOp;
  readonly value: string | number;
}

export interface ListOrder {
  readonly field: RuleField;
  readonly descending: boolean;
}

export interface RuleList {
  readonly id: string;
  readonly name: string;
  readonly match: 'all' | 'any';
  readonly rules: readonly ListRule[];
  /** Null keeps library order. */
  readonly order: ListOrder | null;
  /** Null: no limit. */
  readonly limit: number | null;
}

type TaggedTrack = Track;

const DAY_MS = 24 * 60 * 60 * 1000;

// ---- field values ------------------------------------------------------------------

function textsOf(track: TaggedTrack, field: RuleField): readonly string[] {
  switch (field) {
    case 'title':
      return [track.name];
    case 'artist':
      // Every artist the file names, or the one the track shows.
      if (track.artists && track.artists.length > 0) return track.artists;
      return track.artist === UNKNOWN_ARTIST ? [] : [track.artist];
    case 'album':
      return track.album === UNKNOWN_ALBUM ? [] : [track.album];
    case 'albumArtist':
      return track.albumArtist ? [track.albumArtist] : [];
    case 'genre':
      return track.genres ?? [];
    case 'path':
      return [track.path];
    case 'format':
      return [formatOf(track.path)];
    default:
      return [];
  }
}

/** A file's format as its extension names it, lowered: "flac" of "/m/a.FLAC"; "" without one. */
export function formatOf(path: string): string {
  const slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  const dot = path.lastIndexOf('.');
  return dot > slash + 1 ? path.slice(dot + 1).toLowerCase() : '';
}

/** The year of a release date as the file writes it ("2019", "2019-05-03"), or NaN. */
function yearOf(date: string | undefined): number {
  const match = date === undefined ? null : /^\s*(\d{4})/.exec(date);
  return match ? Number(match[1]) : Number.NaN;
}

/** A number field's value; NaN when the track does not know it (no year, an unknown length). */
function numberOf(track: TaggedTrack, field: RuleField, stats: SmartListStats): number {
  switch (field) {
    case 'year':
      return yearOf(track.year);
    case 'rating':
      return statOf(stats, track.path, 'rating');
    case 'plays':
      return statOf(stats, track.path, 'playCount');
    case 'skips':
      return statOf(stats, track.path, 'skipCount');
    case 'lastPlayed': {
      const at = statOf(stats, track.path, 'lastPlayed');
      return at > 0 ? at : Number.NaN;
    }
    case 'length':
      return track.duration > 0 ? track.duration : Number.NaN;
    default:
      return Number.NaN;
  }
}

// ---- compiling rules ---------------------------------------------------------------

/** Whether the track at a place of the list being built is taken. */
type Predicate = (index: number) => boolean;

const fold = (text: string) => text.normalize('NFC').toLocaleLowerCase();

/** Midnight at the start of a local calendar day "YYYY-MM-DD", or NaN for anything else. */
export function dayStart(day: string): number {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!match) return Number.NaN;
  const [year, month, date] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
  const at = new Date(year, month, date);
  return at.getFullYear() === year && at.getMonth() === month && at.getDate() === date ? at.getTime() : Number.NaN;
}

/**
 * A track's texts of a field, folded. Track records are never changed in
 * place, so the folding is done once per record and field, and a list built
 * again after a play or a rating only runs the comparisons.
 */
const foldedCache = new Map<RuleField, WeakMap<Track, readonly string[]>>();

function foldedTexts(track: TaggedTrack, field: RuleField): readonly string[] {
  let cache = foldedCache.get(field);
  if (!cache) {
    cache = new WeakMap();
    foldedCache.set(field, cache);
  }
  let texts = cache.get(track);
  if (texts === undefined) {
    texts = textsOf(track, field).map(fold);
    cache.set(track, texts);
  }
  return texts;
}

/**
 * The values of one field for every track of a list, in the list's order:
 * folded texts, or numbers (NaN where a track has none). They are made once
 * per track list (and, for statistics, per statistics snapshot), so building
 * a list again after a play or a rating runs over plain arrays.
 */
interface Columns {
  readonly texts: Map<RuleField, readonly (readonly string[])[]>;
  readonly numbers: WeakMap<SmartListStats, Map<RuleField, Float64Array>>;
}

const columnsOf = new WeakMap<readonly Track[], Columns>();
/** The key of the number columns that do not depend on the statistics (year, length). */
const NO_STATS: SmartListStats = {};
const STAT_FIELDS: ReadonlySet<RuleField> = new Set(['rating', 'plays', 'skips', 'lastPlayed']);

function columnsFor(tracks: readonly Track[]): Columns {
  let columns = columnsOf.get(tracks);
  if (!columns) {
    columns = { texts: new Map(), numbers: new WeakMap() };
    columnsOf.set(tracks, columns);
  }
  return columns;
}

function textColumn(tracks: readonly Track[], field: RuleField): readonly (readonly string[])[] {
  const { texts } = columnsFor(tracks);
  let column = texts.get(field);
  if (!column) {
    column = tracks.map((track) => foldedTexts(track, field));
    texts.set(field, column);
  }
  return column;
}

function numberColumn(tracks: readonly Track[], field: RuleField, stats: SmartListStats): Float64Array {
  const { numbers } = columnsFor(tracks);
  const key = STAT_FIELDS.has(field) ? stats : NO_STATS;
  let byField = numbers.get(key);
  if (!byField) {
    byField = new Map();
    numbers.set(key, byField);
  }
  let column = byField.get(field);
  if (!column) {
    column = carriedColumn(tracks, field, stats) ?? readColumn(tracks, field, stats);
    byField.set(field, column);
  }
  return column;
}

function readColumn(tracks: readonly Track[], field: RuleField, stats: SmartListStats): Float64Array {
  const column = new Float64Array(tracks.length);
  for (let i = 0; i < tracks.length; i += 1) column[i] = numberOf(tracks[i], field, stats);
  return column;
}

/**
 * The column of a snapshot made from another by changing one record, when
 * the other's column is at hand: a copy with that track's value read again.
 */
function carriedColumn(tracks: readonly Track[], field: RuleField, stats: SmartListStats): Float64Array | null {
  const parent = parentSnapshot(stats);
  const before = parent ? columnsFor(tracks).numbers.get(parent.before)?.get(field) : undefined;
  if (!parent || !before) return null;
  const column = before.slice();
  for (const i of placesOf(tracks).get(parent.path) ?? []) column[i] = numberOf(tracks[i], field, stats);
  return column;
}

/** Where each path stands in a track list (a path may stand more than once). */
const places = new WeakMap<readonly Track[], ReadonlyMap<string, readonly number[]>>();

function placesOf(tracks: readonly Track[]): ReadonlyMap<string, readonly number[]> {
  let map = places.get(tracks);
  if (!map) {
    const made = new Map<string, number[]>();
    tracks.forEach((track, i) => {
      const at = made.get(track.path);
      if (at) at.push(i);
      else made.set(track.path, [i]);
    });
    map = made;
    places.set(tracks, map);
  }
  return map;
}

function textPredicate(rule: ListRule, tracks: readonly Track[]): Predicate {
  const wanted = fold(String(rule.value));
  const column = textColumn(tracks, rule.field);
  const anyText = (test: (text: string) => boolean): Predicate => {
    return (i) => column[i].some(test);
  };
  switch (rule.op) {
    case 'contains':
      return anyText((text) => text.includes(wanted));
    case 'notContains': {
      const has = anyText((text) => text.includes(wanted));
      return (i) => !has(i);
    }
    case 'is':
      // "is" with an empty value finds the tracks without the field.
      return wanted === '' ? (i) => column[i].length === 0 : anyText((text) => text === wanted);
    case 'isNot': {
      const is = textPredicate({ ...rule, op: 'is' }, tracks);
      return (i) => !is(i);
    }
    default:
      return () => false;
  }
}

function numberPredicate(rule: ListRule, column: Float64Array): Predicate {
  const wanted = Number(rule.value);
  // A comparison with NaN (a track without the value) is false.
  switch (rule.op) {
    case 'is':
      return (i) => column[i] === wanted;
    case 'isNot':
      return (i) => !(column[i] === wanted);
    case 'greater':
      return (i) => column[i] > wanted;
    case 'less':
      return (i) => column[i] < wanted;
    default:
      return () => false;
  }
}

function datePredicate(rule: ListRule, column: Float64Array, now: number): Predicate {
  switch (rule.op) {
    case 'inLast': {
      const since = now - Number(rule.value) * DAY_MS;
      return (i) => column[i] >= since;
    }
    case 'notInLast': {
      // A track never played was not played in the last days either.
      const since = now - Number(rule.value) * DAY_MS;
      return (i) => !(column[i] >= since);
    }
    case 'before': {
      const start = dayStart(String(rule.value));
      return (i) => column[i] < start;
    }
    case 'after': {
      // After a day: from the next day's midnight on.
      const start = dayStart(String(rule.value));
      const next = Number.isNaN(start) ? Number.NaN : new Date(start).setDate(new Date(start).getDate() + 1);
      return (i) => column[i] >= next;
    }
    default:
      return () => false;
  }
}

function compileRule(rule: ListRule, tracks: readonly Track[], stats: SmartListStats, now: number): Predicate {
  switch (FIELD_KINDS[rule.field]) {
    case 'text':
      return textPredicate(rule, tracks);
    case 'number':
      return numberPredicate(rule, numberColumn(tracks, rule.field, stats));
    default:
      return datePredicate(rule, numberColumn(tracks, rule.field, stats), now);
  }
}

/**
 * One predicate for the whole list over `tracks` (by place in that list); a
 * list without rules takes every track.
 */
export function compileRuleList(
  list: Pick<RuleList, 'match' | 'rules'>,
  tracks: readonly Track[],
  stats: SmartListStats,
  now: number,
): Predicate {
  const predicates = list.rules.map((rule) => compileRule(rule, tracks, stats, now));
  if (predicates.length === 0) return () => true;
  if (predicates.length === 1) return predicates[0];
  if (list.match === 'any') return (i) => predicates.some((p) => p(i));
  return (i) => predicates.every((p) => p(i));
}

// ---- ordering ----------------------------------------------------------------------

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

type Keyed = { track: Track; index: number; text: string; number: number };

function orderKeys(tracks: readonly Track[], field: RuleField, stats: SmartListStats): Keyed[] {
  const kind = FIELD_KINDS[field];
  return tracks.map((track, index) => ({
    track,
    index,
    text: kind === 'text' ? (textsOf(track, field)[0] ?? '') : '',
    number: kind === 'text' ? 0 : numberOf(track, field, stats),
  }));
}

/**
 * The tracks in the order's sequence. Tracks without a value for the field
 * (no year, never played, no album artist) come last in either direction;
 * equal values keep library order.
 */
function ordered(tracks: readonly Track[], order: ListOrder, stats: SmartListStats): Track[] {
  const kind = FIELD_KINDS[order.field];
  const sign = order.descending ? -1 : 1;
  const keyed = orderKeys(tracks, order.field, stats);
  const missing = (k: Keyed) => (kind === 'text' ? k.text === '' : Number.isNaN(k.number));
  keyed.sort((a, b) => {
    const ma = missing(a);
    const mb = missing(b);
    if (ma || mb) return ma === mb ? a.index - b.index : ma ? 1 : -1;
    const c = kind === 'text' ? collator.compare(a.text, b.text) : a.number - b.number;
    return c !== 0 ? sign * c : a.index - b.index;
  });
  return keyed.map((k) => k.track);
}

/**
 * The list's tracks: the library's tracks (in library order) that the rules
 * take, in the list's order, cut to its limit.
 */
export function buildRuleList(list: RuleList, tracks: readonly Track[], stats: SmartListStats, now: number): Track[] {
  const keep = compileRuleList(list, tracks, stats, now);
  const kept = tracks.filter((_, i) => keep(i));
  const sorted = list.order ? ordered(kept, list.order, stats) : kept;
  return list.limit === null ? sorted : sorted.slice(0, list.limit);
}

// ---- editing -----------------------------------------------------------------------

/** The operators that fit a field, the first one being the editor's choice for a new rule. */
export function operatorsFor(field: RuleField): readonly RuleOp[] {
  return OPERATORS[FIELD_KINDS[field]];
}

/** A rule on `field` with the field's first operator and an empty value of its kind. */
export function newRule(field: RuleField): ListRule {
  const kind = FIELD_KINDS[field];
  return { field, op: operatorsFor(field)[0], value: kind === 'text' ? '' : kind === 'date' ? 30 : 0 };
}

/** The rule on another field: its operator kept when it fits the new field, its value when of the same kind. */
export function withField(rule: ListRule, field: RuleField): ListRule {
  if (FIELD_KINDS[field] === FIELD_KINDS[rule.field]) return { ...rule, field };
  return newRule(field);
}

/** The rule with another operator; a date rule switching between days and a calendar day takes a fresh value. */
export function withOp(rule: ListRule, op: RuleOp, today: string): ListRule {
  if (FIELD_KINDS[rule.field] !== 'date') return { ...rule, op };
  const wantsDay = op === 'before' || op === 'after';
  const hasDay = typeof rule.value === 'string';
  if (wantsDay === hasDay) return { ...rule, op };
  return { ...rule, op, value: wantsDay ? today : 30 };
}

/** A local calendar day as "YYYY-MM-DD". */
export function dayOf(time: number): string {
  const at = new Date(time);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

/** Why a list cannot be kept as it stands, or null when it can. */
export type RuleListProblem = 'noName' | 'badValue' | 'badLimit';

export function problemOf(list: RuleList): RuleListProblem | null {
  if (list.name.trim() === '') return 'noName';
  if (list.limit !== null && !(Number.isInteger(list.limit) && list.limit > 0)) return 'badLimit';
  return list.rules.every(isValidRule) ? null : 'badValue';
}

function isValidRule(rule: ListRule): boolean {
  const kind = FIELD_KINDS[rule.field];
  if (!(OPERATORS[kind] as readonly string[]).includes(rule.op)) return false;
  if (kind === 'text') return typeof rule.value === 'string';
  if (kind === 'number') return typeof rule.value === 'number' && Number.isFinite(rule.value);
  if (rule.op === 'before' || rule.op === 'after') {
    return typeof rule.value === 'string' && !Number.isNaN(dayStart(rule.value));
  }
  return typeof rule.value === 'number' && Number.isFinite(rule.value) && rule.value >= 0;
}

/** A copy of `list` under a new id, named "{name} (2)", "(3)"… as the first free name. */
export function duplicateName(name: string, taken: readonly string[]): string {
  const base = name.replace(/ \(\d+\)$/, '');
  for (let n = 2; ; n += 1) {
    const candidate = `${base} (${n})`;
    if (!taken.includes(candidate)) return candidate;
  }
}

// ---- reading stored lists ----------------------------------------------------------

function ruleFromJson(value: unknown): ListRule | null {
  if (!isRecord(value)) return null;
  const { field, op, value: wanted } = value;
  if (typeof field !== 'string' || !(RULE_FIELDS as readonly string[]).includes(field)) return null;
  if (typeof op !== 'string' || (typeof wanted !== 'string' && typeof wanted !== 'number')) return null;
  const rule = { field: field as RuleField, op: op as RuleOp, value: wanted };
  return isValidRule(rule) ? rule : null;
}

function orderFromJson(value: unknown): ListOrder | null {
  if (!isRecord(value)) return null;
  const { field, descending } = value;
  if (typeof field !== 'string' || !(RULE_FIELDS as readonly string[]).includes(field)) return null;
  return { field: field as RuleField, descending: descending === true };
}

/**
 * One stored list, or null when it cannot be used (no id, no name, a rule
 * that is not one). A list is kept whole or not at all, so it never matches
 * more than its maker meant.
 */
export function ruleListFromJson(value: unknown): RuleList | null {
  if (!isRecord(value)) return null;
  const { id, name, match, rules, order, limit } = value;
  if (typeof id !== 'string' || id === '' || typeof name !== 'string' || name.trim() === '') return null;
  if (!Array.isArray(rules)) return null;
  const read = rules.map(ruleFromJson);
  if (read.some((rule) => rule === null)) return null;
  const cap = typeof limit === 'number' && Number.isInteger(limit) && limit > 0 ? limit : null;
  return {
    id,
    name,
    match: match === 'any' ? 'any' : 'all',
    rules: read as ListRule[],
    order: orderFromJson(order),
    limit: cap,
  };
}

/** The readable lists of a stored array (ids kept unique), or null when the value is not an array. */
export function ruleListsFromJson(value: unknown): RuleList[] | null {
  if (!Array.isArray(value)) return null;
  const seen = new Set<string>();
  const out: RuleList[] = [];
  for (const item of value) {
    const list = ruleListFromJson(item);
    if (list && !seen.has(list.id)) {
      seen.add(list.id);
      out.push(list);
    }
  }
  return out;
}
