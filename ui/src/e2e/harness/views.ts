// Every view, panel, dialog and overlay of the page as one table of states,
// walked in both looks and both languages: the accessibility check runs axe
// on each, and the screenshots command photographs each. A new view or
// dialog is one more row in SCREENS; the walk and the checks stay as they are.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { DesktopApp, PageWindow } from './app';
import { waitFor } from './app';

export type Look = 'dark' | 'light';
export type Language = 'he' | 'en';

export const LOOKS: readonly Look[] = ['dark', 'light'];
export const LANGUAGES: readonly Language[] = ['he', 'en'];

/** What a state needs from the run: the program and the music folder the walk loads. */
export interface WalkContext {
  app: DesktopApp;
  /** A folder with subfolders of tracks long enough to pass the short-track filter. */
  musicDir: string;
}

/** One state of the page worth checking and photographing. */
export interface Screen {
  /** Short name, used in test names and in the screenshots' file names. */
  name: string;
  /** Brings the page into this state from the one the row above left it in. */
  show(ctx: WalkContext): Promise<void>;
  /** Undoes what `show` opened, when the next row needs it gone. */
  leave?(ctx: WalkContext): Promise<void>;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Waits for the page to have drawn two frames, so a state's changes are painted. */
export async function settle(app: DesktopApp): Promise<void> {
  await app.run(
    () => new Promise<boolean>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))),
  );
}

async function shown(app: DesktopApp, selector: string): Promise<void> {
  await waitFor(`${selector} to show`, () =>
    app
      .centreOf(selector)
      .then(() => true)
      .catch(() => false),
  );
}

async function gone(app: DesktopApp, selector: string): Promise<void> {
  await waitFor(`${selector} to go`, () => app.run((s: string) => document.querySelector(s) === null, selector));
}

/** Clicks once the element is on screen. */
async function clickShown(app: DesktopApp, selector: string): Promise<void> {
  await shown(app, selector);
  await app.click(selector);
}

/** The sidebar's navigation buttons, in their order: now playing, library, radio, settings. */
const NAV = { 'now-playing': 1, library: 2, radio: 3, settings: 4 } as const;
async function navigate(app: DesktopApp, view: keyof typeof NAV, marker: string): Promise<void> {
  await clickShown(app, `[data-testid="sidebar"] li:nth-child(${NAV[view]}) button`);
  await shown(app, marker);
}

/** The player's state and its play/pause, read in the page (the function is sent as source text). */
const playing = (app: DesktopApp) =>
  app.run(
    () =>
      (
        (window as unknown as PageWindow).__tunovaPlayback as { controller: { getSnapshot(): { isPlaying: boolean } } }
      ).controller.getSnapshot().isPlaying,
  );
const playPause = (app: DesktopApp) =>
  app.run(() => {
    (
      (window as unknown as PageWindow).__tunovaPlayback as { controller: { onPlayPause(): void } }
    ).controller.onPlayPause();
    return true;
  });

const TAB = (n: number): Screen => ({
  name: `now-playing-tab-${n}`,
  async show({ app }) {
    await clickShown(app, `[data-testid="now-playing-view"] [role="tab"]:nth-child(${n})`);
    await waitFor(`tab ${n} selected`, () =>
      app.run(
        (i: number) => document.querySelector(`[role="tab"]:nth-child(${i})`)?.getAttribute('aria-selected') === 'true',
        n,
      ),
    );
  },
});

const DRAWER = '[data-testid="queue-drawer"]';
const QUEUE_TOGGLE = '[data-testid="queue-toggle"]';

/**
 * The walk, in order. It starts on a fresh profile (nothing loaded), so the
 * empty library and the onboarding come first; the scanning overlay loads
 * the music folder; a track then plays (and is paused) for the views that
 * show one.
 */
