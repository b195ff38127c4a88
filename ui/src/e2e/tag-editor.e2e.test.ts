// The tag editor on the real program: opened from the now-playing cover, it
// writes title, artist, album, lyrics and a chosen cover into the file (read
// back through the host's own metadata command), every copy of the track in
// the page (library tree, every queue, the current track) shows the new
// values at once, and a track that is playing while its file is rewritten
// keeps playing, also past the part the player had read before the write.
import { mkdirSync, readFileSync, renameSync } from 'node:fs';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow } from './harness/app';
import { systemPython } from './harness/env';
import { TONE_FORMATS, makePng, makeTaggedTone, makeTone, tempDir } from './harness/fixtures';
import { MonitorRecorder, medianTone } from './harness/sound';

interface Entry {
  id: string;
  name: string;
  artist: string;
  album: string;
  lyrics?: string | null;
  coverUrl?: string | null;
  metadataLoaded?: boolean;
}
type EditorWindow = PageWindow & {
  __tunovaPlayback: {
    controller: { getSnapshot(): { currentTrack: Entry | null; isPlaying: boolean } };
    queues: {
      getSnapshot(): { queues: { tracks: Entry[] }[]; activeQueueId: number };
      onPlayTrackAtIndex(index: number): void;
      loadLibraryIntoQueue(tracks: unknown[]): void;
      onDuplicateQueue(source: number, target: number): void;
    };
    engine: { element: HTMLMediaElement; seek(seconds: number): void };
  };
  __mediaErrors: string[];
};

const format = (ext: string) => TONE_FORMATS.find((f) => f.ext === ext)!;
const faststartM4a = {
  name: 'M4A (AAC, moov first)',
  ext: 'm4a',
  codec: ['-c:a', 'aac', '-b:a', '256k', '-movflags', '+faststart'],
};

/** Files of the library: one per container the editor writes natively. */
const FILES = [
  { file: 'a mp3 song.mp3', ext: 'mp3' },
  { file: 'b flac song.flac', ext: 'flac' },
  { file: 'c m4a song.m4a', ext: 'm4a' },
  { file: 'd ogg song.ogg', ext: 'ogg' },
  { file: 'e wav song.wav', ext: 'wav' },
];

let root: string;
let cover: Buffer;
let coverPath: string;
let app: DesktopApp | null = null;

/** Long encodings run beside the test runner's own work, not blocking it. */
async function ffmpeg(args: string[]): Promise<void> {
  await promisify(execFile)('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-nostdin', '-y', ...args]);
}

beforeAll(() => {
  const dir = tempDir('tag-editor');
  root = path.join(dir, 'Edit Lib');
  mkdirSync(root);
  FILES.forEach(({ file, ext }, i) =>
    makeTaggedTone(
      path.join(root, file),
      format(ext),
      { title: `Old ${i}`, artist: 'Old Artist', album: 'Old Album' },
      35,
    ),
  );
  coverPath = path.join(dir, 'cover.png');
  cover = makePng(coverPath);
});

afterAll(async () => {
  await app?.kill();
});

async function launchWithLibrary(name: string, folder: string, count: number): Promise<DesktopApp> {
  const desktop = await DesktopApp.launch({ profile: newProfile(name) });
  app = desktop;
  await waitFor('the page root', () => desktop.run(() => document.querySelector('[data-testid="app"]') !== null));
  await desktop.run((dir: string) => {
    (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => dir;
  }, folder);
  await desktop.run(() => {
    const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
      b.textContent?.includes('בחר תיקייה'),
    );
    (button as HTMLElement).click();
  });
  await waitFor(
    'the scanned tracks',
    async () => (await desktop.run(() => document.querySelectorAll('[data-testid="track-row"]').length)) === count,
  );
  return desktop;
}

const showView = (desktop: DesktopApp, label: string) =>
  desktop.run((text: string) => {
    const button = [...document.querySelectorAll('[data-testid="sidebar"] button')].find((b) =>
      b.textContent?.includes(text),
    );
    (button as HTMLElement).click();
  }, label);

/** Replaces a field's text as the user does: select it all and type over it. */
async function retype(desktop: DesktopApp, field: string, text: string): Promise<void> {
  await desktop.run((selector: string) => {
    const input = document.querySelector(selector) as HTMLInputElement;
    input.focus();
    input.select();
  }, `[data-testid="tag-editor-${field}"]`);
  await desktop.typeText(text);
}

