import { afterEach, describe, expect, it } from 'vitest';
import { createFakeHost } from '../host/fake';
import { applyTheme, effectiveLook, markLook } from './theme';

/** A media query the test can flip, like the operating system would. */
function fakeMedia(initiallyDark: boolean) {
  const listeners = new Set<(e: MediaQueryListEvent) => void>();
  const mql = {
    matches: initiallyDark,
    addEventListener: (_: string, l: (e: MediaQueryListEvent) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (e: MediaQueryListEvent) => void) => listeners.delete(l),
  };
  return {
    matchMedia: () => mql as unknown as MediaQueryList,
    flip(dark: boolean) {
      mql.matches = dark;
      for (const l of [...listeners]) l({ matches: dark } as MediaQueryListEvent);
    },
    listenerCount: () => listeners.size,
  };
}

afterEach(() => {
  document.documentElement.className = '';
  localStorage.clear();
});

describe('theme', () => {
  it.each([
    ['dark', false, 'dark'],
    ['light', true, 'light'],
    ['system', true, 'dark'],
    ['system', false, 'light'],
  ] as const)('%s with the system preferring dark=%s looks %s', (setting, prefersDark, look) => {
    expect(effectiveLook(setting, prefersDark)).toBe(look);
  });

  it('sets exactly one mark', () => {
    const root = document.documentElement;
    root.classList.add('light', 'dark');
    applyTheme('light', { root })();
    expect([...root.classList]).toEqual(['light']);
  });

  it('marking the look alone stores nothing and leaves no watch behind', () => {
    const media = fakeMedia(false);
    markLook('system', { root: document.documentElement, matchMedia: media.matchMedia });
    expect([...document.documentElement.classList]).toEqual(['light']);
    expect(localStorage.getItem('theme')).toBeNull();
    expect(media.listenerCount()).toBe(0);
  });

  it('follows the operating system live while on system, and stops when the setting changes', () => {
    const root = document.documentElement;
    const media = fakeMedia(true);
    const stop = applyTheme('system', { root, matchMedia: media.matchMedia });
    expect(root.classList.contains('dark')).toBe(true);
    media.flip(false);
    expect([...root.classList]).toEqual(['light']);
    media.flip(true);
    expect([...root.classList]).toEqual(['dark']);

    stop();
    applyTheme('light', { root, matchMedia: media.matchMedia });
    expect(media.listenerCount()).toBe(0);
    media.flip(true);
    expect([...root.classList]).toEqual(['light']);
  });

  it("on system takes the desktop's stated preference over the engine's query, live, and the query where none is stated", () => {
    const root = document.documentElement;
    const media = fakeMedia(false);
    const host = createFakeHost();
    const stop = applyTheme('system', {
      root,
      matchMedia: media.matchMedia,
      watchDesktopScheme: host.watchColorScheme,
    });
    expect([...root.classList]).toEqual(['light']);
    host.setColorScheme('dark');
    expect([...root.classList]).toEqual(['dark']);
    media.flip(false);
    expect([...root.classList]).toEqual(['dark']);
    host.setColorScheme(null);
    expect([...root.classList]).toEqual(['light']);
    media.flip(true);
    expect([...root.classList]).toEqual(['dark']);
    host.setColorScheme('light');
    expect([...root.classList]).toEqual(['light']);

    stop();
    host.setColorScheme('dark');
    expect([...root.classList]).toEqual(['light']);
    expect(media.listenerCount()).toBe(0);
  });
});