export const SCREENS: Screen[] = [
  { name: 'library-empty', show: ({ app }) => shown(app, '[data-testid="library-empty"]') },
  { name: 'onboarding', show: ({ app }) => navigate(app, 'now-playing', '[data-testid="onboarding"]') },
  {
    name: 'scanning-overlay',
    async show({ app }) {
      await navigate(app, 'library', '[data-testid="library-view"]');
      // The folder dialog answers only when the row is left, so the overlay stays up meanwhile.
      await app.run(() => {
        const w = window as unknown as PageWindow;
        w.__tunovaHost.openFolderDialog = () =>
          new Promise<string | null>((resolve) => (w.__e2eAnswerFolder = resolve));
        return true;
      });
      await app.click('[data-testid="library-view"] header button');
      await shown(app, '[data-testid="scan-overlay"]');
    },
    async leave({ app, musicDir }) {
      await app.run((dir: string) => {
        ((window as unknown as PageWindow).__e2eAnswerFolder as (d: string) => void)(dir);
        return true;
      }, musicDir);
      await gone(app, '[data-testid="scan-overlay"]');
    },
  },
  {
    name: 'library',
    async show({ app }) {
      await shown(app, '[data-testid="track-row"]');
      // One track row with the focus, so its buttons and the focus ring are in the picture and the check.
      await app.run(() => {
        (document.querySelector('[data-testid="track-row"]') as HTMLElement).focus();
        return true;
      });
    },
  },
  {
    name: 'library-search',
    async show({ app }) {
      await app.click('[data-testid="library-view"] input[type="text"]');
      await app.typeText('tone');
      await shown(app, '[data-testid="library-search-results"] [data-testid="track-row"]');
    },
    async leave({ app }) {
      await app.run(() => {
        const field = document.querySelector<HTMLInputElement>('[data-testid="library-view"] input[type="text"]')!;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, '');
        field.dispatchEvent(new Event('input', { bubbles: true }));
        return true;
      });
      await gone(app, '[data-testid="library-search-results"]');
    },
  },
  {
    name: 'drop-overlay',
    async show({ app }) {
      await app.run(() => window.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true })));
      await shown(app, '[data-testid="drop-overlay"]');
    },
    async leave({ app }) {
      await app.run(() => window.dispatchEvent(new DragEvent('dragleave', { bubbles: true })));
      await gone(app, '[data-testid="drop-overlay"]');
    },
  },
  {
    name: 'now-playing',
    async show({ app }) {
      // Every track of the library plays from the first; it is paused at once,
      // so the pictures do not depend on how far it got.
      await app.click('[data-testid="library-play-all"]');
      await shown(app, '[data-testid="now-playing-view"] [role="tablist"]');
      await waitFor('playback to start', () => playing(app));
      await playPause(app);
      await waitFor('playback to pause', async () => !(await playing(app)));
    },
  },
  TAB(2),
  TAB(3),
  TAB(4),
  {
    name: 'tag-editor',
    async show({ app }) {
      await clickShown(app, '[data-testid="now-playing-view"] [role="tab"]:nth-child(1)');
      await app.click('[data-testid="edit-tags"]');
      await shown(app, '[data-testid="tag-editor"]');
    },
    async leave({ app }) {
      await app.click('[data-testid="tag-editor-close"]');
      await gone(app, '[data-testid="tag-editor"]');
    },
  },
  {
    name: 'radio',
    async show({ app }) {
      await clickShown(app, '[data-testid="now-playing-view"] [role="tab"]:nth-child(1)');
      await navigate(app, 'radio', '[data-testid="radio-view"]');
    },
  },
  { name: 'settings', show: ({ app }) => navigate(app, 'settings', '[data-testid="settings-view"]') },
  {
    name: 'smart-list',
    async show({ app }) {
      await navigate(app, 'library', '[data-testid="library-view"]');
      await app.click('[data-testid^="smart-list-"][aria-pressed]');
      await shown(app, '[data-testid="smart-list-view"]');
    },
    async leave({ app }) {
      await app.click('[data-testid="smart-list-view"] header button');
      await gone(app, '[data-testid="smart-list-view"]');
    },
  },
  {
    name: 'queue-drawer',
    async show({ app }) {
      await navigate(app, 'library', '[data-testid="library-view"]');
      await app.click(QUEUE_TOGGLE);
      await waitFor('the drawer at its full width', () =>
        app.run((s: string) => (document.querySelector(s)?.getBoundingClientRect().width ?? 0) >= 319, DRAWER),
      );
    },
  },
  {
    name: 'queue-picker',
    show: async ({ app }) => {
      await app.click(`${DRAWER} [data-testid="queue-button"]`);
      await shown(app, '[data-testid="queue-picker"]');
    },
    leave: async ({ app }) => {
      await app.press('Escape');
      await gone(app, '[data-testid="queue-picker"]');
    },
  },
  {
    name: 'queue-duplicate',
    show: async ({ app }) => {
      await app.click(`${DRAWER} [data-testid="queue-toolbar"] button[aria-pressed]`);
      await shown(app, '[data-testid="duplicate-chooser"]');
    },
    leave: async ({ app }) => {
      await app.press('Escape');
      await gone(app, '[data-testid="duplicate-chooser"]');
    },
  },
  {
    name: 'queue-move',
    show: async ({ app }) => {
      const row = `${DRAWER} [data-testid="queue-row"][data-index="1"]`;
      const { x, y } = await app.centreOf(row);
      await app.hover(x, y);
      await clickShown(app, `${row} [data-testid="row-move-to-queue"]`);
      await shown(app, '[data-testid="move-chooser"]');
    },
    leave: async ({ app }) => {
      await app.press('Escape');
      await gone(app, '[data-testid="move-chooser"]');
    },
  },
  {
    name: 'queue-rename',
    show: async ({ app }) => {
      await app.click(`${DRAWER} [data-testid="queue-rename"]`);
      await shown(app, '[data-testid="rename-editor"]');
    },
    leave: async ({ app }) => {
      await app.press('Escape');
      await gone(app, '[data-testid="rename-editor"]');
    },
  },
  {
    name: 'queue-pinned',
    show: async ({ app }) => {
      await app.click(`${DRAWER} [data-testid="queue-header"] button[aria-pressed]`);
      await shown(app, '[data-testid="queue-column"]');
    },
    leave: async ({ app }) => {
      // Unpinned and shut, so the rows below see the page without the panel.
      await app.click('[data-testid="queue-column"] [data-testid="queue-header"] button[aria-pressed]');
      await shown(app, DRAWER);
      await app.click(QUEUE_TOGGLE);
      await gone(app, DRAWER);
    },
  },
  {
    name: 'mini-player',
    show: async ({ app }) => {
      await app.click('[data-testid="brand-row"] button');
      await shown(app, '[data-testid="mini-player"]');
    },
    leave: async ({ app }) => {
      await app.click('[data-testid="mini-player"] header button');
      await shown(app, '[data-testid="sidebar"]');
    },
  },
];

