// The smart playlists inside the page's root: fed by the library tree and the
// statistics store, following the statistics live, and playing a row outside
// every queue.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { AudioEngine, setInstance } from '../audio/engine';
import { createFakeAudio } from '../audio/testing/fakeAudio';
import { setHost } from '../host';
import { createFakeHost } from '../host/fake';
import type { ScannedFolder } from '../library/model';
import type { PlaybackSession } from '../playback/session';
import { App } from './App';

const scanned = (path: string) => ({
  id: path,
  name: path.split('/').pop()!,
  artist: 'Unknown Artist',
  album: 'Unknown Album',
  duration: 100,
  size: 1,
  coverUrl: null,
  lyrics: null,
  path,
  metadataLoaded: true,
});
const library: ScannedFolder = {
  name: 'music',
  path: '/music',
  tracks: [scanned('/music/a.mp3'), scanned('/music/b.mp3')],
  subfolders: [{ name: 'Sub', path: '/music/Sub', subfolders: [], tracks: [scanned('/music/Sub/c.mp3')] }],
};

let engine: AudioEngine;

beforeEach(() => {
  const host = createFakeHost();
  host.handle('scan_directory_native', () => library);
  setHost(host);
  localStorage.clear();
  localStorage.setItem('tunova-lang', 'en');
  localStorage.setItem('tunova-library-path', '/music');
  localStorage.setItem('tunova-track-stats', JSON.stringify({ '/music/b.mp3': { playCount: 2, lastPlayed: 10 } }));
  engine = new AudioEngine(createFakeAudio().deps);
  setInstance(engine);
});

afterEach(() => {
  setInstance(null);
  engine.dispose();
});

const session = () => (window as unknown as { __tunovaPlayback: PlaybackSession }).__tunovaPlayback;
const count = (kind: string) => screen.getByTestId(`smart-list-${kind}`).textContent;
const nav = (name: string) => within(screen.getByTestId('sidebar')).getByRole('button', { name });
const rowNames = () => screen.getAllByTestId('smart-row').map((r) => r.textContent);

describe('smart playlists in the library view', () => {
  it('follow the statistics live, keep their selection across views, and play a row outside the queue', async () => {
    render(<App />);
    await waitFor(() => expect(count('never')).toBe('2Never Played'));
    expect([count('recent'), count('most'), count('top')]).toEqual(['1Recently Played', '1Most Played', '0Top Rated']);

    fireEvent.click(screen.getByTestId('smart-list-most'));
    expect(rowNames()).toEqual(['1b.mp32 plays']);
    expect(screen.queryByTestId('library-view')).toBeNull();

    // A track played to its end moves in at once and leaves "Never Played".
    act(() => {
      session().stats.countPlay('/music/Sub/c.mp3', 20);
      session().stats.countPlay('/music/Sub/c.mp3', 30);
      session().stats.countPlay('/music/Sub/c.mp3', 40);
    });
    expect(rowNames()).toEqual(['1c.mp33 plays', '2b.mp32 plays']);
    expect(count('never')).toBe('1Never Played');

    // The selection stays while another view is shown.
    fireEvent.click(nav('Live Radio'));
    fireEvent.click(nav('Folder Library'));
    expect(screen.getByTestId('smart-list-view')).toBeTruthy();

    // Playing a row leaves the active queue and its current entry alone.
    act(() => session().queues.onPlayTracks([scanned('/music/a.mp3'), scanned('/music/b.mp3')]));
    fireEvent.click(nav('Folder Library'));
    await act(async () => session().queues.onPlayTrackAtIndex(1));
    const before = session().queues.activeQueue;
    await act(async () => fireEvent.click(screen.getAllByTestId('smart-row')[0]));
    await waitFor(() => expect(session().controller.getSnapshot().currentTrack?.path).toBe('/music/Sub/c.mp3'));
    expect(session().queues.activeQueue.tracks).toEqual(before.tracks);
    expect(session().queues.activeQueue.currentIndex).toBe(1);
    expect(screen.getAllByTestId('smart-row')[0].getAttribute('aria-current')).toBe('true');

    // Clicking the selected list's button again goes back to the folders.
    fireEvent.click(screen.getByTestId('smart-list-most'));
    expect(screen.getByTestId('library-view')).toBeTruthy();
  }, 30_000);

  it('a list by rules is made in the editor, follows the statistics, is renamed, copied and deleted, and is kept', async () => {
    render(<App />);
    await waitFor(() => expect(count('never')).toBe('2Never Played'));

    fireEvent.click(screen.getByTestId('rule-list-new'));
    const editor = screen.getByTestId('rule-list-editor');
    fireEvent.change(within(editor).getByTestId('rule-list-name'), { target: { value: 'Played ones' } });
    fireEvent.click(within(editor).getByTestId('rule-list-add-rule'));
    fireEvent.change(within(editor).getByTestId('rule-field'), { target: { value: 'plays' } });
    fireEvent.change(within(editor).getByTestId('rule-op'), { target: { value: 'greater' } });
    // A number rule without its number cannot be kept, and says so.
    fireEvent.change(within(editor).getByTestId('rule-value'), { target: { value: '' } });
    fireEvent.click(within(editor).getByTestId('rule-list-save'));
    expect(within(editor).getByTestId('rule-list-problem').textContent).toBe('A rule has a value that is not valid.');
    fireEvent.change(within(editor).getByTestId('rule-value'), { target: { value: '0' } });
    fireEvent.click(within(editor).getByTestId('rule-list-save'));

    // Saved, the list is selected and counts what its rules take, live.
    expect(screen.queryByTestId('rule-list-editor')).toBeNull();
    expect(screen.getByTestId('smart-list-title').textContent).toBe('Played ones');
    expect(rowNames()).toEqual(['1b.mp32 plays']);
    act(() => session().stats.countPlay('/music/a.mp3', 20));
    expect(rowNames()).toEqual(['1a.mp31 play', '2b.mp32 plays']);
    expect(screen.getByTestId('rule-list-count').textContent).toBe('2');

    fireEvent.click(screen.getByTestId('rule-list-duplicate'));
    expect(screen.getAllByTestId('rule-list-button').map((b) => b.textContent)).toEqual([
      '2Played ones',
      '2Played ones (2)',
    ]);
    fireEvent.click(screen.getByTestId('rule-list-edit'));
    fireEvent.change(screen.getByTestId('rule-list-name'), { target: { value: 'Copy' } });
    fireEvent.click(screen.getByTestId('rule-list-save'));
    fireEvent.click(screen.getAllByTestId('rule-list-button')[0]);
    fireEvent.click(screen.getByTestId('rule-list-edit'));
    fireEvent.click(screen.getByTestId('rule-list-delete'));
    fireEvent.click(screen.getByTestId('rule-list-delete'));
    expect(screen.getAllByTestId('rule-list-button').map((b) => b.textContent)).toEqual(['2Copy']);
    expect(screen.getByTestId('library-view')).toBeTruthy();

    const stored = JSON.parse(localStorage.getItem('tunova-rule-lists') ?? '[]') as { name: string; rules: unknown }[];
    expect(stored.map((l) => [l.name, l.rules])).toEqual([['Copy', [{ field: 'plays', op: 'greater', value: 0 }]]]);
  }, 30_000);
});
