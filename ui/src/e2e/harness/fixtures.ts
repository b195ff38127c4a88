// Fixtures made at test time with ffmpeg, in a folder of the run's temporary
// directory.
import { execFile, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  cpSync,
  existsSync,
  linkSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  renameSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { repoRoot, runDir, systemPython } from './env';

const execFileAsync = promisify(execFile);

export const TONE_HZ = 440;
export const TONE_SECONDS = 4;

/** A fresh folder under the run's temporary directory. */
export function tempDir(prefix: string): string {
  return mkdtempSync(path.join(runDir(), `${prefix}-`));
}

function ffmpeg(args: string[]): void {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-nostdin', '-y', ...args], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
}

/** One playable format of the tone: its file extension and the encoder arguments. */
export interface ToneFormat {
  name: string;
  ext: string;
  codec: string[];
}

export const TONE_FORMATS: ToneFormat[] = [
  { name: 'MP3', ext: 'mp3', codec: ['-c:a', 'libmp3lame', '-b:a', '160k'] },
  { name: 'FLAC', ext: 'flac', codec: ['-c:a', 'flac'] },
  { name: 'M4A (AAC)', ext: 'm4a', codec: ['-c:a', 'aac', '-b:a', '160k'] },
  { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] },
  { name: 'raw ADTS AAC', ext: 'aac', codec: ['-c:a', 'aac', '-b:a', '160k', '-f', 'adts'] },
  { name: 'Ogg Vorbis', ext: 'ogg', codec: ['-c:a', 'libvorbis', '-q:a', '5'] },
];

/** Writes a tone (stereo, 44.1 kHz, half of full scale) in one format. */
export function makeTone(dir: string, format: ToneFormat, seconds = TONE_SECONDS, hz = TONE_HZ): string {
  const file = path.join(dir, `tone ${hz}.${format.ext}`);
  ffmpeg([
    '-f',
    'lavfi',
    '-i',
    `aevalsrc=0.5*sin(2*PI*${hz}*t):sample_rate=44100:duration=${seconds}`,
    '-ac',
    '2',
    ...format.codec,
    file,
  ]);
  return file;
}

/**
 * A tone written to `file` with tags in the format's own kind of tag (ID3v2
 * for MP3, Vorbis comments for FLAC and Ogg, atoms for M4A), as ffmpeg writes
 * them from its metadata options.
 */
export function makeTaggedTone(
  file: string,
  format: ToneFormat,
  tags: Record<string, string>,
  seconds = TONE_SECONDS,
): string {
  ffmpeg([
    '-f',
    'lavfi',
    '-i',
    `aevalsrc=0.5*sin(2*PI*${TONE_HZ}*t):sample_rate=44100:duration=${seconds}`,
    '-ac',
    '2',
    ...format.codec,
    ...Object.entries(tags).flatMap(([key, value]) => ['-metadata', `${key}=${value}`]),
    file,
  ]);
  return file;
}

/** A small PNG picture (solid colour), made by ffmpeg. */
export function makePng(file: string): Buffer {
  ffmpeg(['-f', 'lavfi', '-i', 'color=c=0x3366cc:s=8x8:d=1', '-frames:v', '1', '-f', 'image2', '-c:v', 'png', file]);
  return readFileSync(file);
}

function syncsafe(n: number): Buffer {
  return Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);
}

/** One ID3v2.3 frame: id, 32-bit size, two flag bytes, body. */
function frame(id: string, body: Buffer): Buffer {
  const header = Buffer.alloc(10);
  header.write(id, 0, 'latin1');
  header.writeUInt32BE(body.length, 4);
  return Buffer.concat([header, body]);
}

