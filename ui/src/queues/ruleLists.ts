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
import type { SmartListStats } from './smartLists';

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

/** What rule lists read of the library's tracks beyond the record every track has. */
type TaggedTrack = Track & {
  readonly albumArtist?: string;
  readonly genre?: string | readonly string[];
  readonly genres?: readonly string[];
  readonly year?: number;
};

const DAY_MS = 24 * 60 * 60 * 1000;

// ---- field values ------------------------------------------------------------------

function textsOf(track: TaggedTrack, field: RuleField): readonly string[] {
  switch (field) {
    case 'title':
      return [track.name];
    case 'artist':
      return track.artist === UNKNOWN_ARTIST ? [] : [track.artist];
    case 'album':
      return track.album === UNKNOWN_ALBUM ? [] : [track.album];
    case 'albumArtist':
      return typeof track.albumArtist === 'string' && track.albumArtist !== '' ? [track.albumArtist] : [];
    case 'genre': {
      const genre = track.genres ?? track.genre;
      if (typeof genre === 'string') return genre === '' ? [] : [genre];
      return Array.isArray(genre) ? genre : [];
    }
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

function statOf(stats: SmartListStats, path: string, key: 'rating' | 'playCount' | 'lastPlayed' | 'skipCount'): number {
  if (!Object.prototype.hasOwnProperty.call(stats, path)) return 0;
  const value = (stats[path] as Record<string, unknown> | undefined)?.[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** A number field's value; NaN when the track does not know it (no year, an unknown length). */
function numberOf(track: TaggedTrack, field: RuleField, stats: SmartListStats): number {
  switch (field) {
    case 'year':
      return typeof track.year === 'number' && track.year > 0 ? track.year : Number.NaN;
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

type Predicate = (track: TaggedTrack, stats: SmartListStats) => boolean;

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

function textPredicate(rule: ListRule): Predicate {
  const wanted = fold(String(rule.value));
  const { field } = rule;
  const anyText = (test: (text: string) => boolean): Predicate => {
    return (track) => foldedTexts(track, field).some(test);
  };
  switch (rule.op) {
    case 'contains':
      return anyText((text) => text.includes(wanted));
    case 'notContains': {
      const has = anyText((text) => text.includes(wanted));
      return (track, stats) => !has(track, stats);
    }
    case 'is':
      // "is" with an empty value finds the tracks without the field.
      return wanted === '' ? (track) => foldedTexts(track, field).length === 0 : anyText((text) => text === wanted);
    case 'isNot': {
      const is = textPredicate({ ...rule, op: 'is' });
      return (track, stats) => !is(track, stats);
    }
    default:
      return () => false;
  }
}

function numberPredicate(rule: ListRule): Predicate {
  const wanted = Number(rule.value);
  const { field } = rule;
  const test = (compare: (value: number) => boolean): Predicate => {
    return (track, stats) => {
      const value = numberOf(track, field, stats);
      return !Number.isNaN(value) && compare(value);
    };
  };
  switch (rule.op) {
    case 'is':
      return test((value) => value === wanted);
    case 'isNot': {
      const is = test((value) => value === wanted);
      return (track, stats) => !is(track, stats);
    }
    case 'greater':
      return test((value) => value > wanted);
    case 'less':
      return test((value) => value < wanted);
    default:
      return () => false;
  }
}

function datePredicate(rule: ListRule, now: number): Predicate {
  const { field } = rule;
  const at = (track: TaggedTrack, stats: SmartListStats) => numberOf(track, field, stats);
  switch (rule.op) {
    case 'inLast': {
      const since = now - Number(rule.value) * DAY_MS;
      return (track, stats) => at(track, stats) >= since;
    }
    case 'notInLast': {
      // A track never played was not played in the last days either.
      const since = now - Number(rule.value) * DAY_MS;
      return (track, stats) => !(at(track, stats) >= since);
    }
    case 'before': {
      const start = dayStart(String(rule.value));
      return (track, stats) => at(track, stats) < start;
    }
    case 'after': {
      // After a day: from the next day's midnight on.
      const start = dayStart(String(rule.value));
      const next = Number.isNaN(start) ? Number.NaN : new Date(start).setDate(new Date(start).getDate() + 1);
      return (track, stats) => at(track, stats) >= next;
    }
    default:
      return () => false;
  }
}

function compileRule(rule: ListRule, now: number): Predicate {
  switch (FIELD_KINDS[rule.field]) {
    case 'text':
      return textPredicate(rule);
    case 'number':
      return numberPredicate(rule);
    default:
      return datePredicate(rule, now);
  }
}

/** One predicate for the whole list; a list without rules takes every track. */
export function compileRuleList(list: Pick<RuleList, 'match' | 'rules'>, now: number): Predicate {
  const predicates = list.rules.map((rule) => compileRule(rule, now));
  if (predicates.length === 0) return () => true;
  if (list.match === 'any') return (track, stats) => predicates.some((p) => p(track, stats));
  return (track, stats) => predicates.every((p) => p(track, stats));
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
  const keep = compileRuleList(list, now);
  const kept = tracks.filter((track) => keep(track, stats));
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
