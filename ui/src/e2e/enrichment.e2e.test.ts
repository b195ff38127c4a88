// Tag enrichment on the real program: after a folder is chosen, the
// background pass fills the titles and artists of the tree and of the queue
// from the files' own tags (ID3 in MP3, Vorbis comments in FLAC and Ogg, atoms
// in M4A, all read by the host), and a track played before the pass reaches
// it gets its tags before it starts.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow } from './harness/app';
import { quitThroughTray } from './harness/tray';
import { TONE_FORMATS, makeTaggedTone, tempDir } from './harness/fixtures';

interface Fixture {
  file: string;
  /** The scan's title: the file name by the name rule. */
  fileTitle: string;
  title: string;
  artist: string;
}

const format = (ext: string) => TONE_FORMATS.find((f) => f.ext === ext)!;

const FIXTURES: (Fixture & { ext: string })[] = [
  { ext: 'mp3', file: '1 mp3 song.mp3', fileTitle: '1 mp3 song', title: 'Tagged MP3 Title', artist: 'MP3 Artist' },
  { ext: 'flac', file: '2 flac song.flac', fileTitle: '2 flac song', title: 'שיר בפלאק', artist: 'אמן FLAC' },
  { ext: 'ogg', file: '3 ogg song.ogg', fileTitle: '3 ogg song', title: 'Tagged Ogg Title', artist: 'Ogg Artist' },
  { ext: 'm4a', file: '4 m4a song.m4a', fileTitle: '4 m4a song', title: 'Tagged M4A Title', artist: 'M4A Artist' },
  {
    ext: 'mp3',
    file: '5 played first.mp3',
    fileTitle: '5 played first',
    title: 'Played Before The Pass',
    artist: 'Early Artist',
  },
];

type PlaybackHandle = {
  controller: {
    subscribe(l: () => void): () => void;
    getSnapshot(): { currentTrack: { name: string; artist: string } | null };
  };
  queues: {
    activeQueue: { tracks: { id: string; name: string; artist: string; metadataLoaded?: boolean }[] };
    loadLibraryIntoQueue(tracks: unknown[]): void;
    updateTrackInQueues(id: string, patch: { name: string }): void;
  };
};
type EnrichWindow = PageWindow & { __tunovaPlayback: PlaybackHandle; __seenCurrent: string[] };

let libraryRoot: string;
let app: DesktopApp | null = null;

beforeAll(() => {
  libraryRoot = path.join(tempDir('enrichment'), 'Tagged Lib');
  mkdirSync(libraryRoot);
  for (const f of FIXTURES) {
    makeTaggedTone(
      path.join(libraryRoot, f.file),
      format(f.ext),
      { title: f.title, artist: f.artist, album: 'Fixture Album' },
      35,
    );
  }
});

afterAll(async () => {
  await app?.kill();
});

function trackRows(desktop: DesktopApp): Promise<{ title: string; artist: string | null }[]> {
  return desktop.run(() =>
    [...document.querySelectorAll('[data-testid="track-row"]')].map((row) => {
      // The name, and under it the line with the artist (only when known) before the path.
      const title = row.querySelector('.text-sm');
      const spans = title?.nextElementSibling?.querySelectorAll('span') ?? [];
      return { title: title?.textContent ?? '', artist: spans.length > 1 ? spans[0].textContent : null };
    }),
  );
}