/** Text frame body in UTF-16 with a byte-order mark (encoding byte 1). */
function utf16Text(text: string): Buffer {
  return Buffer.concat([Buffer.from([1, 0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
}

export interface Id3Fields {
  title: string;
  artist: string;
  album: string;
  lyrics: string;
  picture: { mime: string; data: Buffer };
}

/**
 * An ID3v2.3 tag with TIT2, TPE1, TALB, USLT and APIC frames, built byte by
 * byte so the test knows exactly what the file holds.
 */
export function id3v23Tag(fields: Id3Fields): Buffer {
  const frames = Buffer.concat([
    frame('TIT2', utf16Text(fields.title)),
    frame('TPE1', utf16Text(fields.artist)),
    frame('TALB', utf16Text(fields.album)),
    frame(
      'USLT',
      Buffer.concat([
        Buffer.from([1]), // encoding: UTF-16 with byte-order mark
        Buffer.from('eng', 'latin1'), // language
        Buffer.from([0xff, 0xfe, 0, 0]), // empty description, terminated
        Buffer.from([0xff, 0xfe]),
        Buffer.from(fields.lyrics, 'utf16le'),
      ]),
    ),
    frame(
      'APIC',
      Buffer.concat([
        Buffer.from([0]), // encoding: ISO-8859-1
        Buffer.from(`${fields.picture.mime}\0`, 'latin1'), // MIME type, terminated
        Buffer.from([3]), // picture type: front cover
        Buffer.from([0]), // empty description, terminated
        fields.picture.data,
      ]),
    ),
  ]);
  const padding = Buffer.alloc(64);
  const header = Buffer.concat([
    Buffer.from('ID3', 'latin1'),
    Buffer.from([3, 0, 0]),
    syncsafe(frames.length + padding.length),
  ]);
  return Buffer.concat([header, frames, padding]);
}

/** Copies `mp3` to `file` with the given ID3v2.3 tag in front of its audio. */
export function writeTaggedMp3(mp3: string, file: string, fields: Id3Fields): void {
  writeFileSync(file, Buffer.concat([id3v23Tag(fields), readFileSync(mp3)]));
}

/**
 * A tree of `folders` folders with `perFolder` hard links each to one small
 * audio file: a scan of it reads thousands of files (long enough for progress
 * events) while costing almost no disk.
 */
export function makeLinkedTree(root: string, source: string, folders: number, perFolder: number): number {
  let count = 0;
  for (let f = 0; f < folders; f++) {
    const dir = path.join(root, `folder ${String(f).padStart(3, '0')}`);
    mkdirSync(dir, { recursive: true });
    for (let i = 0; i < perFolder; i++) {
      linkSync(source, path.join(dir, `track ${String(i).padStart(4, '0')}${path.extname(source)}`));
      count++;
    }
  }
  return count;
}

/** A row of the synthetic library's manifest. */
export interface ManifestRow {
  relpath: string;
  kind: string;
  inScan: boolean;
  trueSeconds: number | null;
  size: number;
}

/**
 * Makes the project's small synthetic music library (tests/make_library.py:
 * nested folders, every format, skipped folders, links, misnamed and corrupt
 * files, non-audio files) as `dir`/library, with the manifest of what a scan
 * must list. The library is made once per version of the maker into the
 * run's cache folder (scripts/e2e keeps it between runs) and copied from
 * there, so each test gets its own.
 */
export async function makeSyntheticLibrary(dir: string): Promise<{ root: string; manifest: ManifestRow[] }> {
  const maker = path.join(repoRoot, 'tests', 'make_library.py');
  const version = createHash('sha256').update(readFileSync(maker)).digest('hex').slice(0, 16);
  const cache = path.join(process.env.E2E_CACHE ?? path.join(runDir(), 'cache'), `test-library-${version}`);
  if (!existsSync(path.join(cache, 'library.manifest.tsv'))) {
    // Made beside the cache entry and moved in whole, so an interrupted run
    // leaves nothing half made behind.
    mkdirSync(path.dirname(cache), { recursive: true });
    const making = mkdtempSync(`${cache}.making-`);
    // Asynchronous: making takes a while, and the test runner's timers must
    // keep running meanwhile.
    await execFileAsync(systemPython, [maker, path.join(making, 'library')], { maxBuffer: 16 * 1024 * 1024 });
    rmSync(cache, { recursive: true, force: true });
    renameSync(making, cache);
  }
  const root = path.join(dir, 'library');
  cpSync(path.join(cache, 'library'), root, { recursive: true, verbatimSymlinks: true });
  const lines = readFileSync(path.join(cache, 'library.manifest.tsv'), 'utf8')
    .split('\n')
    .filter((l) => l.length > 0);
  const header = lines[0].split('\t');
  const col = (name: string) => header.indexOf(name);
  const manifest = lines.slice(1).map((line) => {
    const cells = line.split('\t');
    const seconds = cells[col('true_s')];
    return {
      relpath: cells[col('relpath')],
      kind: cells[col('kind')],
      inScan: cells[col('in_scan')] === '1',
      trueSeconds: seconds ? Number(seconds) : null,
      size: Number(cells[col('size')]),
    };
  });
  return { root, manifest };
}
