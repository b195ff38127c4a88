import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LrcResult } from '../../bridge';
import type { Track } from '../../domain/track';
import { LyricsView, type LyricsClock } from './LyricsView';
import type { ReadLrc } from './lyricsSource';

const track = (path: string, fields: Partial<Track> = {}): Track => ({
  id: path,
  name: path,
  artist: 'X',
  album: 'Y',
  duration: 100,
  size: 1,
  path,
  ...fields,
});

/** A host whose answers the test hands out, one per asked path, in any order. */
function deferredHost() {
  const pending = new Map<string, (result: LrcResult) => void>();
  const readLrc: ReadLrc = vi.fn((path: string) => new Promise<LrcResult>((resolve) => pending.set(path, resolve)));
  const answer = async (path: string, content: string | null) => {
    const resolve = pending.get(path);
    if (!resolve) throw new Error(`nothing asked for ${path}`);
    pending.delete(path);
    await act(async () =>
      resolve(content === null ? { success: false, error: 'LRC file not found' } : { success: true, content }),
    );
  };
  return { readLrc, answer };
}

const lineTexts = () => [...document.querySelectorAll('[data-testid="lyrics-column"] p')].map((p) => p.textContent);
const currentLine = () => document.querySelector('[aria-current="true"]')?.textContent ?? null;

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('LyricsView states', () => {
  it('shows the invitation without a track, in the interface language', () => {
    render(<LyricsView track={null} currentTime={0} lang="he" readLrc={vi.fn()} />);
    expect(screen.getByText('בחר שיר להשמעה')).toBeTruthy();
    expect(screen.getByText('מילים מסונכרנות יוצגו כאן.')).toBeTruthy();
  });

  it('shows loading until the answer comes, then the hint when there are no lines', async () => {
    const host = deferredHost();
    render(<LyricsView track={track('/m/a.mp3')} currentTime={0} lang="en" readLrc={host.readLrc} />);
    expect(screen.getByText('Loading lyrics...')).toBeTruthy();
    expect(host.readLrc).toHaveBeenCalledWith('/m/a.mp3');
    await host.answer('/m/a.mp3', null);
    expect(screen.getByText('No synced lyrics available')).toBeTruthy();
    // The backquotes around .lrc are shown.
    expect(
      screen.getByText(
        'Place a synced lyrics file (`.lrc`) with the same name in the same folder next to the music file.',
      ),
    ).toBeTruthy();
  });

  it('shows the lines in time order, each in its own direction, an empty one as a pause mark', async () => {
    const host = deferredHost();
    render(<LyricsView track={track('/m/a.mp3')} currentTime={0} lang="he" readLrc={host.readLrc} />);
    await host.answer('/m/a.mp3', '[00:09.00]Hello שלום\n[00:03.00]\n[00:01.00]First');
    expect(lineTexts()).toEqual(['First', '• • •', 'Hello שלום']);
    const paragraphs = [...document.querySelectorAll('[data-testid="lyrics-column"] p')];
    expect(paragraphs.every((p) => p.getAttribute('dir') === 'auto')).toBe(true);
  });
});

describe('LyricsView loading', () => {
  it('never shows the previous track’s lines under the next, whatever order the answers come in', async () => {
    const host = deferredHost();
    const view = render(<LyricsView track={track('/m/a.mp3')} currentTime={0} readLrc={host.readLrc} />);
    await host.answer('/m/a.mp3', '[00:00.50]Old song');
    expect(lineTexts()).toEqual(['Old song']);

    // Switch twice quickly; the answers come back out of order.
    view.rerender(<LyricsView track={track('/m/b.mp3')} currentTime={0} readLrc={host.readLrc} />);
    expect(lineTexts()).toEqual([]);
    expect(screen.getByText('טוען מילים...')).toBeTruthy();
    view.rerender(<LyricsView track={track('/m/c.mp3')} currentTime={0} readLrc={host.readLrc} />);
    await host.answer('/m/b.mp3', '[00:00.50]Middle song');
    expect(lineTexts()).toEqual([]);
    expect(screen.getByText('טוען מילים...')).toBeTruthy();
    await host.answer('/m/c.mp3', '[00:00.50]New song');
    expect(lineTexts()).toEqual(['New song']);
  });

  it('reads again for a new version of the same track (its fields updated)', async () => {
    const host = deferredHost();
    const first = track('/m/a.mp3');
    const view = render(<LyricsView track={first} currentTime={0} readLrc={host.readLrc} />);
    await host.answer('/m/a.mp3', '[00:01.00]Before');
    view.rerender(<LyricsView track={{ ...first, name: 'Renamed' }} currentTime={0} readLrc={host.readLrc} />);
    expect(host.readLrc).toHaveBeenCalledTimes(2);
    await host.answer('/m/a.mp3', '[00:01.00]After');
    expect(lineTexts()).toEqual(['After']);
  });
});

