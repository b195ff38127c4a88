// The benches' large tagged library: folders of hard links to one 35 s MP3
// with a full ID3 tag and a 300 × 300 JPEG cover, so the files cost no disk
// space and every read finds the same, realistic tag.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { TONE_FORMATS, makeLinkedTree, makeTone, tempDir, writeTaggedMp3 } from '../src/e2e/harness/fixtures';

/** Makes `folders` × `perFolder` tagged tracks under a new "Big Library" folder; returns its path. */
export function makeTaggedLibrary(name: string, folders: number, perFolder: number): string {
  const dir = tempDir(name);
  const plain = makeTone(
    dir,
    TONE_FORMATS.find((f) => f.ext === 'mp3')!,
    35,
  );
  const cover = path.join(dir, 'cover.jpg');
  execFileSync('ffmpeg', [
    '-hide_banner',
    '-loglevel',
    'error',
    '-nostdin',
    '-y',
    '-f',
    'lavfi',
    '-i',
    'testsrc=s=300x300:d=1',
    '-frames:v',
    '1',
    cover,
  ]);
  const tagged = path.join(dir, 'tagged.mp3');
  writeTaggedMp3(plain, tagged, {
    title: 'A Tagged Title',
    artist: 'A Tagged Artist',
    album: 'A Tagged Album',
    lyrics: 'Line one\nLine two\nLine three',
    picture: { mime: 'image/jpeg', data: readFileSync(cover) },
  });
  const root = path.join(tempDir(`${name}-library`), 'Big Library');
  mkdirSync(root);
  makeLinkedTree(root, tagged, folders, perFolder);
  return root;
}
