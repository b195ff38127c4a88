// The queue panel on the real program, worked with the pointer and the keys
// as a user does: the drawer opened from the player bar, a queue renamed,
// another queue switched to and back, the queue duplicated, an entry moved
// to another queue and one moved up through a row's hover buttons, an entry
// played; after a restart the stored queues hold every change.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, newProfile, waitFor, type PageWindow, type Profile } from './harness/app';
import { makeTone, tempDir, type ToneFormat } from './harness/fixtures';
import { quitThroughTray } from './harness/tray';

const WAV: ToneFormat = { name: 'WAV', ext: 'wav', codec: ['-c:a', 'pcm_s16le'] };
const TONES = [440, 550, 660, 770];

interface QueueView {
  id: number;
  name: string;
  currentIndex: number;
  names: string[];
}

let app: DesktopApp;
let profile: Profile;
let files: string[];

/** The queues as the page's store holds them, and the active queue's id. */
const queues = () =>
  app.run(() => {
    const store = (
      (window as unknown as PageWindow).__tunovaPlayback as {
        queues: {
          getSnapshot(): {
            activeQueueId: number;
            queues: { id: number; name: string; currentIndex: number; tracks: { name: string }[] }[];
          };
        };
      }
    ).queues.getSnapshot();
    return {
      activeQueueId: store.activeQueueId,
      queues: store.queues.map((q) => ({
        id: q.id,
        name: q.name,
        currentIndex: q.currentIndex,
        names: q.tracks.map((t) => t.name),
      })),
    };
  });

/** What the panel shows: the header's label and the rows' names in order. */
const panel = () =>
  app.run(() => ({
    label: document.querySelector('[data-testid="queue-button"] .truncate')?.textContent ?? null,
    rows: [...document.querySelectorAll('[data-testid="queue-row"]')].map(
      (row) => row.querySelector('.truncate')?.textContent ?? '',
    ),
    active: document.querySelector('.track-item-active')?.getAttribute('data-index') ?? null,
    focusedLabel: document.activeElement?.getAttribute('aria-label') ?? null,
  }));

const PANEL = '[data-testid="queue-panel"]';
const row = (index: number) => `${PANEL} [data-testid="queue-row"][data-index="${index}"]`;

/** Opens the drawer with the player bar's queue button and waits until it has grown to its width. */
async function openDrawer() {
  await app.click('footer button[title="תור השמעה"]');
  await waitFor('the drawer at its full width', () =>
    app.run(() => (document.querySelector('[data-testid="queue-drawer"]')?.getBoundingClientRect().width ?? 0) >= 319),
  );
}

/** Points at a row, so that its hover buttons show, and clicks one of them. */
async function clickRowButton(index: number, button: string) {
  const centre = await app.centreOf(row(index));
  await app.hover(centre.x, centre.y);
  await waitFor(`the hover buttons of row ${index}`, () =>
    app.centreOf(`${row(index)} [data-testid="${button}"]`).catch(() => null),
  );
  await app.click(`${row(index)} [data-testid="${button}"]`);
}

beforeAll(async () => {
  const dir = tempDir('queue-panel');
  files = TONES.map((hz) => makeTone(dir, WAV, 40, hz));
  profile = newProfile('queue-panel');
  app = await DesktopApp.launch({ profile });
  // Queue 1 holds the four tones, as an earlier session left it.
  const stored = [
    {
      id: 0,
      name: 'תור 1',
      currentIndex: -1,
      trackMeta: files.map((file, i) => ({ id: file, name: `tone ${TONES[i]}`, artist: 'Tester', album: 'Tones' })),
    },
  ];
  await app.run(async (value: string) => {
    const records = (window as unknown as PageWindow).__tunovaRecords;
    records.setItem('tunova-queues', value);
    await records.flush();
    window.location.reload();
    return true;
  }, JSON.stringify(stored));
  await new Promise((resolve) => setTimeout(resolve, 500));
  await app.waitForHost();
  await waitFor('the restored queue', async () => {
    const ready = await app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'");
    return ready && (await queues()).queues[0].names.length === 4;
  });
});

