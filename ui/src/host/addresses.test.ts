import { describe, expect, it } from 'vitest';
import { coverAddress, isOggPath, localAddress, mediaAddress } from './addresses';

describe('localAddress', () => {
  it.each([
    ['/home/u/Music/a.mp3', 'tunova://app/file/home/u/Music/a.mp3'],
    ['/m/a b/x#1%.mp3', 'tunova://app/file/m/a%20b/x%231%25.mp3'],
    ['/m/שיר.flac', 'tunova://app/file/m/%D7%A9%D7%99%D7%A8.flac'],
    ['/m/a?b&c=d.mp3', 'tunova://app/file/m/a%3Fb%26c%3Dd.mp3'],
    ['/m/back\\slash.mp3', 'tunova://app/file/m/back%5Cslash.mp3'],
    ['C:\\Music\\a b.mp3', 'tunova://app/file/C%3A/Music/a%20b.mp3'],
    ['D:/x.wav', 'tunova://app/file/D%3A/x.wav'],
  ])('%s -> %s', (path, url) => {
    expect(localAddress(path)).toBe(url);
  });

  it('keeps the folder structure when parsed back by URL rules', () => {
    const url = new URL(localAddress('/m/a/b c/d.mp3'));
    expect(url.pathname.split('/').map(decodeURIComponent)).toEqual(['', 'file', 'm', 'a', 'b c', 'd.mp3']);
  });
});

describe('mediaAddress', () => {
  it.each([
    ['/m/a.ogg', false, 'tunova://app/decoded/m/a.ogg'],
    ['/m/a.OGG', false, 'tunova://app/decoded/m/a.OGG'],
    ['/m/a.opus', false, 'tunova://app/file/m/a.opus'],
    ['/m/a.oga', false, 'tunova://app/decoded/m/a.oga'],
    ['/m/a.ogg', true, 'tunova://app/file/m/a.ogg'],
    ['/m/a.mp3', false, 'tunova://app/file/m/a.mp3'],
    ['/m/ogg', false, 'tunova://app/file/m/ogg'],
    ['/m/.ogg', false, 'tunova://app/file/m/.ogg'],
    ['/m.ogg/a.flac', false, 'tunova://app/file/m.ogg/a.flac'],
  ] as const)('%s (engine plays Ogg: %s)', (path, native, url) => {
    expect(mediaAddress(path, native)).toBe(url);
  });

  it('recognises Ogg by the last extension only', () => {
    expect(isOggPath('C:\\m\\song.ogg')).toBe(true);
    expect(isOggPath('/m/song.ogg.mp3')).toBe(false);
  });
});

describe('coverAddress', () => {
  it('addresses the file under /cover/ with its version, so a changed file gets a new address', () => {
    expect(coverAddress('/m/a b/x#1.mp3', '1234-5678')).toBe('tunova://app/cover/m/a%20b/x%231.mp3?v=1234-5678');
    expect(coverAddress('/m/a.mp3', '1-2')).not.toBe(coverAddress('/m/a.mp3', '1-3'));
    const url = new URL(coverAddress('C:\\Music\\שיר.flac', 'a&b'));
    expect(url.pathname.split('/').map(decodeURIComponent)).toEqual(['', 'cover', 'C:', 'Music', 'שיר.flac']);
    expect(url.searchParams.get('v')).toBe('a&b');
  });
});
