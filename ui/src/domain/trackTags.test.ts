import { describe, expect, it } from 'vitest';
import {
  byDiscAndTrack,
  readTrackTags,
  rowTagSummary,
  tagDetails,
  trackTagsPatch,
  TRACK_TAG_KEYS,
  yearOf,
  type TrackTags,
} from './trackTags';

describe('readTrackTags', () => {
  it.each<[string, unknown, TrackTags]>([
    ['nothing from what is not a record', 'x', {}],
    ['nothing from a record without tags', { id: 'a', name: 'n' }, {}],
    [
      'every kind checked and kept',
      {
        albumArtist: 'להקה',
        artists: ['Ada', 'בן'],
        trackNumber: 3,
        trackTotal: 12,
        discNumber: 1,
        discTotal: 2,
        year: '2019-05-03',
        genres: ['Rock'],
        composer: 'C',
      },
      {
        albumArtist: 'להקה',
        artists: ['Ada', 'בן'],
        trackNumber: 3,
        trackTotal: 12,
        discNumber: 1,
        discTotal: 2,
        year: '2019-05-03',
        genres: ['Rock'],
        composer: 'C',
      },
    ],
    [
      'wrong kinds, empty texts and numbers that are no place are left out',
      { albumArtist: '', artists: 'Ada', trackNumber: 0, trackTotal: 2.5, discNumber: '1', year: 2019, genres: [] },
      {},
    ],
    ['empty and non-text items of a list are dropped', { genres: ['', 'Jazz', 7] }, { genres: ['Jazz'] }],
  ])('%s', (_why, value, expected) => {
    expect(readTrackTags(value)).toEqual(expected);
  });

  it('a fresh reading names every key, so a tag gone from the file leaves the track', () => {
    const patch = trackTagsPatch({ year: '2001' });
    expect(Object.keys(patch)).toEqual([...TRACK_TAG_KEYS]);
    expect({ ...{ genres: ['Old'], year: '1990' }, ...patch }).toMatchObject({ genres: undefined, year: '2001' });
  });
});

describe('byDiscAndTrack', () => {
  const t = (id: string, trackNumber?: number, discNumber?: number) => ({ id, trackNumber, discNumber });
  it.each([
    ['by track number', [t('c', 3), t('a', 1), t('b', 2)], ['a', 'b', 'c']],
    ['by disc first, a missing disc counting as the first', [t('x', 1, 2), t('y', 2), t('z', 1, 1)], ['z', 'y', 'x']],
    [
      'numbered tracks before unnumbered ones, which keep their order',
      [t('n1'), t('b', 2), t('n2'), t('a', 1)],
      ['a', 'b', 'n1', 'n2'],
    ],
    ['no numbers at all: the order as given', [t('b'), t('a'), t('c')], ['b', 'a', 'c']],
  ])('%s', (_why, tracks, ids) => {
    expect(byDiscAndTrack(tracks).map((x) => x.id)).toEqual(ids);
  });

  it('gives the same list when it is in order already', () => {
    const list = [t('a', 1), t('b', 2)];
    expect(byDiscAndTrack(list)).toBe(list);
  });
});

describe('what views show', () => {
  const full: TrackTags = {
    albumArtist: 'Various',
    artists: ['Ada', 'Ben'],
    trackNumber: 3,
    trackTotal: 12,
    discNumber: 2,
    discTotal: 2,
    year: '2019-05-03',
    genres: ['Rock', 'Jazz'],
    composer: 'C',
  };
  it('lists every tag the track has, the artist list only with more than one', () => {
    expect(tagDetails(full)).toEqual([
      { kind: 'albumArtist', text: 'Various' },
      { kind: 'artists', text: 'Ada, Ben' },
      { kind: 'trackPosition', text: '3/12' },
      { kind: 'discPosition', text: '2/2' },
      { kind: 'year', text: '2019-05-03' },
      { kind: 'genre', text: 'Rock, Jazz' },
      { kind: 'composer', text: 'C' },
    ]);
    expect(tagDetails({ artists: ['Ada'], trackNumber: 4 })).toEqual([{ kind: 'trackPosition', text: '4' }]);
    expect(tagDetails({})).toEqual([]);
  });

  it('a row names the place (with the disc past the first), the year and the genres', () => {
    expect(rowTagSummary(full)).toEqual(['#2-3', '2019', 'Rock, Jazz']);
    expect(rowTagSummary({ trackNumber: 5, discNumber: 1 })).toEqual(['#5']);
    expect(rowTagSummary({})).toEqual([]);
  });

  it.each([
    ['2019-05-03', '2019'],
    [' 1998 ', '1998'],
    ['circa 1900', 'circa 1900'],
    [undefined, ''],
  ])('the year of %s is "%s"', (date, year) => {
    expect(yearOf(date)).toBe(year);
  });
});
