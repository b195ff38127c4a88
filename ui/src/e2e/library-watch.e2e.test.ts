// The library folder watched on the real program: a file copied in, a queued
// file deleted, a rated file renamed and a file retagged by another program
// each reach the tree on their own while a folder stays open, without a
// rescan: the open folder stays open, the queue entry of the deleted file is
// marked unavailable, and the renamed file keeps its rating.
import { copyFileSync, mkdirSync, renameSync, unlinkSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { makePng, makeTone, tempDir, TONE_FORMATS, writeTaggedMp3, type Id3Fields } from './harness/fixtures';

interface SessionHandle {
  stats: { getSnapshot(): Record<string, { rating?: number }>; setRating(path: string, rating: number): void };
  queues: {
    activeQueue: { tracks: { id: string; unavailable?: boolean }[] };
    getSnapshot(): { activeQueueId: number; queues: { id: number; tracks: unknown[] }[] };
    putBack(state: unknown): void;
  };
}
type WatchWindow = PageWindow & { __tunovaPlayback: SessionHandle };

let root: string;
let tone: string;
let picture: Buffer;
let profile: Profile;
const running: DesktopApp[] = [];

const tags = (title: string): Id3Fields => ({
  title,
  artist: 'Watch Artist',
  album: 'Watch Album',
  lyrics: '',
  picture: { mime: 'image/png', data: picture },
});

beforeAll(() => {
  const mp3 = TONE_FORMATS.find((f) => f.ext === 'mp3')!;
  const work = tempDir('watch-tones');
  tone = makeTone(work, mp3, 30);
  picture = makePng(path.join(work, 'cover.png'));
  root = path.join(tempDir('watch'), 'Watch Lib');
  mkdirSync(path.join(root, 'Album'), { recursive: true });
  // Copies, not links: each file is a file of its own, as in a real library.
  copyFileSync(tone, path.join(root, 'Root song.mp3'));
  writeTaggedMp3(tone, path.join(root, 'Album', 'one.mp3'), tags('First Title'));
  writeTaggedMp3(tone, path.join(root, 'Album', 'two.mp3'), tags('Second Title'));
  copyFileSync(tone, path.join(root, 'Album', 'three.mp3'));
  profile = newProfile('library-watch');
});

afterAll(async () => {
  await Promise.all(running.splice(0).map((app) => app.kill()));
});

/** The names of the tree's track rows on screen. */
function shownTracks(app: DesktopApp): Promise<string[]> {
  return app.run(() =>
    [...document.querySelectorAll('[data-testid="track-row"] .text-sm')].map((e) => e.textContent ?? ''),
  );
}

function albumExpanded(app: DesktopApp): Promise<string | null> {
  return app.run(
    () =>
      [...document.querySelectorAll('[data-testid="folder-row"]')]
        .find((r) => r.textContent?.includes('Album'))
        ?.getAttribute('aria-expanded') ?? null,
  );
}

function typeSearch(app: DesktopApp, text: string): Promise<void> {
  return app.run((value: string) => {
    const input = document.querySelector('[data-testid="library-view"] input') as HTMLInputElement;
    // React listens for input events and reads the value through the native setter.
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

/** Waits until the tree shows what `check` wants; the changes arrive on their own, within a few seconds. */
async function treeShows(app: DesktopApp, what: string, check: (names: string[]) => boolean): Promise<string[]> {
  return waitFor(
    what,
    async () => {
      const names = await shownTracks(app);
      return check(names) ? names : null;
    },
    5000,
  );
}

describe('watched library folder', () => {
  it('takes in copies, deletions, renames and retags while a folder stays open', async () => {
    const app = await DesktopApp.launch({ profile });
    running.push(app);
    await app.waitForHost();
    await app.reloadWithLibrary(root);
    await waitFor('the tree', () => app.run(() => document.querySelectorAll('[data-testid="folder-row"]').length >= 2));
    await app.run(() => {
      const row = [...document.querySelectorAll('[data-testid="folder-row"]')].find((r) =>
        r.textContent?.includes('Album'),
      ) as HTMLElement;
      row.click();
    });
    // The tag pass has read the album's titles.
    await treeShows(app, 'the album read', (n) => n.includes('First Title') && n.includes('Second Title'));
    expect(await albumExpanded(app)).toBe('true');

    const two = path.join(root, 'Album', 'two.mp3');
    const three = path.join(root, 'Album', 'three.mp3');
    await app.run(
      (ratedPath: string, queuedPath: string) => {
        const session = (window as unknown as WatchWindow).__tunovaPlayback;
        session.stats.setRating(ratedPath, 4);
        // Queued without starting it (an add to an empty queue would play it and leave the library view).
        const entry = { id: queuedPath, path: queuedPath, name: 'three', artist: '', album: '', duration: 30, size: 1 };
        const state = session.queues.getSnapshot();
        session.queues.putBack({
          ...state,
          queues: state.queues.map((q) => (q.id === state.activeQueueId ? { ...q, tracks: [...q.tracks, entry] } : q)),
        });
      },
      two,
      three,
    );

    // Copied in.
    copyFileSync(tone, path.join(root, 'Album', 'four.mp3'));
    await treeShows(app, 'the copied file', (n) => n.includes('four'));

    // A queued file deleted: gone from the tree, its queue entry kept and marked.
    unlinkSync(three);
    await treeShows(app, 'the deleted file gone', (n) => !n.includes('three'));
    const entry = await waitFor('the queue entry marked', () =>
      app.run((p: string) => {
        const tracks = (window as unknown as WatchWindow).__tunovaPlayback.queues.activeQueue.tracks;
        return tracks.find((t) => t.id === p) ?? null;
      }, three),
    );
    expect(entry.unavailable).toBe(true);

    // A rated file renamed: the same row under its tags, the rating with it.
    const renamed = path.join(root, 'Album', 'two again.mp3');
    renameSync(two, renamed);
    const stats = await waitFor('the rating moved', () =>
      app.run(
        (from: string, to: string) => {
          const map = (window as unknown as WatchWindow).__tunovaPlayback.stats.getSnapshot();
          return map[to] && !map[from] ? map[to] : null;
        },
        two,
        renamed,
      ),
    );
    expect(stats.rating).toBe(4);
    expect(await shownTracks(app)).toContain('Second Title');

    // Retagged in place by another program.
    writeTaggedMp3(tone, path.join(root, 'Album', 'one.mp3'), tags('New Title'));
    await treeShows(app, 'the new title', (n) => n.includes('New Title') && !n.includes('First Title'));

    // The folder stayed open through all of it.
    expect(await albumExpanded(app)).toBe('true');
    expect((await shownTracks(app)).sort()).toEqual(['New Title', 'Root song', 'Second Title', 'four'].sort());
    expect(await app.run(() => document.querySelector('[data-testid="library-offline"]') !== null)).toBe(false);

    // A change while a search is on screen: the search stays and its results take it.
    await typeSearch(app, 'Title');
    await treeShows(app, 'the search results', (n) => n.length === 2 && n.includes('New Title'));
    writeTaggedMp3(tone, path.join(root, 'Album', 'four.mp3'), tags('Fourth Title'));
    const results = await treeShows(app, 'the retagged result', (n) => n.includes('Fourth Title'));
    expect(results.sort()).toEqual(['Fourth Title', 'New Title', 'Second Title']);
    expect(
      await app.run(() => (document.querySelector('[data-testid="library-view"] input') as HTMLInputElement).value),
    ).toBe('Title');
  });

  it('keeps the last known library, marked offline, while its folder is missing, and takes it up when it is back', async () => {
    await Promise.all(running.splice(0).map((app) => app.kill()));
    const away = `${root} (unplugged)`;
    renameSync(root, away);
    const app = await DesktopApp.launch({ profile });
    running.push(app);
    await app.waitForHost();
    await waitFor('the offline mark', () =>
      app.run(() => document.querySelector('[data-testid="library-offline"]')?.textContent ?? null),
    );
    expect(await app.run(() => document.querySelector('[data-testid="library-offline"]')?.textContent)).toBe(
      'לא מחובר',
    );
    // The last tree, with the tags read before.
    await app.run(() => {
      const row = [...document.querySelectorAll('[data-testid="folder-row"]')].find((r) =>
        r.textContent?.includes('Album'),
      ) as HTMLElement;
      row.click();
    });
    expect((await treeShows(app, 'the last known tree', (n) => n.length === 4)).sort()).toEqual(
      ['Fourth Title', 'New Title', 'Root song', 'Second Title'].sort(),
    );

    // The drive is back: scanned again, the mark gone.
    renameSync(away, root);
    await waitFor(
      'the library back',
      () => app.run(() => document.querySelector('[data-testid="library-offline"]') === null),
      15000,
    );
  });
});