describe('LyricsView current line', () => {
  const lrc = '[00:05.00]One\n[00:10.00]Two\n[00:20.00]Three';

  it('highlights nothing and scrolls nowhere before the first line, then the line whose time has come', async () => {
    const scrollTo = vi.spyOn(Element.prototype, 'scrollTo');
    const host = deferredHost();
    const a = track('/m/a.mp3');
    const view = render(<LyricsView track={a} currentTime={4.99} readLrc={host.readLrc} />);
    await host.answer('/m/a.mp3', lrc);
    expect(currentLine()).toBeNull();
    expect(scrollTo).not.toHaveBeenCalled();

    view.rerender(<LyricsView track={a} currentTime={10} readLrc={host.readLrc} />);
    expect(currentLine()).toBe('Two');
    expect(scrollTo).toHaveBeenCalledTimes(1);
    expect(scrollTo.mock.calls[0][0]).toMatchObject({ behavior: 'smooth' });

    // Within the same line nothing scrolls again.
    view.rerender(<LyricsView track={a} currentTime={15} readLrc={host.readLrc} />);
    expect(scrollTo).toHaveBeenCalledTimes(1);
  });

  it('lays out only the lines around the current one of a file of thousands', async () => {
    const host = deferredHost();
    const a = track('/m/a.mp3');
    // A line a second for well over an hour.
    const lrc = Array.from({ length: 5000 }, (_, i) => {
      const m = String(Math.floor(i / 60)).padStart(2, '0');
      const s = String(i % 60).padStart(2, '0');
      return `[${m}:${s}.00]Line ${i}`;
    }).join('\n');
    const view = render(<LyricsView track={a} currentTime={0} readLrc={host.readLrc} />);
    await host.answer('/m/a.mp3', lrc);
    expect(currentLine()).toBe('Line 0');
    expect(lineTexts()[0]).toBe('Line 0');
    expect(lineTexts().length).toBeLessThanOrEqual(100);

    for (const seconds of [2500.5, 4999]) {
      view.rerender(<LyricsView track={a} currentTime={seconds} readLrc={host.readLrc} />);
      const index = Math.floor(seconds);
      expect(currentLine()).toBe(`Line ${index}`);
      const shown = lineTexts();
      expect(shown.length).toBeLessThanOrEqual(100);
      // At least a screenful before and after the current line, where the file has them, in order.
      const at = shown.indexOf(`Line ${index}`);
      expect(at).toBeGreaterThanOrEqual(40);
      expect(shown.length - at - 1).toBeGreaterThanOrEqual(Math.min(40, 4999 - index));
      expect(shown[at - 1]).toBe(`Line ${index - 1}`);
    }
  });

  it('while playing moves the highlight at the next line’s time, between the controller’s updates', async () => {
    vi.useFakeTimers();
    const host = deferredHost();
    const a = track('/m/a.mp3');
    let position = 4;
    const clock: LyricsClock = { isPlaying: true, speed: 1, readPosition: () => position };
    render(<LyricsView track={a} currentTime={4} readLrc={host.readLrc} clock={clock} />);
    await host.answer('/m/a.mp3', lrc);
    expect(currentLine()).toBeNull();
    position = 4.99; // the wake finds the line not quite due yet, and waits again
    await act(async () => vi.advanceTimersByTime(1010));
    expect(currentLine()).toBeNull();
    position = 5.01;
    await act(async () => vi.advanceTimersByTime(20));
    expect(currentLine()).toBe('One');
  });

  it('sets no timer while paused', async () => {
    vi.useFakeTimers();
    const host = deferredHost();
    const readPosition = vi.fn(() => 6);
    render(
      <LyricsView
        track={track('/m/a.mp3')}
        currentTime={4}
        readLrc={host.readLrc}
        clock={{ isPlaying: false, speed: 1, readPosition }}
      />,
    );
    await host.answer('/m/a.mp3', lrc);
    await act(async () => vi.advanceTimersByTime(5000));
    expect(readPosition).not.toHaveBeenCalled();
    expect(currentLine()).toBeNull();
  });
});
