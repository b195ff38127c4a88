// The page's audio extensions are the desktop side's: a file the folder scan
// lists is one drop import keeps, and an Ogg file is decoded on both sides.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { AUDIO_EXTENSIONS, OGG_EXTENSIONS, isAudioExtension, isOggExtension } from './audioFiles';

/** The strings of the host's list `name` in src/commands/audio_files.h. */
function hostList(name: string): string[] {
  const header = readFileSync(path.resolve(__dirname, '../../../src/commands/audio_files.h'), 'utf8');
  const list = new RegExp(`${name}\\[\\]\\s*=\\s*\\{([^}]*)\\}`).exec(header);
  if (!list) throw new Error(`audio_files.h has no list ${name}`);
  return [...list[1].matchAll(/"([^"]*)"/g)].map((match) => match[1]);
}

describe('audio extensions', () => {
  it.each([
    ['kAudioExtensions', AUDIO_EXTENSIONS],
    ['kOggExtensions', OGG_EXTENSIONS],
  ])('are the host list %s', (name, pageList) => {
    const host = hostList(name);
    expect(host.length).toBeGreaterThan(0);
    expect([...pageList].sort()).toEqual([...host].sort());
  });

  it('are lower case, and the Ogg ones are among them', () => {
    for (const extension of AUDIO_EXTENSIONS) expect(extension).toBe(extension.toLowerCase());
    for (const extension of OGG_EXTENSIONS) expect(AUDIO_EXTENSIONS).toContain(extension);
  });

  it('match in any case and nothing else', () => {
    expect(['mp3', 'FLAC', 'Oga', 'm4a', 'opus', 'mp4', '', '.mp3'].map(isAudioExtension)).toEqual([
      true,
      true,
      true,
      true,
      false,
      false,
      false,
      false,
    ]);
    expect(['ogg', 'OGA', 'opus', 'mp3'].map(isOggExtension)).toEqual([true, true, false, false]);
  });
});