afterAll(async () => {
  await app?.kill();
});

describe('the queue panel with pointer and keys', () => {
  it('renames the queue in the header editor', async () => {
    await openDrawer();
    expect((await panel()).rows).toEqual(['tone 440', 'tone 550', 'tone 660', 'tone 770']);
    await app.click(`${PANEL} button[aria-label="שנה שם"]`);
    // The field takes the focus with the name selected; typing replaces it.
    await waitFor('the rename field focused', async () => (await panel()).focusedLabel === 'שם התור');
    await app.typeText('Evening');
    await app.press('Enter');
    await waitFor('the new name in the header', async () => (await panel()).label === 'Evening');
    expect((await queues()).queues[0].name).toBe('Evening');
  });

  it('switches to another queue in the picker and back', async () => {
    await app.click(`${PANEL} [data-testid="queue-button"]`);
    await app.click('[data-testid="queue-picker"] button[title="תור 2"]');
    await waitFor('queue 2 active', async () => (await queues()).activeQueueId === 1);
    expect(await app.run(() => document.querySelector('[data-testid="queue-empty"]') !== null)).toBe(true);
    expect((await panel()).label).toBe('תור 2');
    await app.click(`${PANEL} [data-testid="queue-button"]`);
    await app.click('[data-testid="queue-picker"] button[title="Evening"]');
    await waitFor('queue 1 active again', async () => (await queues()).activeQueueId === 0);
    expect((await panel()).rows).toHaveLength(4);
  });

  it('duplicates the queue onto queue 3', async () => {
    await app.click(`${PANEL} button[aria-label="שכפל תור זה לתור אחר"]`);
    await app.click('[data-testid="duplicate-chooser"] button[aria-label="תור 3"]');
    const q = await waitFor('the copy', async () => {
      const s = await queues();
      return s.queues[2].names.length === 4 ? s.queues[2] : null;
    });
    expect(q).toMatchObject({ name: 'Evening', names: ['tone 440', 'tone 550', 'tone 660', 'tone 770'] });
    expect(await app.run(() => document.querySelector('[data-testid="duplicate-chooser"]') === null)).toBe(true);
  });

  it("moves an entry to queue 4 and another one up with the rows' hover buttons", async () => {
    await clickRowButton(1, 'row-move-to-queue');
    await app.click('[data-testid="move-chooser"] button[aria-label="תור 4"]');
    await waitFor('the entry in queue 4', async () => (await queues()).queues[3].names.length === 1);
    expect((await panel()).rows).toEqual(['tone 440', 'tone 660', 'tone 770']);
    await clickRowButton(2, 'row-move-up');
    await waitFor('the new order', async () => (await panel()).rows.join() === 'tone 440,tone 770,tone 660');
  });

  it('plays an entry with a click on its row and marks it active', async () => {
    await app.click(row(1));
    await waitFor('the active row', async () => (await panel()).active === '1');
    const s = await queues();
    expect(s.queues[0]).toMatchObject({ currentIndex: 1, names: ['tone 440', 'tone 770', 'tone 660'] });
  });

  it('keeps every change after a restart', async () => {
    expect(await quitThroughTray(app)).toEqual({ code: 0, signal: null });
    app = await DesktopApp.launch({ profile });
    await waitFor('the playback session', () => app.evaluate<boolean>("typeof window.__tunovaPlayback === 'object'"));
    const s = await queues();
    const pick = (q: QueueView) => ({ name: q.name, currentIndex: q.currentIndex, names: q.names });
    expect(s.activeQueueId).toBe(0);
    expect(pick(s.queues[0])).toEqual({
      name: 'Evening',
      currentIndex: 1,
      names: ['tone 440', 'tone 770', 'tone 660'],
    });
    expect(pick(s.queues[2])).toEqual({
      name: 'Evening',
      currentIndex: -1,
      names: ['tone 440', 'tone 550', 'tone 660', 'tone 770'],
    });
    expect(pick(s.queues[3])).toEqual({ name: 'תור 4', currentIndex: -1, names: ['tone 550'] });
    // The panel shows them again; nothing is current, so no row is active.
    await openDrawer();
    expect(await panel()).toMatchObject({ label: 'Evening', rows: ['tone 440', 'tone 770', 'tone 660'], active: null });
  });
});