/** Sets the look and the language through the page's settings store, as the settings view does. */
export async function setLookAndLanguage(app: DesktopApp, look: Look, lang: Language): Promise<void> {
  await app.run(
    (l: string, code: string) => {
      const settings = (
        (window as unknown as PageWindow).__tunovaPlayback as { settings: { set(k: string, v: string): void } }
      ).settings;
      settings.set('theme', l);
      settings.set('lang', code);
      return true;
    },
    look,
    lang,
  );
  await waitFor(`the ${look} look in ${lang}`, () =>
    app.run(
      (l: string, code: string) =>
        document.documentElement.classList.contains(l) && document.documentElement.lang === code,
      look,
      lang,
    ),
  );
  await settle(app);
}

/**
 * Stills every transition and animation, so what is checked and photographed
 * is the resting state of each element rather than whatever frame of a fade
 * or pulse the check happened to land on.
 */
export async function stillMotion(app: DesktopApp): Promise<void> {
  await app.run(() => {
    const style = document.createElement('style');
    style.textContent = '*, *::before, *::after { transition: none !important; animation: none !important; }';
    document.head.append(style);
    return true;
  });
}

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** One failed rule, with the elements that fail it. */
export interface Violation {
  id: string;
  impact: string | null;
  help: string;
  nodes: { target: string; summary: string }[];
}

/**
 * Runs axe's WCAG 2.0 and 2.1 rules of levels A and AA over the whole page
 * and returns the violations (axe is put into the page on first use).
 */
export async function checkAccessibility(app: DesktopApp): Promise<Violation[]> {
  const present = await app.evaluate<boolean>('typeof window.axe === "object"');
  if (!present) await app.evaluate<boolean>(`${axeSource};\ntrue`);
  return app.run(async () => {
    type AxeResult = {
      violations: {
        id: string;
        impact: string | null;
        help: string;
        nodes: { target: unknown[]; failureSummary?: string }[];
      }[];
    };
    const axe = (window as unknown as { axe: { run(ctx: Document, options: unknown): Promise<AxeResult> } }).axe;
    const result = await axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      resultTypes: ['violations'],
    });
    return result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      help: v.help,
      nodes: v.nodes.map((n) => ({ target: n.target.map(String).join(' '), summary: n.failureSummary ?? '' })),
    }));
  });
}

/** A readable list of violations for a failure message. */
export function describeViolations(violations: Violation[]): string {
  return violations
    .map(
      (v) =>
        `${v.id} (${v.impact ?? 'n/a'}): ${v.help}\n${v.nodes.map((n) => `  ${n.target}\n    ${n.summary.replace(/\n/g, '\n    ')}`).join('\n')}`,
    )
    .join('\n');
}

export { sleep };
