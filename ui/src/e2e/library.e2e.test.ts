// The folder library on the real program: choosing a music folder (the folder
// dialog's answer is fed to the page the way the dialog would give it), the
// tree with its counts, search, the rescan after a restart, and the switch to
// English turning every region left to right.
import { linkSync, mkdirSync, unlinkSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { TONE_FORMATS, makeLinkedTree, makeTone, tempDir } from './harness/fixtures';
import { quitThroughTray } from './harness/tray';

interface FolderRowInfo {
  name: string;
  count: string;
  expanded: string | null;
}

let libraryRoot: string;
let profile: Profile;
const running: DesktopApp[] = [];

/** Music Lib: 6 tracks of 35 s in four folders, plus 5 s tracks the short-track filter hides. */
function makeLibrary(): string {
  const mp3 = TONE_FORMATS.find((f) => f.ext === 'mp3')!;
  const toneDir = tempDir('library-tones');
  const longDir = path.join(toneDir, 'long');
  const shortDir = path.join(toneDir, 'short');
  mkdirSync(longDir);
  mkdirSync(shortDir);
  const long = makeTone(longDir, mp3, 35);
  const short = makeTone(shortDir, mp3, 5);
  const root = path.join(tempDir('library'), 'Music Lib');
  const files: [string, string][] = [
    ['Root track.mp3', long],
    ['Love Songs/Lovely Days.mp3', long],
    ['Love Songs/Morning.mp3', long],
    ['Love Songs/jingle.mp3', short],
    ['Rock/Album One/Alpha.mp3', long],
    ['Rock/Album One/Beta.mp3', long],
    ['Shorts/short a.mp3', short],
    ['שירים עבריים/שיר_אהבה.mp3', long],
  ];
  for (const [rel, source] of files) {
    const target = path.join(root, rel);
    mkdirSync(path.dirname(target), { recursive: true });
    linkSync(source, target);
  }
  return root;
}

async function launch(): Promise<DesktopApp> {
  const app = await DesktopApp.launch({ profile });
  running.push(app);
  await waitFor('the page root', () => app.run(() => document.querySelector('[data-testid="app"]') !== null));
  return app;
}

/** Clicks the first button whose text contains `text`, within `scope` (a selector) if given. */
function clickButton(app: DesktopApp, text: string, scope = 'body'): Promise<boolean> {
  return app.run(
    (t: string, s: string) => {
      const root = document.querySelector(s);
      const button = [...(root?.querySelectorAll('button') ?? [])].find((b) => b.textContent?.includes(t));
      button?.click();
      return button !== undefined;
    },
    text,
    scope,
  );
}

function folderRows(app: DesktopApp): Promise<FolderRowInfo[]> {
  return app.run(() =>
    [...document.querySelectorAll('[data-testid="folder-row"]')].map((row) => ({
      name: row.querySelector('.text-sm')?.textContent ?? '',
      count: row.querySelector('[data-testid="folder-count"]')?.textContent ?? '',
      expanded: row.getAttribute('aria-expanded'),
    })),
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

beforeAll(() => {
  libraryRoot = makeLibrary();
  profile = newProfile('library');
});

afterAll(async () => {
  await Promise.all(running.splice(0).map((app) => app.kill()));
});

describe('folder library', () => {
  it('loads a chosen folder as a tree with filtered counts, searches it, and stores its path', async () => {
    const app = await launch();
    expect(await app.run(() => document.querySelector('[data-testid="library-view"]')?.getAttribute('dir'))).toBe(
      'rtl',
    );

    // Answer the folder dialog with the library's path, as the dialog would.
    await app.run((dir: string) => {
      (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => dir;
    }, libraryRoot);
    expect(await clickButton(app, 'בחר תיקייה', '[data-testid="library-view"]')).toBe(true);

    const rows = await waitFor('the scanned tree', async () => {
      const found = await folderRows(app);
      return found.length >= 4 ? found : null;
    });
    expect(rows[0]).toEqual({ name: 'Music Lib', count: '6', expanded: 'true' });
    expect(
      rows
        .slice(1)
        .map((r) => [r.name, r.count, r.expanded])
        .sort(),
    ).toEqual(
      [
        ['Love Songs', '2', 'false'],
        ['Rock', '2', 'false'],
        ['שירים עבריים', '1', 'false'],
      ].sort(),
    );
    // The tracks shown at the root level, and no row for the folder of short tracks.
    expect(
      await app.run(() =>
        [...document.querySelectorAll('[data-testid="track-row"] .text-sm')].map((e) => e.textContent),
      ),
    ).toEqual(['Root track']);
    expect(await app.run(() => document.body.textContent?.includes('Shorts'))).toBe(false);
    expect(await app.run(() => document.querySelector('[data-testid="library-line"]')?.textContent)).toBe('Music Lib');
    expect(await app.run(() => (window as unknown as PageWindow).__tunovaRecords.getItem('tunova-library-path'))).toBe(
      libraryRoot,
    );

    // A row's hover buttons are left out until the row is hovered or focused,
    // and the keyboard still reaches them: Tab from a focused row lands on its
    // first button, which is then drawn.
    await app.run(() => (document.querySelector('[data-testid="track-row"]') as HTMLElement).focus());
    await app.input((await app.mainWindow()).id, 'key:Tab');
    const focused = await waitFor('focus on the row button', () =>
      app.run(() => {
        const active = document.activeElement as HTMLElement | null;
        return active?.tagName === 'BUTTON' && active.closest('[data-testid="track-row"]')
          ? { label: active.getAttribute('aria-label'), drawn: active.getBoundingClientRect().width > 0 }
          : null;
      }),
    );
    expect(focused).toEqual({ label: 'הצג בתיקייה', drawn: true });
    // Unfocused rows do not draw theirs.
    expect(
      await app.run(() =>
        [...document.querySelectorAll('[data-testid="folder-row"] button')].every(
          (b) => b.getBoundingClientRect().width === 0,
        ),
      ),
    ).toBe(true);

    // Opening a folder shows its subfolders and tracks.
    await app.run(() => {
      const row = [...document.querySelectorAll('[data-testid="folder-row"]')].find((r) =>
        r.textContent?.includes('Rock'),
      ) as HTMLElement;
      row.click();
    });
    await waitFor('Album One', () => app.run(() => document.body.textContent?.includes('Album One')));

    // Search: case-insensitive over name, artist and album; the text is not trimmed.
    await typeSearch(app, 'LOVE');
    const heading = await waitFor('search results', () =>
      app.run(() => document.querySelector('[data-testid="library-search-results"] h3')?.textContent),
    );
    expect(heading).toBe('תוצאות חיפוש עבור "LOVE" (1)');
    expect(
      await app.run(() =>
        [...document.querySelectorAll('[data-testid="track-row"] .text-sm')].map((e) => e.textContent),
      ),
    ).toEqual(['Lovely Days']);
    await typeSearch(app, 'אהבה');
    await waitFor('Hebrew search', () =>
      app.run(
        () =>
          document.querySelector('[data-testid="library-search-results"] h3')?.textContent ===
          'תוצאות חיפוש עבור "אהבה" (1)',
      ),
    );
    await typeSearch(app, ' alpha');
    await waitFor('no results', () =>
      app.run(() => document.body.textContent?.includes('לא נמצאו שירים תואמים לחיפוש')),
    );
    await typeSearch(app, '');
    // Back to the tree with only the root open.
    const again = await waitFor('the tree again', async () => {
      const found = await folderRows(app);
      return found.length >= 4 ? found : null;
    });
    expect(again.filter((r) => r.expanded === 'true').map((r) => r.name)).toEqual(['Music Lib']);

    expect(await quitThroughTray(app)).toEqual({ code: 0, signal: null });
  });

  it('rescans the stored folder after a restart, with what changed while the player was closed', async () => {
    unlinkSync(path.join(libraryRoot, 'Love Songs/Morning.mp3'));
    linkSync(path.join(libraryRoot, 'Root track.mp3'), path.join(libraryRoot, 'Rock/Album One/Gamma.mp3'));
    linkSync(path.join(libraryRoot, 'Root track.mp3'), path.join(libraryRoot, 'Rock/Delta.mp3'));
    const app = await launch();
    const rows = await waitFor('the restored tree', async () => {
      const found = await folderRows(app);
      return found.length >= 4 ? found : null;
    });
    expect(rows[0]).toEqual({ name: 'Music Lib', count: '7', expanded: 'true' });
    const countOf = (name: string) => rows.find((r) => r.name === name)?.count;
    expect([countOf('Love Songs'), countOf('Rock')]).toEqual(['1', '4']);
    expect(await app.run(() => document.querySelector('[data-testid="scan-overlay"]'))).toBeNull();
  });

  it('switching to English turns every region left to right, the sidebar to the left', async () => {
    const app = running[running.length - 1];
    const layout = () =>
      app.run(() => {
        const sidebar = document.querySelector('[data-testid="sidebar"]')!.getBoundingClientRect();
        const main = document.querySelector('main')!.getBoundingClientRect();
        const regions = ['body-row', 'footer', 'library-view'].map(
          (id) => document.querySelector(`[data-testid="${id}"]`)?.getAttribute('dir') ?? 'missing',
        );
        const others = [...document.querySelectorAll('[dir]')].map((e) => e.getAttribute('dir'));
        return { sidebarLeft: sidebar.left < main.left, regions, others };
      });

    const before = await layout();
    expect(before.sidebarLeft).toBe(false);
    expect(before.regions).toEqual(['rtl', 'rtl', 'rtl']);

    expect(await clickButton(app, 'הגדרות', '[data-testid="sidebar"]')).toBe(true);
    expect(await clickButton(app, 'English (LTR)', '[data-testid="settings-view"]')).toBe(true);
    await waitFor('English', () =>
      app.run(() => document.querySelector('[data-testid="settings-view"]')?.getAttribute('dir') === 'ltr'),
    );
    expect(await app.run(() => (window as unknown as PageWindow).__tunovaRecords.getItem('tunova-lang'))).toBe('en');
    expect(await app.run(() => document.querySelector('[data-testid="settings-view"] h2')?.textContent)).toBe(
      'Audio & Interface Settings',
    );

    expect(await clickButton(app, 'Folder Library', '[data-testid="sidebar"]')).toBe(true);
    await waitFor('the library view', () =>
      app.run(() => document.querySelector('[data-testid="library-view"]') !== null),
    );
    const after = await layout();
    expect(after.sidebarLeft).toBe(true);
    expect(after.regions).toEqual(['ltr', 'ltr', 'ltr']);
    // Every element that sets a direction now reads left to right (paths and the brand row always do).
    expect(after.others.filter((d) => d !== 'ltr')).toEqual([]);
    expect(
      await app.run(() => document.querySelector('[data-testid="library-view"] input')?.getAttribute('placeholder')),
    ).toBe('Quick search in library...');
    // The document's language and direction follow the interface's, for assistive technology.
    expect(await app.run(() => [document.documentElement.lang, document.documentElement.getAttribute('dir')])).toEqual([
      'en',
      'ltr',
    ]);
  });

  it('the scanning overlay counts files and tracks while the scan runs', async () => {
    const app = running[running.length - 1];
    const mp3 = TONE_FORMATS.find((f) => f.ext === 'mp3')!;
    const big = path.join(tempDir('library-big'), 'Big');
    mkdirSync(big);
    const total = makeLinkedTree(big, makeTone(tempDir('library-big-tone'), mp3, 35), 60, 100);
    const seen = await app.run(async (dir: string) => {
      (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => dir;
      const texts: string[] = [];
      const observer = new MutationObserver(() => {
        const found = document.querySelector('[data-testid="scan-found"]')?.textContent;
        if (found && texts[texts.length - 1] !== found) texts.push(found);
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      const button = [...document.querySelectorAll('[data-testid="library-view"] button')].find((b) =>
        b.textContent?.includes('Select Folder'),
      );
      (button as HTMLElement).click();
      // The overlay comes up at once and goes when the scan has ended.
      while (!document.querySelector('[data-testid="scan-overlay"]')) await new Promise((r) => setTimeout(r, 10));
      while (document.querySelector('[data-testid="scan-overlay"]')) await new Promise((r) => setTimeout(r, 10));
      observer.disconnect();
      return texts;
    }, big);
    const counts = seen.map((text) => Number(/\d+/.exec(text)?.[0]));
    expect(counts[0]).toBe(0);
    // At least one count between the start and the end: the host reported progress.
    expect(
      counts.some((n) => n > 0 && n < total),
      JSON.stringify(seen),
    ).toBe(true);
    expect(counts[counts.length - 1]).toBe(total);
    expect(await app.run(() => document.querySelector('[data-testid="folder-count"]')?.textContent)).toBe(
      String(total),
    );
  });
});
