// Names from the user's files and typing keep their own reading order in the
// Hebrew interface: "01 First Light" reads so (not "First Light 01") and
// "Artist Edited אמן" keeps its Latin words first, in the library tree, the
// queue, the player bar, the now-playing view, the smart lists and the
// mini-player; so do a queue's name and a search echoed in a heading.
// Measured on the rendered text: where the first character lies against a
// later one.
import path from 'node:path';
import { renameSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow } from './harness/app';
import { makeTaggedTone, makeTone, tempDir, type ToneFormat } from './harness/fixtures';

const WAV: ToneFormat = { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] };
const MP3: ToneFormat = { name: 'MP3', ext: 'mp3', codec: ['-c:a', 'libmp3lame', '-b:a', '96k'] };
const DIGITS_FIRST = '01 First Light';
const MIXED_ARTIST = 'Artist Edited אמן';

let app: DesktopApp;

/**
 * For every rendered text node inside `scope` that holds `text`: whether its
 * character at `first` lies left of its character at `later` (so the text
 * reads left to right from its start).
 */
const readsFromTheLeft = (scope: string, text: string, first: number, later: number) =>
  app.run(
    (s: string, t: string, a: number, b: number) => {
      const results: boolean[] = [];
      for (const root of document.querySelectorAll(s)) {
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const at = node.textContent?.indexOf(t) ?? -1;
          if (at < 0) continue;
          const box = (i: number) => {
            const range = document.createRange();
            range.setStart(node!, at + i);
            range.setEnd(node!, at + i + 1);
            return range.getBoundingClientRect();
          };
          const [x, y] = [box(a), box(b)];
          if (x.width === 0 || y.width === 0) continue; // cut off by an ellipsis, or not drawn
          results.push(x.left < y.left);
        }
      }
      return results;
    },
    scope,
    text,
    first,
    later,
  );

beforeAll(async () => {
  const dir = path.join(tempDir('reading-order'), 'Music');
  const { mkdirSync } = await import('node:fs');
  mkdirSync(dir);
  renameSync(makeTone(dir, WAV, 35, 440), path.join(dir, `${DIGITS_FIRST}.wav`));
  makeTaggedTone(path.join(dir, 'b tagged.mp3'), MP3, { title: 'Evening', artist: MIXED_ARTIST, album: 'LP' }, 35);
  app = await DesktopApp.launch({ profile: newProfile('reading-order') });
  await app.reloadWithLibrary(dir);
  await waitFor('the library with the tagged artist', () =>
    app.run((a: string) => document.body.innerText.includes(a), MIXED_ARTIST),
  );
  await app.run(() => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'נגן הכל');
    (button as HTMLElement).click();
    return true;
  });
  await waitFor('the first track in the player bar', () =>
    app.run((n: string) => document.querySelector('footer')?.textContent?.includes(n) ?? false, DIGITS_FIRST),
  );
  // The queue drawer open beside the library.
  // Paused, so no play is counted while the views are checked (the never-played list keeps both tracks).
  await app.run(() => {
    (
      (window as unknown as PageWindow).__tunovaPlayback as { controller: { onPlayPause(): void } }
    ).controller.onPlayPause();
    return true;
  });
  await toggleQueueDrawer(true);
  await waitFor('the queue panel', () => app.run(() => document.querySelector('[data-testid="queue-row"]') !== null));
}, 120_000);

afterAll(async () => {
  await app?.kill();
});

/** Opens or shuts the queue drawer with the player bar's button, and waits for it to finish moving. */
async function toggleQueueDrawer(open: boolean) {
  const toggle = '[data-testid="queue-toggle"]';
  const drawerWidth = () =>
    app.run(() => document.querySelector('[data-testid="queue-drawer"]')?.getBoundingClientRect().width ?? 0);
  const isOpen = await app.run(
    (t: string) => document.querySelector(t)?.getAttribute('aria-pressed') === 'true',
    toggle,
  );
  if (isOpen !== open) await app.click(toggle);
  if (open) await waitFor('the drawer at its full width', async () => (await drawerWidth()) >= 319);
  else await waitFor('the drawer shut', async () => (await drawerWidth()) === 0);
}

/** Shows a view of the sidebar, as its button does. */
const showView = (label: string, testId: string) =>
  app
    .run((l: string) => {
      const button = [...document.querySelectorAll('[data-testid="sidebar"] button')].find((b) =>
        b.textContent?.includes(l),
      );
      (button as HTMLElement).click();
      return true;
    }, label)
    .then(() =>
      waitFor(`the view ${testId}`, () =>
        app.run((t: string) => document.querySelector(`[data-testid="${t}"]`) !== null, testId),
      ),
    );