/** Opens the editor from the now-playing cover, fills it, picks the cover and saves. */
async function editAndSave(
  desktop: DesktopApp,
  values: { title: string; artist: string; album: string; lyrics: string },
  picture?: string,
) {
  await showView(desktop, 'מתנגן עכשיו');
  await desktop.click('[data-testid="edit-tags"]');
  await waitFor('the tag editor', () => desktop.run(() => document.querySelector('[role="dialog"]') !== null));
  await retype(desktop, 'title', values.title);
  await retype(desktop, 'artist', values.artist);
  await retype(desktop, 'album', values.album);
  await retype(desktop, 'lyrics', values.lyrics);
  if (picture) {
    await desktop.setInputFiles('[data-testid="tag-editor-picture"]', [picture]);
    await waitFor('the chosen picture’s preview', () =>
      desktop.run(
        () =>
          (document.querySelector('[data-testid="tag-editor-preview"]') as HTMLImageElement | null)?.src.startsWith(
            'blob:',
          ) ?? false,
      ),
    );
  }
  await desktop.click('[data-testid="tag-editor-save"]');
  await waitFor(
    'the editor to close after saving',
    async () => {
      const state = await desktop.run(() => ({
        open: document.querySelector('[role="dialog"]') !== null,
        error: document.querySelector('[data-testid="tag-editor-error"]')?.textContent ?? null,
      }));
      if (state.error) throw new Error(`the save failed: ${state.error}`);
      return !state.open;
    },
    30000,
  );
}