describe('tag enrichment', () => {
  it('reads a played track first, then fills the tree and the queue in the background', async () => {
    app = await DesktopApp.launch({ profile: newProfile('enrichment') });
    const desktop = app;
    await waitFor('the page root', () => desktop.run(() => document.querySelector('[data-testid="app"]') !== null));
    await desktop.run((dir: string) => {
      (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => dir;
    }, libraryRoot);
    await desktop.run(() => {
      const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
        b.textContent?.includes('בחר תיקייה'),
      );
      (button as HTMLElement).click();
    });
    await waitFor('the scanned tracks', async () => (await trackRows(desktop)).length === FIXTURES.length);
    expect((await trackRows(desktop)).map((r) => r.title)).toEqual(FIXTURES.map((f) => f.fileTitle));

    // Within the pass's 2 s start delay: play the last track and add the whole folder to the queue.
    const titleWhenClicked = await desktop.run((fileTitle: string) => {
      const w = window as unknown as EnrichWindow;
      w.__seenCurrent = [];
      w.__tunovaPlayback.controller.subscribe(() => {
        const current = w.__tunovaPlayback.controller.getSnapshot().currentTrack;
        if (current) w.__seenCurrent.push(`${current.name} / ${current.artist}`);
      });
      const row = [...document.querySelectorAll('[data-testid="track-row"]')].find((r) =>
        r.textContent?.includes(fileTitle),
      ) as HTMLElement;
      const shown = row.querySelector('.truncate')?.textContent ?? '';
      row.click();
      const folderButtons = document.querySelector('[data-testid="folder-row"]')!.querySelectorAll('button');
      (folderButtons[1] as HTMLElement).click();
      return shown;
    }, FIXTURES[4].fileTitle);
    expect(titleWhenClicked).toBe(FIXTURES[4].fileTitle);

    const played = FIXTURES[4];
    const seen = await waitFor('the played track', () =>
      desktop.run(() => {
        const w = window as unknown as EnrichWindow;
        return w.__seenCurrent.length > 0 ? w.__seenCurrent : null;
      }),
    );
    // The first current track already carried its tags.
    expect(seen[0]).toBe(`${played.title} / ${played.artist}`);

    // Playing switched to the now-playing view; back to the library (the second entry of the sidebar).
    await desktop.run(() => (document.querySelectorAll('[data-testid="sidebar"] ul button')[1] as HTMLElement).click());
    // The pass: every row of the tree, and every queue entry, with the file's tags.
    const expected = FIXTURES.map((f) => ({ title: f.title, artist: f.artist }));
    await waitFor(
      'the tree enriched',
      async () => JSON.stringify(await trackRows(desktop)) === JSON.stringify(expected),
      30_000,
      250,
    );
    const queue = await waitFor('the queue enriched', () =>
      desktop.run(() => {
        const tracks = (window as unknown as EnrichWindow).__tunovaPlayback.queues.activeQueue.tracks;
        return tracks.every((t) => t.metadataLoaded === true) ? tracks.map((t) => `${t.name} / ${t.artist}`) : null;
      }),
    );
    // The played track, then the folder added after it.
    expect(queue).toEqual([played, ...FIXTURES].map((f) => `${f.title} / ${f.artist}`));
  });

  it('keeps a tag change waiting to be stored when the player quits from the tray', async () => {
    const profile = newProfile('enrichment-quit');
    const first = await DesktopApp.launch({ profile });
    await waitFor('the page root', () => first.run(() => document.querySelector('[data-testid="app"]') !== null));
    const stored = await first.run(() => {
      const playback = (window as unknown as EnrichWindow).__tunovaPlayback;
      const track = {
        id: '/m/a.mp3',
        name: 'a',
        artist: 'Unknown Artist',
        album: 'Unknown Album',
        duration: 0,
        size: 0,
        path: '/m/a.mp3',
      };
      playback.queues.loadLibraryIntoQueue([track]);
      // Tags read for it are stored a moment later, not at once.
      playback.queues.updateTrackInQueues('/m/a.mp3', { name: 'Read From Tags' });
      return JSON.parse((window as unknown as PageWindow).__tunovaRecords.getItem('tunova-queue-entries-0')!)[0]
        .name as string;
    });
    expect(stored).toBe('a');
    expect(await quitThroughTray(first)).toEqual({ code: 0, signal: null });

    const second = await DesktopApp.launch({ profile });
    try {
      await waitFor('the page root', () => second.run(() => document.querySelector('[data-testid="app"]') !== null));
      const names = await second.run(() =>
        (window as unknown as EnrichWindow).__tunovaPlayback.queues.activeQueue.tracks.map((t) => t.name),
      );
      expect(names).toEqual(['Read From Tags']);
    } finally {
      await second.kill();
    }
  });
});