async function expectOwnOrder(scope: string, withArtist: boolean) {
  const names = await readsFromTheLeft(scope, DIGITS_FIRST, 0, 3);
  expect(names.length).toBeGreaterThan(0);
  expect(names.every(Boolean)).toBe(true);
  if (!withArtist) return;
  const artists = await readsFromTheLeft(scope, MIXED_ARTIST, 0, MIXED_ARTIST.indexOf('א'));
  expect(artists.length).toBeGreaterThan(0);
  expect(artists.every(Boolean)).toBe(true);
}

describe('names in the Hebrew interface', () => {
  it('read in their own order in the queue and the player bar', async () => {
    await expectOwnOrder('[data-testid="queue-panel"]', true);
    await expectOwnOrder('footer', false);
  });

  it('read in their own order in the now-playing view', async () => {
    await showView('מתנגן עכשיו', 'now-playing-view');
    await expectOwnOrder('[data-testid="now-playing-view"]', false);
  });

  it('read in their own order in the library tree', async () => {
    await showView('ספריית תיקיות', 'library-view');
    await waitFor('the tracks in the tree', () =>
      app.run(
        (n: string) => document.querySelector('[data-testid="library-view"]')?.textContent?.includes(n) ?? false,
        DIGITS_FIRST,
      ),
    );
    await expectOwnOrder('[data-testid="library-view"]', true);
  });

  it('read in their own order in the smart lists', async () => {
    // The queue drawer shut first: a click outside it only shuts it.
    await toggleQueueDrawer(false);
    // Nothing has played to its end, so "never played" holds both tracks.
    const list = async (kind: string, text: string) => {
      await app.click(`[data-testid="smart-list-${kind}"]`);
      await waitFor(`the ${kind} list`, () =>
        app.run(
          (t: string) => document.querySelector('[data-testid="smart-list-view"]')?.textContent?.includes(t) ?? false,
          text,
        ),
      );
    };
    await list('never', MIXED_ARTIST);
    await expectOwnOrder('[data-testid="smart-list-view"]', true);
    await app.click('[data-testid="smart-list-view"] header button');
    await waitFor('the library again', () =>
      app.run(() => document.querySelector('[data-testid="smart-list-view"]') === null),
    );
  });

  it('keep a search echoed in the results heading in its own order', async () => {
    const query = '01 F';
    await app.click('[data-testid="library-view"] input[type="text"]');
    await app.typeText(query);
    await waitFor('the search results', () =>
      app.run(
        () => document.querySelector('[data-testid="library-search-results"] [data-testid="track-row"]') !== null,
      ),
    );
    const heading = await readsFromTheLeft(
      '[data-testid="library-view"] h2, [data-testid="library-view"] h3',
      query,
      0,
      3,
    );
    expect(heading.length).toBeGreaterThan(0);
    expect(heading.every(Boolean)).toBe(true);
  });

  it("read a queue's name in its own order in the queue header", async () => {
    const name = '07 Mix';
    await toggleQueueDrawer(true);
    await app.click('[data-testid="queue-drawer"] [data-testid="queue-rename"]');
    await waitFor('the rename field', () =>
      app.run(() => document.activeElement?.closest('[data-testid="rename-editor"]') !== null),
    );
    await app.run(() => {
      (document.activeElement as HTMLInputElement).select();
      return true;
    });
    await app.typeText(name);
    await app.press('Enter');
    await waitFor('the new name in the header', () =>
      app.run(
        (n: string) =>
          document
            .querySelector('[data-testid="queue-drawer"] [data-testid="queue-header"]')
            ?.textContent?.includes(n) ?? false,
        name,
      ),
    );
    const order = await readsFromTheLeft('[data-testid="queue-drawer"] [data-testid="queue-header"]', name, 0, 3);
    expect(order.length).toBeGreaterThan(0);
    expect(order.every(Boolean)).toBe(true);
    await toggleQueueDrawer(false);
  });

  it('read in their own order in the mini-player', async () => {
    await app.click('[data-testid="brand-row"] button');
    await waitFor('the mini-player', () =>
      app.run(() => document.querySelector('[data-testid="mini-player"]') !== null),
    );
    await expectOwnOrder('[data-testid="mini-player"]', false);
    await app.click('[data-testid="mini-player"] header button');
    await waitFor('the full window again', () =>
      app.run(() => document.querySelector('[data-testid="sidebar"]') !== null),
    );
  });
});
