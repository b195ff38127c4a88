import { describe, expect, it } from 'vitest';
import { markFileRewritten, revisedAddress } from './fileRevisions';

describe('file revisions', () => {
  it('keeps the address of a file never rewritten, and gives each rewrite a new one', () => {
    const address = 'tunova://app/file/m/song.m4a';
    expect(revisedAddress(address, '/m/song.m4a')).toBe(address);
    markFileRewritten('/m/song.m4a');
    const first = revisedAddress(address, '/m/song.m4a');
    expect(first).toMatch(/^tunova:\/\/app\/file\/m\/song\.m4a\?rev=[0-9a-z]+-1$/);
    expect(revisedAddress(address, '/m/song.m4a')).toBe(first);
    markFileRewritten('/m/song.m4a');
    expect(revisedAddress(address, '/m/song.m4a')).toMatch(/-2$/);
    expect(revisedAddress('tunova://app/file/m/other.mp3', '/m/other.mp3')).toBe('tunova://app/file/m/other.mp3');
    markFileRewritten('/m/x.mp3');
    expect(revisedAddress('tunova://app/file/m/x.mp3?a=1', '/m/x.mp3')).toMatch(/\?a=1&rev=[0-9a-z]+-1$/);
  });
});