describe("the active queue's name in the header", () => {
  const LONG = 'A queue name long enough to need an ellipsis somewhere';

  /** The name's box, whether its text is cut, the tooltip, and the title's box. */
  const header = () =>
    app.run(() => {
      const name = document.querySelector<HTMLElement>('[data-testid="queue-button"] span.truncate');
      const title = document.querySelector<HTMLElement>('[data-testid="queue-header"] h2');
      const box = (e: Element | null) => {
        const r = e?.getBoundingClientRect();
        return r ? { left: r.left, right: r.right } : null;
      };
      return {
        width: name?.clientWidth ?? 0,
        cut: name ? name.scrollWidth > name.clientWidth : null,
        tooltip: document.querySelector('[data-testid="queue-button"]')?.getAttribute('title') ?? null,
        title: box(title),
        editor: box(document.querySelector('[data-testid="rename-editor"]')),
      };
    });

  const rename = (name: string) =>
    app.run((n: string) => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as {
        queues: { onRenameQueue(id: number, name: string): void };
      };
      s.queues.onRenameQueue(0, n);
      return true;
    }, name);

  const setLang = (lang: string) =>
    app.run((l: string) => {
      const s = (window as unknown as PageWindow).__tunovaPlayback as {
        settings: { set(k: string, v: unknown): void };
      };
      s.settings.set('lang', l);
      return true;
    }, lang);

  it('takes the room it needs in the drawer and the pinned column, in both languages, and the editor keeps off the title', async () => {
    for (const lang of ['he', 'en']) {
      await setLang(lang);
      for (const place of ['drawer', 'pinned']) {
        await rename('Evening');
        await new Promise((resolve) => setTimeout(resolve, 300));
        let h = await header();
        expect({ lang, place, cut: h.cut, room: h.width > 40 }).toEqual({ lang, place, cut: false, room: true });
        await rename(LONG);
        await new Promise((resolve) => setTimeout(resolve, 300));
        h = await header();
        // Cut only past a sensible width, with the whole name on hover.
        expect({ lang, place, width: h.width >= 110, tooltip: h.tooltip }).toEqual({
          lang,
          place,
          width: true,
          tooltip: LONG,
        });
        // The rename field beside the title, not over it.
        await app.click('[data-testid="queue-rename"]');
        await waitFor('the rename editor', async () => (await header()).editor !== null);
        h = await header();
        const apart = h.editor!.left >= h.title!.right - 0.5 || h.editor!.right <= h.title!.left + 0.5;
        expect({ lang, place, apart }).toEqual({ lang, place, apart: true });
        await app.press('Escape');
        await waitFor('the editor to close', async () => (await header()).editor === null);
        if (place === 'drawer') {
          // Pin the panel into its column.
          await app.click('[data-testid="queue-header"] button[aria-pressed="false"]');
          await waitFor('the pinned column', () =>
            app.run(() => document.querySelector('[data-testid="queue-drawer"]') === null),
          );
        } else {
          await app.click('[data-testid="queue-header"] button[aria-pressed="true"]');
        }
      }
      // Unpinned, the panel is a drawer again (open or closed): open it for the next language.
      await new Promise((resolve) => setTimeout(resolve, 400));
      if (lang === 'he' && !(await app.run(() => document.querySelector('[data-testid="queue-drawer"]') !== null)))
        await openDrawer();
    }
    await rename('Evening');
    await setLang('he');
  });
});
