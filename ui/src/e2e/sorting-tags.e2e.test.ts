// The tags a library is sorted by, on the real program: a folder of FLAC, MP3
// and M4A files with track numbers against their name order, genres, a year
// and an album artist. The rows show the place, year and genres once the
// host has read them, a search finds a track by its genre and album artist,
// the now-playing view lists the tags, and the folder-order setting lays the
// folder out by track number and keeps that choice across a restart.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow } from './harness/app';
import { TONE_FORMATS, makeTaggedTone, tempDir } from './harness/fixtures';
import { quitThroughTray } from './harness/tray';

const format = (ext: string) => TONE_FORMATS.find((f) => f.ext === ext)!;

// Name order a, b, c; track order c, b, a.
const FILES = [
  { file: 'a.flac', ext: 'flac', title: 'Alpha', track: '3/3', genre: 'Jazz' },
  { file: 'b.mp3', ext: 'mp3', title: 'Beta', track: '2/3', genre: 'Rock' },
  { file: 'c.m4a', ext: 'm4a', title: 'Gamma', track: '1/3', genre: 'Rock' },
];
const ALBUM_ARTIST = 'להקה ראשית';

let libraryRoot: string;
let app: DesktopApp | null = null;

beforeAll(() => {
  libraryRoot = path.join(tempDir('sorting-tags'), 'Album');
  mkdirSync(libraryRoot);
  for (const f of FILES) {
    makeTaggedTone(
      path.join(libraryRoot, f.file),
      format(f.ext),
      {
        title: f.title,
        artist: 'Ada',
        album: 'Fixture Album',
        album_artist: ALBUM_ARTIST,
        track: f.track,
        disc: '1/1',
        date: '2019-05-03',
        genre: f.genre,
        composer: 'Composer C',
      },
      35,
    );
  }
});

afterAll(async () => {
  await app?.kill();
});

/** Each row's title and its tag summary (null while it has none). */
function rows(desktop: DesktopApp): Promise<{ title: string; tags: string | null }[]> {
  return desktop.run(() =>
    [...document.querySelectorAll('[data-testid="track-row"]')].map((row) => ({
      title: row.querySelector('.text-sm')?.textContent ?? '',
      tags: row.querySelector('[data-testid="row-tags"]')?.textContent ?? null,
    })),
  );
}

async function chooseFolder(desktop: DesktopApp, dir: string): Promise<void> {
  await desktop.run((d: string) => {
    (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => d;
  }, dir);
  await desktop.run(() => {
    const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
      b.textContent?.includes('בחר תיקייה'),
    );
    (button as HTMLElement).click();
  });
}

const nav = (desktop: DesktopApp, n: number) =>
  desktop.run(
    (i: number) => (document.querySelectorAll('[data-testid="sidebar"] ul button')[i] as HTMLElement).click(),
    n,
  );

describe('sorting tags', () => {
  it('shows, searches and orders by the tags the host read, and keeps the order chosen', async () => {
    const profile = newProfile('sorting-tags');
    app = await DesktopApp.launch({ profile });
    const desktop = app;
    await waitFor('the page root', () => desktop.run(() => document.querySelector('[data-testid="app"]') !== null));
    await chooseFolder(desktop, libraryRoot);

    // Name order, each row with its place, year and genre once the tags are in.
    const named = [
      { title: 'Alpha', tags: '#3 · 2019 · Jazz' },
      { title: 'Beta', tags: '#2 · 2019 · Rock' },
      { title: 'Gamma', tags: '#1 · 2019 · Rock' },
    ];
    await waitFor(
      'the tags in the rows',
      async () => JSON.stringify(await rows(desktop)) === JSON.stringify(named),
      30_000,
      250,
    );

    // Search by a genre, then by the album artist.
    await desktop.click('[data-testid="library-view"] input[type="text"]');
    await desktop.typeText('jazz');
    await waitFor('the genre found', async () => (await rows(desktop)).map((r) => r.title).join() === 'Alpha');
    await desktop.run(() => {
      const input = document.querySelector('[data-testid="library-view"] input[type="text"]') as HTMLInputElement;
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(input, '');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await desktop.click('[data-testid="library-view"] input[type="text"]');
    await desktop.typeText('ראשית');
    await waitFor(
      'the album artist found',
      async () =>
        (await rows(desktop)).length === 3 &&
        (await desktop.run(() => document.querySelector('[data-testid="library-search-results"]') !== null)),
    );

    // Play a track: the now-playing view lists its tags, each isolated.
    await desktop.run(() => {
      const row = [...document.querySelectorAll('[data-testid="track-row"]')].find((r) =>
        r.textContent?.includes('Beta'),
      );
      (row as HTMLElement).click();
    });
    const details = await waitFor('the tag details', () =>
      desktop.run(() => {
        const list = document.querySelector('[data-testid="track-details"]');
        if (!list) return null;
        return [...list.querySelectorAll('dd')].map((dd) => ({
          text: dd.textContent,
          isolated: dd.querySelector('bdi') !== null,
        }));
      }),
    );
    expect(details).toEqual(
      [ALBUM_ARTIST, '2/3', '1/1', '2019-05-03', 'Rock', 'Composer C'].map((text) => ({ text, isolated: true })),
    );

    // Settings: order by disc and track number; the tree follows.
    await nav(desktop, 3);
    await waitFor('the folder-order card', () =>
      desktop.run(() => document.querySelector('[data-testid="folder-order-card"]') !== null),
    );
    await desktop.run(() => {
      const radio = document.querySelector('[data-testid="folder-order-card"] input[value="track"]') as HTMLElement;
      radio.scrollIntoView();
      radio.click();
    });
    await nav(desktop, 1);
    await desktop.run(() => {
      const input = document.querySelector('[data-testid="library-view"] input[type="text"]') as HTMLInputElement;
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(input, '');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await waitFor('track order', async () => (await rows(desktop)).map((r) => r.title).join() === 'Gamma,Beta,Alpha');
    expect(
      await desktop.run(() => (window as unknown as PageWindow).__tunovaRecords.getItem('tunova-folder-order')),
    ).toBe('track');

    // After a restart the choice holds, and the tags come back (from the host's cache) in track order.
    // Quit as the user does, so the page's storage is written.
    await quitThroughTray(desktop);
    app = await DesktopApp.launch({ profile });
    const again = app;
    await waitFor('the page root again', () => again.run(() => document.querySelector('[data-testid="app"]') !== null));
    await nav(again, 1);
    await waitFor(
      'the tags in track order after the restart',
      async () => JSON.stringify(await rows(again)) === JSON.stringify(named.slice().reverse()),
      30_000,
      250,
    );
  }, 180_000);
});
