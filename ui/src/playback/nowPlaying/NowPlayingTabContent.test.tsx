// The tabs over a real playback session (fake audio, storage in memory):
// ratings and bookmarks land in the stores and their stored maps, keyed by
// the file's path; the bookmark refusals; the lyrics asked for the track.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioEngine } from '../../audio/engine';
import { createFakeAudio } from '../../audio/testing/fakeAudio';
import type { Track } from '../../domain/track';
import { setHost } from '../../host';
import { createFakeHost } from '../../host/fake';
import { createPlaybackSession, type PlaybackSession } from '../session';
import { NowPlayingTabContent, type NowPlayingTabId } from './NowPlayingTabContent';

function memoryStorage() {
  const data = new Map<string, string>();
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

const file = (path: string, duration = 200): Track => ({
  id: path,
  name: path.split('/').pop()!,
  artist: 'X',
  album: 'Y',
  duration,
  size: 1,
  path,
  metadataLoaded: true,
});

let session: PlaybackSession;
let storage: ReturnType<typeof memoryStorage>;
let stop: () => void;

beforeEach(() => {
  setHost(createFakeHost());
  storage = memoryStorage();
  session = createPlaybackSession({ engine: new AudioEngine(createFakeAudio().deps), storage });
  stop = session.start();
});

afterEach(() => {
  stop();
  session.engine.dispose();
});

async function play(track: Track) {
  await act(async () => {
    session.queues.onPlayTracks([track]);
    await new Promise((r) => setTimeout(r, 0));
  });
}

const stored = (key: string) => JSON.parse(storage.data.get(key)!) as Record<string, unknown>;

function renderTab(
  tab: NowPlayingTabId,
  extra: { showMessage?: (text: string) => void; lang?: 'he' | 'en'; tagLyrics?: string | null } = {},
) {
  const readLrc = vi.fn().mockResolvedValue({ success: false, error: 'LRC file not found' });
  const readEmbedded = vi.fn().mockResolvedValue(extra.tagLyrics ?? null);
  const view = render(
    <NowPlayingTabContent
      session={session}
      lang={extra.lang ?? 'en'}
      tab={tab}
      readLrc={readLrc}
      readEmbedded={readEmbedded}
      showMessage={extra.showMessage}
    />,
  );
  return { view, readLrc, readEmbedded };
}

describe('the cover tab over the session', () => {
  it('stores a rating by the file’s path, shared by every copy of that file', async () => {
    await play(file('/m/song.mp3'));
    renderTab('vinyl');
    fireEvent.click(screen.getByRole('button', { name: 'Rate 4 stars' }));
    expect(stored('tunova-track-stats')).toEqual({ '/m/song.mp3': { rating: 4 } });
    // Another entry of the same file (another id, as a second queue's copy) shows the same rating.
    await play({ ...file('/m/song.mp3'), id: 'copy' });
    expect(screen.getByRole('button', { name: 'Rate 4 stars' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Rate 4 stars' }));
    expect(stored('tunova-track-stats')).toEqual({ '/m/song.mp3': { rating: 0 } });
  });

  it('shows the play count the controller counted and sets the speed through the settings', async () => {
    session.stats.countPlay('/m/song.mp3');
    session.stats.countPlay('/m/song.mp3');
    await play(file('/m/song.mp3'));
    renderTab('vinyl');
    expect(screen.getByTestId('play-count').textContent).toBe('Played: 2');
    fireEvent.change(screen.getByTestId('cover-speed'), { target: { value: '1.5' } });
    expect(session.settings.get('speed')).toBe(1.5);
    expect(screen.getByText('Playback Speed: 1.50x')).toBeTruthy();
  });
});

describe('the bookmarks tab over the session', () => {
  it('adds at the controller’s position with the default note, keeps both at equal times in order, jumps and deletes', async () => {
    await play(file('/m/song.mp3'));
    act(() => session.controller.seek(75 * 60 + 3));
    renderTab('bookmarks');
    const field = screen.getByTestId('bookmark-note') as HTMLInputElement;
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    fireEvent.change(field, { target: { value: '  second  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(field.value).toBe('');
    expect(screen.getAllByTestId('bookmark-time').map((e) => e.textContent)).toEqual(['75:03', '75:03']);
    expect(screen.getAllByTestId('bookmark-note-text').map((e) => e.textContent)).toEqual(['No note', 'second']);
    const map = stored('tunova-bookmarks') as Record<string, { note: string; timestamp: number }[]>;
    expect(map['/m/song.mp3'].map((b) => [b.timestamp, b.note])).toEqual([
      [4503, 'No note'],
      [4503, 'second'],
    ]);

    const seek = vi.spyOn(session.controller, 'seek');
    act(() => session.controller.seek(10));
    seek.mockClear();
    fireEvent.click(screen.getAllByTestId('bookmark-note-text')[1]);
    expect(seek).toHaveBeenCalledWith(4503);

    seek.mockClear();
    for (const button of screen.getAllByRole('button', { name: 'Delete bookmark' })) fireEvent.click(button);
    expect(seek).not.toHaveBeenCalled();
    expect(screen.getByText('No bookmarks for this track yet.')).toBeTruthy();
    // The track's member is gone from the stored map.
    expect(stored('tunova-bookmarks')).toEqual({});
  });

  it.each([
    ['a track whose length is not yet known', file('/m/new.mp3', 0)],
    ['a live station', { ...file('http://radio.example/live', Infinity), name: 'Live' }],
  ])('refuses %s with the message, keeping the note', async (_label, track) => {
    await play(track);
    const showMessage = vi.fn();
    renderTab('bookmarks', { lang: 'he', showMessage });
    const field = screen.getByTestId('bookmark-note') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'note' } });
    fireEvent.click(screen.getByRole('button', { name: 'הוסף' }));
    expect(showMessage).toHaveBeenCalledWith('סימניות אינן נתמכות בשידורי רדיו חיים.');
    expect(field.value).toBe('note');
    expect(stored('tunova-bookmarks')).toEqual({});
  });
});

describe('the other tabs over the session', () => {
  it('asks for the LRC file beside the current track, then for the lyrics in its tags', async () => {
    await play(file('/m/with lyrics.mp3'));
    const { readLrc, readEmbedded } = renderTab('lyrics');
    expect(readLrc).toHaveBeenCalledWith('/m/with lyrics.mp3');
    expect(await screen.findByText('No synced lyrics available')).toBeTruthy();
    expect(readEmbedded).toHaveBeenCalledWith('/m/with lyrics.mp3');
  });

  it('a line chosen in the lyrics moves the player there', async () => {
    await play(file('/m/song.mp3'));
    renderTab('lyrics', { tagLyrics: '[00:01.00]One\n[00:42.50]Later' });
    fireEvent.click(await screen.findByRole('button', { name: 'Later' }));
    expect(session.engine.getCurrentTime()).toBe(42.5);
  });

  it('shows the visualizer with its caption, the flat line drawn while paused', async () => {
    await play(file('/m/song.mp3'));
    act(() => session.controller.pause());
    const ctx = {
      clearRect: vi.fn(),
      beginPath: vi.fn(),
      moveTo: vi.fn(),
      lineTo: vi.fn(),
      stroke: vi.fn(),
      fillRect: vi.fn(),
    };
    const getContext = vi
      .spyOn(HTMLCanvasElement.prototype, 'getContext')
      .mockReturnValue(ctx as unknown as CanvasRenderingContext2D);
    try {
      renderTab('visualizer', { lang: 'he' });
      expect(screen.getByTestId('visualizer-canvas')).toBeTruthy();
      expect(screen.getByText('ספקטרום תדרים · Web Audio API')).toBeTruthy();
      expect(ctx.stroke).toHaveBeenCalledTimes(1);
      expect(ctx.fillRect).not.toHaveBeenCalled();
    } finally {
      getContext.mockRestore();
    }
  });

  it('shows nothing without a current track', () => {
    const { view } = renderTab('vinyl');
    expect(view.container.innerHTML).toBe('');
  });
});
