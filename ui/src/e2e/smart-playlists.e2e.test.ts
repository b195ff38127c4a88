// Smart playlists on the real program: a library of three short tones (which
// the library view's short-track filter hides but the lists do not), the
// lists' counts, "Play All" from "Never Played", and the first track, played
// to its end, moving into "Recently Played" and "Most Played" at once.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { TONE_FORMATS, makeTone, tempDir } from './harness/fixtures';
import { quitThroughTray } from './harness/tray';

let app: DesktopApp;
let root: string;
let profile: Profile;

const count = (kind: string) =>
  app.run(
    (k: string) =>
      document.querySelector(`[data-testid="smart-list-${k}"] [data-testid="smart-list-count"]`)?.textContent ?? null,
    kind,
  );

const rows = () =>
  app.run(() => [...document.querySelectorAll('[data-testid="smart-row"]')].map((row) => row.textContent ?? ''));

/** Clicks the first button whose text contains `text` inside `scope`. */
const clickText = (text: string, scope: string) =>
  app.run(
    (t: string, s: string) => {
      const button = [...(document.querySelector(s)?.querySelectorAll('button') ?? [])].find((b) =>
        b.textContent?.includes(t),
      );
      button?.click();
      return button !== undefined;
    },
    text,
    scope,
  );

const player = () =>
  app.run(() => {
    const s = (window as unknown as PageWindow).__tunovaPlayback as {
      controller: { getSnapshot(): { currentTrack: { name: string } | null; isPlaying: boolean } };
      queues: { activeQueue: { currentIndex: number; tracks: unknown[] } };
    };
    const p = s.controller.getSnapshot();
    return {
      name: p.currentTrack?.name ?? null,
      isPlaying: p.isPlaying,
      index: s.queues.activeQueue.currentIndex,
      length: s.queues.activeQueue.tracks.length,
    };
  });

beforeAll(async () => {
  root = tempDir('smart-library');
  const mp3 = TONE_FORMATS.find((f) => f.ext === 'mp3')!;
  for (const hz of [440, 550, 660]) makeTone(root, mp3, 3, hz);
  profile = newProfile('smart');
  app = await DesktopApp.launch({ profile });
  await waitFor('the page root', () =>
    app.run(() => document.querySelector('[data-testid="smart-playlists"]') !== null),
  );
  await app.run((dir: string) => {
    (window as unknown as PageWindow).__tunovaHost.openFolderDialog = async () => dir;
  }, root);
  expect(await clickText('בחר תיקייה', '[data-testid="library-view"]')).toBe(true);
  await waitFor('the lists of the scanned library', async () => ((await count('never')) === '3' ? true : null));
}, 120_000);

afterAll(async () => {
  await app?.kill();
});

describe('smart playlists', () => {
  it('moves a track played to its end into "Recently Played" and "Most Played"', async () => {
    expect([await count('recent'), await count('most'), await count('top')]).toEqual(['0', '0', '0']);
    await app.click('[data-testid="smart-list-most"]');
    expect(await app.run(() => document.querySelector('[data-testid="smart-list-empty"]') !== null)).toBe(true);
    expect(await clickText('נגן הכל', '[data-testid="smart-list-view"]')).toBe(false);

    await app.click('[data-testid="smart-list-never"]');
    expect((await rows()).map((r) => r.slice(0, 9))).toEqual(['1tone 440', '2tone 550', '3tone 660']);
    expect(await clickText('נגן הכל', '[data-testid="smart-list-view"]')).toBe(true);
    expect(
      await waitFor('the first tone to play', async () => {
        const p = await player();
        return p.isPlaying && p.name === 'tone 440' ? p : null;
      }),
    ).toMatchObject({ index: 0, length: 3 });

    // Its natural end counts a play and the queue goes on.
    await waitFor('the second tone', async () => ((await player()).name === 'tone 550' ? true : null), 20000);
    await app.run(() => {
      ((window as unknown as PageWindow).__tunovaPlayback as { controller: { pause(): void } }).controller.pause();
      return true;
    });

    await app.click('[data-testid="sidebar"] li:nth-child(2) button');
    // The selected list stayed while the now-playing view was shown.
    await waitFor('the never-played list', async () => ((await rows()).length === 2 ? true : null));
    expect([await count('recent'), await count('most'), await count('never')]).toEqual(['1', '1', '2']);
    await app.click('[data-testid="smart-list-recent"]');
    expect(await rows()).toEqual(['1tone 440שמיעה אחת']);
    await app.click('[data-testid="smart-list-most"]');
    expect(await rows()).toEqual(['1tone 440שמיעה אחת']);
  }, 90_000);

  it('a list by rules made in the editor counts what its rules take and comes back after a restart', async () => {
    await app.click('[data-testid="rule-list-new"]');
    await waitFor('the list editor', () =>
      app.run(() => document.querySelector('[data-testid="rule-list-editor"]') !== null),
    );
    // The name is typed for real; the rule's controls are set as a user's choice sets them.
    await app.click('[data-testid="rule-list-name"]');
    await app.run(() => (document.querySelector('[data-testid="rule-list-name"]') as HTMLInputElement).select());
    await app.typeText('נוגנו 440');
    await app.click('[data-testid="rule-list-add-rule"]');
    await app.run(() => {
      const choose = (selector: string, value: string) => {
        const element = document.querySelector(selector) as HTMLSelectElement | HTMLInputElement;
        const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), 'value')!.set!;
        setter.call(element, value);
        element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
      };
      choose('[data-testid="rule-field"]', 'plays');
      choose('[data-testid="rule-op"]', 'greater');
      choose('[data-testid="rule-value"]', '0');
      return true;
    });
    await app.click('[data-testid="rule-list-save"]');
    await waitFor('the saved list', async () => ((await rows()).length === 1 ? true : null));
    expect(await rows()).toEqual(['1tone 440שמיעה אחת']);
    const lists = () =>
      app.run(() => [...document.querySelectorAll('[data-testid="rule-list-button"]')].map((b) => b.textContent ?? ''));
    expect(await lists()).toEqual(['1נוגנו 440']);

    expect(await quitThroughTray(app)).toEqual({ code: 0, signal: null });
    app = await DesktopApp.launch({ profile });
    await waitFor('the list after a restart', async () => {
      const now = await lists();
      return now.length === 1 && now[0] === '1נוגנו 440' ? now : null;
    });
  }, 120_000);
});
