import { describe, expect, it } from 'vitest';
import type { Track } from '../domain/track';
import {
  buildRuleList,
  dayOf,
  dayStart,
  duplicateName,
  problemOf,
  ruleListFromJson,
  ruleListsFromJson,
  withField,
  withOp,
  type ListRule,
  type RuleList,
} from './ruleLists';
import { carryLookup, type SmartListStats } from './smartLists';

const NOW = new Date(2026, 11, 18, 12, 0).getTime();
const DAY = 24 * 60 * 60 * 1000;

function track(path: string, extra: Record<string, unknown> = {}): Track {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return { id: path, name, artist: 'Unknown Artist', album: 'Unknown Album', duration: 0, size: 1, path, ...extra };
}

const library: Track[] = [
  track('/m/a.mp3', { name: 'Alpha', artist: 'Nina', album: 'Blue', duration: 200, year: '1999', genres: ['Rock'] }),
  track('/m/b.flac', {
    name: 'Beta',
    artist: 'Omer',
    albumArtist: 'Various',
    duration: 95,
    year: '2021-05-03',
    genres: ['Jazz', 'Rock'],
  }),
  track('/m/c.ogg', { name: 'שיר', artist: 'אמן', duration: 310 }),
  track('/m/sub/d.MP3', { name: 'Delta', artists: ['Nina', 'Omer'], artist: 'Nina Omer', album: 'Red', year: '2021' }),
];

const stats: SmartListStats = {
  '/m/a.mp3': { rating: 5, playCount: 7, lastPlayed: NOW - 2 * DAY },
  '/m/b.flac': { rating: 3, playCount: 1, lastPlayed: NOW - 40 * DAY },
  '/m/sub/d.MP3': { rating: 4, playCount: 3, lastPlayed: new Date(2026, 0, 10, 23, 30).getTime() },
};
(stats['/m/b.flac'] as Record<string, number>).skipCount = 4;

function list(rules: ListRule[], extra: Partial<RuleList> = {}): RuleList {
  return { id: 'l', name: 'L', match: 'all', rules, order: null, limit: null, ...extra };
}

const names = (tracks: readonly Track[]) => tracks.map((t) => t.name);

describe('a list by rules takes the tracks its rules hold for', () => {
  it.each<[string, ListRule, string[]]>([
    ['text contains, any case', { field: 'title', op: 'contains', value: 'ALP' }, ['Alpha']],
    ['text contains in Hebrew', { field: 'artist', op: 'contains', value: 'אמ' }, ['שיר']],
    ['does not contain', { field: 'artist', op: 'notContains', value: 'nina' }, ['Beta', 'שיר']],
    ['every artist of the file', { field: 'artist', op: 'is', value: 'omer' }, ['Beta', 'Delta']],
    ['is, whole value', { field: 'album', op: 'is', value: 'blue' }, ['Alpha']],
    ['is empty: the unknown album counts as none', { field: 'album', op: 'is', value: '' }, ['Beta', 'שיר']],
    ['is not', { field: 'artist', op: 'isNot', value: 'Nina' }, ['Beta', 'שיר']],
    ['one of several genres', { field: 'genre', op: 'is', value: 'rock' }, ['Alpha', 'Beta']],
    ['album artist', { field: 'albumArtist', op: 'contains', value: 'vari' }, ['Beta']],
    ['format, from the extension in any case', { field: 'format', op: 'is', value: 'mp3' }, ['Alpha', 'Delta']],
    ['path', { field: 'path', op: 'contains', value: '/sub/' }, ['Delta']],
    ['year is', { field: 'year', op: 'is', value: 2021 }, ['Beta', 'Delta']],
    ['no year is not 1999 either', { field: 'year', op: 'isNot', value: 1999 }, ['Beta', 'שיר', 'Delta']],
    ['length greater than, unknown lengths left out', { field: 'length', op: 'greater', value: 100 }, ['Alpha', 'שיר']],
    ['rating less than: unrated is 0', { field: 'rating', op: 'less', value: 4 }, ['Beta', 'שיר']],
    ['plays greater than', { field: 'plays', op: 'greater', value: 2 }, ['Alpha', 'Delta']],
    ['skips', { field: 'skips', op: 'greater', value: 0 }, ['Beta']],
    ['played in the last 30 days', { field: 'lastPlayed', op: 'inLast', value: 30 }, ['Alpha']],
    [
      'not in the last 30 days, never played included',
      { field: 'lastPlayed', op: 'notInLast', value: 30 },
      ['Beta', 'שיר', 'Delta'],
    ],
    ['played before a day', { field: 'lastPlayed', op: 'before', value: '2026-01-11' }, ['Delta']],
    [
      'played after a day: from the next midnight',
      { field: 'lastPlayed', op: 'after', value: '2026-01-10' },
      ['Alpha', 'Beta'],
    ],
  ])('%s', (_, rule, expected) => {
    expect(names(buildRuleList(list([rule]), library, stats, NOW))).toEqual(expected);
  });

  it('all or any of the rules', () => {
    const rules: ListRule[] = [
      { field: 'artist', op: 'is', value: 'Nina' },
      { field: 'year', op: 'is', value: 2021 },
    ];
    expect(names(buildRuleList(list(rules), library, stats, NOW))).toEqual(['Delta']);
    expect(names(buildRuleList(list(rules, { match: 'any' }), library, stats, NOW))).toEqual([
      'Alpha',
      'Beta',
      'Delta',
    ]);
    expect(names(buildRuleList(list([]), library, stats, NOW))).toEqual(names(library));
  });

  it('orders by a field with unknown values last in either direction, ties in library order, then cuts to the limit', () => {
    const byYear = (descending: boolean, limit: number | null = null) =>
      names(buildRuleList(list([], { order: { field: 'year', descending }, limit }), library, stats, NOW));
    expect(byYear(false)).toEqual(['Alpha', 'Beta', 'Delta', 'שיר']);
    expect(byYear(true)).toEqual(['Beta', 'Delta', 'Alpha', 'שיר']);
    expect(byYear(true, 2)).toEqual(['Beta', 'Delta']);
    const byTitle = buildRuleList(list([], { order: { field: 'title', descending: false } }), library, stats, NOW);
    expect(names(byTitle).slice(0, 3)).toEqual(['Alpha', 'Beta', 'Delta']);
    const byPlays = buildRuleList(list([], { order: { field: 'lastPlayed', descending: true } }), library, stats, NOW);
    expect(names(byPlays)).toEqual(['Alpha', 'Beta', 'Delta', 'שיר']);
  });
});

