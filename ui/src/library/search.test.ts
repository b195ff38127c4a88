import { describe, expect, it } from 'vitest';
import { buildSearchIndex, searchTracks } from './search';
import type { Track } from '../domain/track';

function track(id: string, name: string, artist = 'Unknown Artist', album = 'Unknown Album'): Track {
  return { id, name, artist, album, duration: 60, size: 1, path: `/m/${id}` };
}

const tracks = [
  track('1', 'Morning Song', 'The Band', 'Lovely Days'),
  track('2', 'I love you', 'Singer'),
  track('3', 'Glove', 'LOVERS', 'x'),
  track('4', 'Other', 'Nobody', 'Nothing'),
  track('5', 'שיר אהבה', 'זמר', 'אלבום'),
];
const index = buildSearchIndex(tracks);
const find = (q: string) => searchTracks(index, q).map((t) => t.id);

describe('searchTracks', () => {
  it.each([
    { query: 'love', expected: ['1', '2', '3'], why: 'matches name, artist or album, any case' },
    { query: 'LOVE', expected: ['1', '2', '3'], why: 'the query is lowered too' },
    { query: ' love', expected: ['2'], why: 'a leading space takes part in the match' },
    { query: 'love ', expected: ['2'], why: 'a trailing space takes part as well' },
    { query: 'אהבה', expected: ['5'], why: 'Hebrew text matches' },
    { query: 'zzz', expected: [], why: 'no match gives nothing' },
    { query: '', expected: [], why: 'an empty query lists nothing' },
    { query: 'unknown album', expected: ['2'], why: 'the album placeholder is searchable text' },
  ])('$why ($query)', ({ query, expected }) => {
    expect(find(query)).toEqual(expected);
  });

  it('does not match across the boundary of two fields', () => {
    const idx = buildSearchIndex([track('a', 'ab', 'cd', 'ef')]);
    expect(searchTracks(idx, 'bc')).toEqual([]);
    expect(searchTracks(idx, 'cd').map((t) => t.id)).toEqual(['a']);
  });

  it('keeps the order of the list', () => {
    const reversed = buildSearchIndex(tracks.slice().reverse());
    expect(searchTracks(reversed, 'love').map((t) => t.id)).toEqual(['3', '2', '1']);
  });

  it.each([
    { query: 'various', why: 'album artist' },
    { query: 'ben', why: 'a second artist of the list' },
    { query: 'jazz', why: 'a second genre' },
    { query: 'bach', why: 'composer' },
    { query: '1987', why: 'year' },
  ])('finds a track by its $why', ({ query }) => {
    const tagged: Track = {
      ...track('t', 'Plain', 'Ada', 'Album'),
      albumArtist: 'Various Artists',
      artists: ['Ada', 'Ben'],
      genres: ['Rock', 'Jazz'],
      composer: 'J. S. Bach',
      year: '1987-02-01',
    };
    const idx = buildSearchIndex([track('u', 'Other'), tagged]);
    expect(searchTracks(idx, query).map((t) => t.id)).toEqual(['t']);
  });
});