describe('tag editor', () => {
  it('writes each container’s tags into the file and updates the tree, every queue and the current track at once', async () => {
    const desktop = await launchWithLibrary('tag-editor', root, FILES.length);
    // The background tag pass has read the files (so no answer of it lands
    // after a save of the same track). ffmpeg gives the WAV file no ID3
    // chunk, so its title stays the file's name until the editor writes one.
    await waitFor('the tags of the files', async () => {
      const text = await desktop.run(() => document.querySelector('[data-testid="library-view"]')?.textContent ?? '');
      return [0, 1, 2, 3].every((i) => text.includes(`Old ${i}`));
    });
    // Queue 0 holds the library, queue 1 the same tracks.
    const paths = FILES.map((f) => path.join(root, f.file));
    await desktop.run((all: string[]) => {
      const p = (window as unknown as EditorWindow).__tunovaPlayback;
      const track = (file: string) => ({
        id: file,
        name: file,
        artist: 'Unknown Artist',
        album: 'Unknown Album',
        duration: 35,
        size: 1,
        path: file,
        coverUrl: null,
        lyrics: null,
        metadataLoaded: false,
      });
      p.queues.loadLibraryIntoQueue(all.map(track));
      p.queues.onDuplicateQueue(0, 1);
    }, paths);

    for (const [i, { file, ext }] of FILES.entries()) {
      const filePath = paths[i];
      const values = {
        title: `  שיר ${ext} חדש  `,
        artist: `Artist ${ext}`,
        album: `אלבום ${i}`,
        lyrics: `line one ${ext}\nשורה שתיים`,
      };
      await desktop.run(
        (index: number) => (window as unknown as EditorWindow).__tunovaPlayback.queues.onPlayTrackAtIndex(index),
        i,
      );
      // Loading the queue made its first entry current before its tags were
      // read; the editor must open on the record that plays (a new record of
      // the current track discards the dialog's edits).
      await waitFor(`${file} to play with its tags read`, () =>
        desktop.run((id: string) => {
          const { currentTrack, isPlaying } = (
            window as unknown as EditorWindow
          ).__tunovaPlayback.controller.getSnapshot();
          return isPlaying && currentTrack?.id === id && currentTrack.metadataLoaded === true;
        }, filePath),
      );
      await editAndSave(desktop, values, coverPath);

      const title = values.title.trim();
      // Every copy in the page, right after the dialog closed.
      const copies = await desktop.run((id: string) => {
        const p = (window as unknown as EditorWindow).__tunovaPlayback;
        const queues = p.queues.getSnapshot().queues;
        return {
          current: p.controller.getSnapshot().currentTrack,
          queue0: queues[0].tracks.filter((t) => t.id === id),
          queue1: queues[1].tracks.filter((t) => t.id === id),
          nowPlayingTitle: document.querySelector('[data-testid="now-playing-view"] h2')?.textContent ?? null,
        };
      }, filePath);
      const expected = { name: title, artist: values.artist, album: values.album, lyrics: values.lyrics };
      expect(copies.current).toMatchObject(expected);
      expect(copies.queue0).toEqual([expect.objectContaining(expected)]);
      expect(copies.queue1).toEqual([expect.objectContaining(expected)]);
      expect(copies.nowPlayingTitle).toBe(title);
      await showView(desktop, 'ספריית תיקיות');
      const rows = await desktop.run(() =>
        [...document.querySelectorAll('[data-testid="track-row"]')].map((r) => r.textContent ?? ''),
      );
      expect(rows.filter((r) => r.includes(title))).toHaveLength(1);

      // The file itself, read back by the host's reader.
      const read = await desktop.invoke('parse_metadata_native', { filePath });
      expect(read.ok).toBe(true);
      expect(read.value).toMatchObject({ title, artist: values.artist, album: values.album, lyrics: values.lyrics });
      expect((read.value as { coverUrl: string }).coverUrl).toBe(`data:image/png;base64,${cover.toString('base64')}`);
    }
    expect(desktop.console.filter((line) => line.includes('Error saving tag edits'))).toEqual([]);
  }, 240_000);

  it('writes only what the user changed, and stays on its track (typing kept) when that track ends', async () => {
    const dir = path.join(tempDir('tag-editor-changed'), 'Untagged');
    mkdirSync(dir);
    // Untagged files, as ffmpeg writes them without metadata: the editor shows
    // their file names and "Unknown Artist" / "Unknown Album".
    const mp3 = path.join(dir, 'a untagged.mp3');
    const m4a = path.join(dir, 'b untagged.m4a');
    renameSync(makeTone(dir, format('mp3'), 35, 440), mp3);
    renameSync(makeTone(dir, format('m4a'), 35, 550), m4a);
    // The earlier test's player goes first: two would share the media controls' name.
    await app?.kill();
    const desktop = await launchWithLibrary('tag-editor-changed', dir, 2);
    await desktop.run(
      (all: string[]) => {
        const p = (window as unknown as EditorWindow).__tunovaPlayback;
        p.queues.loadLibraryIntoQueue(
          all.map((file) => ({ id: file, name: file, artist: '', album: '', duration: 35, size: 1, path: file })),
        );
        p.queues.onPlayTrackAtIndex(0);
      },
      [mp3, m4a],
    );
    const playing = (id: string) =>
      waitFor(`${path.basename(id)} to play`, () =>
        desktop.run((want: string) => {
          const { currentTrack, isPlaying } = (
            window as unknown as EditorWindow
          ).__tunovaPlayback.controller.getSnapshot();
          return isPlaying && currentTrack?.id === want && currentTrack.metadataLoaded === true;
        }, id),
      );
    await playing(mp3);

    // Open on the MP3 and type a title; the MP3 then ends and the M4A plays.
    await showView(desktop, 'מתנגן עכשיו');
    await desktop.click('[data-testid="edit-tags"]');
    await waitFor('the tag editor', () => desktop.run(() => document.querySelector('[role="dialog"]') !== null));
    await retype(desktop, 'title', 'Only A Title');
    await desktop.run(() => (window as unknown as EditorWindow).__tunovaPlayback.engine.seek(34.5));
    await playing(m4a);
    const fields = await desktop.run(() =>
      ['title', 'artist'].map(
        (f) => (document.querySelector(`[data-testid="tag-editor-${f}"]`) as HTMLInputElement | null)?.value ?? null,
      ),
    );
    expect(fields).toEqual(['Only A Title', 'Unknown Artist']);
    await desktop.click('[data-testid="tag-editor-save"]');
    await waitFor('the editor to close after saving', () =>
      desktop.run(() => document.querySelector('[role="dialog"]') === null),
    );

    // Then the M4A (no lyrics): only its title.
    await desktop.click('[data-testid="edit-tags"]');
    await waitFor('the tag editor', () => desktop.run(() => document.querySelector('[role="dialog"]') !== null));
    await retype(desktop, 'title', 'Only B Title');
    await desktop.click('[data-testid="tag-editor-save"]');
    await waitFor('the editor to close after saving', () =>
      desktop.run(() => document.querySelector('[role="dialog"]') === null),
    );

    // What the files hold, read by an independent reader (mutagen).
    const { stdout } = await promisify(execFile)(systemPython, [
      '-c',
      'import json, sys, mutagen\n' +
        'out = {}\n' +
        'for p in sys.argv[1:]:\n' +
        '    f = mutagen.File(p)\n' +
        '    out[p] = {k: str(v) for k, v in (f.tags or {}).items()}\n' +
        'print(json.dumps(out))',
      mp3,
      m4a,
    ]);
    const tags = JSON.parse(stdout) as Record<string, Record<string, string>>;
    const keysOf = (file: string) => Object.keys(tags[file]).filter((k) => !['TSSE', '©too'].includes(k));
    expect(keysOf(mp3)).toEqual(['TIT2']);
    expect(tags[mp3].TIT2).toBe('Only A Title');
    expect(keysOf(m4a)).toEqual(['©nam']);
    expect(tags[m4a]['©nam']).toContain('Only B Title');
  }, 120_000);

  // Large files (more than the player reads ahead) with a large new cover, so
  // the tags grow and the audio moves within the rewritten file; the seek
  // after the save reads a part of the file the player had not read before.
  it.each([
    // Its sample offsets are read once, before the write moves the audio.
    { ...faststartM4a, label: 'M4A with its index first', seconds: 480 },
    { ...format('flac'), label: 'FLAC', seconds: 150 },
    { ...format('mp3'), label: 'MP3', codec: ['-c:a', 'libmp3lame', '-b:a', '320k'], seconds: 150 },
  ])(
    'a $label file playing while it is saved keeps playing, also past the part read before',
    async (kind) => {
      const dir = path.join(tempDir('tag-editor-playing'), 'Playing');
      mkdirSync(dir);
      const file = path.join(dir, `long song.${kind.ext}`);
      // A tone with some noise, so the file is as large as real music of its kind.
      await ffmpeg([
        '-f',
        'lavfi',
        '-i',
        `aevalsrc=0.4*sin(2*PI*440*t)+0.05*(random(0)*2-1):sample_rate=44100:duration=${kind.seconds}`,
        '-ac',
        '2',
        ...kind.codec,
        file,
      ]);
      const bigCover = path.join(dir, '..', 'big cover.png');
      await ffmpeg([
        '-f',
        'lavfi',
        '-i',
        'nullsrc=s=400x400,geq=r=random(1)*255:g=random(1)*255:b=random(1)*255',
        '-frames:v',
        '1',
        bigCover,
      ]);
      expect(readFileSync(bigCover).length).toBeGreaterThan(200_000);

      await app?.kill();
      const desktop = await launchWithLibrary(`tag-editor-playing-${kind.ext}`, dir, 1);
      await desktop.run((id: string) => {
        const w = window as unknown as EditorWindow;
        w.__mediaErrors = [];
        const p = w.__tunovaPlayback;
        for (const el of [p.engine.element, ...document.querySelectorAll('audio')]) {
          el.addEventListener('error', () =>
            w.__mediaErrors.push(`${el.currentSrc}: ${el.error?.message ?? el.error?.code ?? '?'}`),
          );
        }
        p.queues.loadLibraryIntoQueue([
          {
            id,
            name: 'long song',
            artist: 'Unknown Artist',
            album: 'Unknown Album',
            duration: 0,
            size: 1,
            path: id,
            coverUrl: null,
            lyrics: null,
            metadataLoaded: true,
          },
        ]);
        p.queues.onPlayTrackAtIndex(0);
      }, file);
      const seekTo = kind.seconds - 30;
      const playing = () =>
        desktop.run(() => {
          const w = window as unknown as EditorWindow;
          const p = w.__tunovaPlayback;
          const el = p.engine.element;
          return {
            id: p.controller.getSnapshot().currentTrack?.id ?? null,
            isPlaying: p.controller.getSnapshot().isPlaying,
            time: el.currentTime,
            paused: el.paused,
            errors: w.__mediaErrors,
          };
        });
      await waitFor('playback to be under way', async () => (await playing()).time > 1.5, 30000);

      await editAndSave(desktop, { title: 'Saved While Playing', artist: 'A', album: 'B', lyrics: 'lyrics' }, bigCover);
      const afterSave = await playing();
      expect(afterSave).toMatchObject({ id: file, isPlaying: true, paused: false, errors: [] });
      const read = await desktop.invoke('parse_metadata_native', { filePath: file });
      expect((read.value as { title: string; coverUrl: string }).title).toBe('Saved While Playing');
      expect((read.value as { coverUrl: string }).coverUrl.length).toBeGreaterThan(200_000);

      // Far into the file: bytes the player had not read before the write.
      await desktop.run((to: number) => (window as unknown as EditorWindow).__tunovaPlayback.engine.seek(to), seekTo);
      const recorder = await MonitorRecorder.start();
      let later;
      let recording;
      try {
        later = await waitFor(
          'playback to go on after the seek',
          async () => {
            const now = await playing();
            if (now.errors.length > 0 || now.id !== file) throw new Error(`playback broke: ${JSON.stringify(now)}`);
            return now.time > seekTo + 3 ? now : null;
          },
          30000,
        );
      } finally {
        recording = await recorder.stop();
      }
      expect(later).toMatchObject({ id: file, isPlaying: true, paused: false, errors: [] });
      const heard = medianTone(recording);
      expect(Math.abs(heard.frequency - 440)).toBeLessThan(5);
    },
    240_000,
  );
});