describe('built again after a play', () => {
  it('takes the same tracks as a list built from scratch on the new statistics', () => {
    const played = list([{ field: 'plays', op: 'greater', value: 6 }], { order: { field: 'plays', descending: true } });
    const before = buildRuleList(played, library, stats, NOW);
    expect(names(before)).toEqual(['Alpha']);
    // A snapshot made as the statistics store makes one carries the old one's
    // columns; a copy of it carries nothing.
    const changed = (map: SmartListStats, path: string, fields: Record<string, number>): SmartListStats => {
      const next = { ...map, [path]: { ...map[path], ...fields } };
      carryLookup(map, next, path);
      return next;
    };
    let after = stats;
    for (let plays = 1; plays <= 8; plays += 1) after = changed(after, '/m/c.ogg', { playCount: plays });
    after = changed(after, '/m/a.mp3', { rating: 2 });
    const fresh = JSON.parse(JSON.stringify(after)) as SmartListStats;
    expect(names(buildRuleList(played, library, after, NOW))).toEqual(['שיר', 'Alpha']);
    expect(buildRuleList(played, library, after, NOW)).toEqual(buildRuleList(played, library, fresh, NOW));
  });
});

describe('editing a list', () => {
  it('a new field keeps the operator and value of the same kind, and takes fresh ones otherwise', () => {
    const rule: ListRule = { field: 'title', op: 'isNot', value: 'x' };
    expect(withField(rule, 'album')).toEqual({ field: 'album', op: 'isNot', value: 'x' });
    expect(withField(rule, 'year')).toEqual({ field: 'year', op: 'is', value: 0 });
    const date: ListRule = { field: 'lastPlayed', op: 'inLast', value: 7 };
    expect(withOp(date, 'notInLast', '2026-12-18')).toEqual({ ...date, op: 'notInLast' });
    expect(withOp(date, 'before', '2026-12-18')).toEqual({ field: 'lastPlayed', op: 'before', value: '2026-12-18' });
  });

  it.each<[string, RuleList, string | null]>([
    ['a good list', list([{ field: 'year', op: 'greater', value: 2000 }]), null],
    ['no name', list([], { name: '  ' }), 'noName'],
    ['a limit of 0', list([], { limit: 0 }), 'badLimit'],
    ['a number rule without a number', list([{ field: 'plays', op: 'is', value: Number.NaN }]), 'badValue'],
    ['a day that does not exist', list([{ field: 'lastPlayed', op: 'before', value: '2026-02-30' }]), 'badValue'],
    ['an operator of another kind', list([{ field: 'title', op: 'greater', value: 'a' }]), 'badValue'],
  ])('%s', (_, l, problem) => {
    expect(problemOf(l)).toBe(problem);
  });

  it('a copy takes the first free number', () => {
    expect(duplicateName('Mix', ['Mix'])).toBe('Mix (2)');
    expect(duplicateName('Mix (2)', ['Mix', 'Mix (2)', 'Mix (3)'])).toBe('Mix (4)');
  });

  it('calendar days are local days', () => {
    expect(dayOf(dayStart('2026-03-01'))).toBe('2026-03-01');
    expect(dayStart('2026-13-01')).toBeNaN();
  });
});

describe('stored lists', () => {
  const good = { id: 'a', name: 'A', match: 'any', rules: [{ field: 'year', op: 'less', value: 1990 }], order: null };

  it('reads a stored list, and refuses a list with a rule that is not one rather than widen it', () => {
    expect(ruleListFromJson(good)).toEqual({ ...good, limit: null });
    expect(ruleListFromJson({ ...good, rules: [{ field: 'year', op: 'less', value: 'old' }] })).toBeNull();
    expect(ruleListFromJson({ ...good, rules: [{ field: 'mood', op: 'is', value: 'x' }] })).toBeNull();
    expect(ruleListFromJson({ ...good, match: 'most', limit: -3 })).toMatchObject({ match: 'all', limit: null });
  });

  it('keeps the readable lists with unique ids', () => {
    expect(ruleListsFromJson([good, { ...good, name: 'again' }, 5, null])).toEqual([{ ...good, limit: null }]);
    expect(ruleListsFromJson({})).toBeNull();
  });
});
