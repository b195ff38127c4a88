import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App } from './App';
import { setHost } from '../host';
import { createFakeHost, type FakeHost } from '../host/fake';
import type { ScannedFolder } from '../library/model';

const scannedTrack = (path: string, duration: number) => ({
  id: path,
  name: path.split('/').pop()!.replace('.mp3', ''),
  artist: 'Unknown Artist',
  album: 'Unknown Album',
  duration,
  size: 1,
  coverUrl: null,
  lyrics: null,
  path,
  metadataLoaded: false,
});

function library(path = '/music'): ScannedFolder {
  return {
    name: 'music',
    path,
    tracks: [scannedTrack(`${path}/one.mp3`, 100), scannedTrack(`${path}/short.mp3`, 3)],
    subfolders: [
      { name: 'Sub', path: `${path}/Sub`, subfolders: [], tracks: [scannedTrack(`${path}/Sub/two.mp3`, 0)] },
    ],
  };
}

let host: FakeHost;

beforeEach(() => {
  host = createFakeHost();
  setHost(host);
  localStorage.clear();
  document.documentElement.className = '';
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('App start-up', () => {
  it('starts in Hebrew on the library view with the dark look, and writes the defaults back', () => {
    render(<App />);
    expect(screen.getByTestId('body-row').getAttribute('dir')).toBe('rtl');
    expect(screen.getByTestId('library-view').getAttribute('dir')).toBe('rtl');
    expect(screen.getByText('טרם נטענה ספרייה')).toBeTruthy();
    expect(localStorage.getItem('tunova-lang')).toBe('he');
    expect(localStorage.getItem('theme')).toBe('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(host.calls).toEqual([]);
    // The document's language and direction follow the interface's, for assistive technology.
    expect(document.documentElement.lang).toBe('he');
    expect(document.documentElement.dir).toBe('rtl');
  });

  it('rescans the stored folder with the overlay up and live counters, then shows the tree', async () => {
    localStorage.setItem('tunova-library-path', '/music');
    localStorage.setItem('tunova-lang', 'en');
    let finish!: () => void;
    host.handle('scan_directory_native', () => new Promise((resolve) => (finish = () => resolve(library()))));
    render(<App />);
    expect(host.calls).toEqual([{ command: 'scan_directory_native', args: { dirPath: '/music', library: true } }]);
    const overlay = screen.getByTestId('scan-overlay');
    expect(within(overlay).getByText('Scanned 0 files')).toBeTruthy();
    act(() => host.emit('scan-progress', { filesSeen: 120, tracksFound: 37 }));
    expect(within(overlay).getByText('Scanned 120 files')).toBeTruthy();
    expect(within(overlay).getByText('Found 37 tracks')).toBeTruthy();
    await act(async () => finish());
    expect(screen.queryByTestId('scan-overlay')).toBeNull();
    expect(screen.getByTestId('library-line').textContent).toBe('music');
    expect(screen.getByText('Sub')).toBeTruthy();
    // A late progress report does not bring the overlay or its counts back.
    act(() => host.emit('scan-progress', { filesSeen: 999, tracksFound: 999 }));
    expect(screen.queryByTestId('scan-overlay')).toBeNull();
  });

  it('logs a failed restore, shows the empty library and keeps the stored path', async () => {
    localStorage.setItem('tunova-library-path', '/gone');
    host.handle('scan_directory_native', () => {
      throw 'Directory does not exist';
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    render(<App />);
    await waitFor(() => expect(screen.queryByTestId('scan-overlay')).toBeNull());
    expect(warn).toHaveBeenCalledWith('Failed to auto-restore library folder on startup:', 'Directory does not exist');
    expect(screen.getByText('טרם נטענה תיקיית מקור')).toBeTruthy();
    expect(localStorage.getItem('tunova-library-path')).toBe('/gone');
  });
});

describe('App navigation and language', () => {
  it('switching to English turns every region left to right at once and stores it', () => {
    render(<App />);
    fireEvent.click(screen.getByText('הגדרות'));
    expect(screen.getByTestId('settings-view').getAttribute('dir')).toBe('rtl');
    fireEvent.click(screen.getByText('English (LTR)'));
    expect(localStorage.getItem('tunova-lang')).toBe('en');
    expect(screen.getByTestId('body-row').getAttribute('dir')).toBe('ltr');
    expect(screen.getByTestId('footer').getAttribute('dir')).toBe('ltr');
    expect(screen.getByTestId('settings-view').getAttribute('dir')).toBe('ltr');
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual(['en', 'ltr']);
    expect(screen.getByText('Audio & Interface Settings')).toBeTruthy();
    // The credits and product cards close the settings, in the chosen language.
    expect(screen.getByText('Credits & About')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'https://tunova.app' }).getAttribute('href')).toBe('https://tunova.app');
    expect(screen.getByText('Product Information')).toBeTruthy();
    expect(
      screen.getByText('The app works completely locally and does not collect any data or require internet.'),
    ).toBeTruthy();
    fireEvent.click(screen.getByText('Live Radio'));
    expect(screen.getByTestId('radio-view').getAttribute('dir')).toBe('ltr');
    fireEvent.click(screen.getByText('Now Playing'));
    expect(screen.getByTestId('now-playing-view').getAttribute('dir')).toBe('ltr');
    expect(screen.getByText('Or drag files directly here')).toBeTruthy();
  });

  it('the theme card sets and stores the look', () => {
    render(<App />);
    fireEvent.click(screen.getByText('הגדרות'));
    fireEvent.click(screen.getByText('בהיר premium'));
    expect(document.documentElement.className).toBe('light');
    expect(localStorage.getItem('theme')).toBe('light');
  });

  it('playing from the library switches to now playing; the sidebar card shows only on other views', async () => {
    localStorage.setItem('tunova-library-path', '/music');
    host.handle('scan_directory_native', () => library());
    render(<App />);
    await screen.findByText('Sub');
    expect(screen.queryByTestId('now-playing-card')).toBeNull();
    fireEvent.click(screen.getByText('one'));
    expect(screen.getByTestId('now-playing-view')).toBeTruthy();
    expect(screen.queryByTestId('now-playing-card')).toBeNull();
    fireEvent.click(screen.getByText('ספריית תיקיות', { selector: 'nav span' }));
    // The track becomes current when the player reports its start, a moment later.
    const card = await screen.findByTestId('now-playing-card');
    expect(card.textContent).toContain('one');
    expect(card.textContent).toContain('▶ מנגן');
    fireEvent.click(card);
    expect(screen.getByTestId('now-playing-view')).toBeTruthy();
  });
});

describe('App onboarding folder choice', () => {
  it('loads every scanned track (no filter) into the queue without playing and shows the library', async () => {
    host.dialogAnswers.folder = '/music';
    host.handle('scan_directory_native', () => library());
    render(<App />);
    fireEvent.click(screen.getByText('מתנגן עכשיו'));
    await act(async () => fireEvent.click(within(screen.getByTestId('onboarding')).getByText('בחר תיקייה')));
    expect(screen.getByTestId('library-view')).toBeTruthy();
    expect(localStorage.getItem('tunova-library-path')).toBe('/music');
    // The first scanned track is current but paused.
    expect(screen.getByTestId('now-playing-card').textContent).toContain('one');
    expect(screen.getByTestId('now-playing-card').textContent).toContain('⏸ מושהה');
  });

  it('with a folder holding no tracks it sets the library, queues nothing and shows the library', async () => {
    host.dialogAnswers.folder = '/empty';
    host.handle('scan_directory_native', () => ({ name: 'empty', path: '/empty', tracks: [], subfolders: [] }));
    render(<App />);
    fireEvent.click(screen.getByText('מתנגן עכשיו'));
    await act(async () => fireEvent.click(within(screen.getByTestId('onboarding')).getByText('בחר תיקייה')));
    expect(screen.getByText('כל השירים סוננו')).toBeTruthy();
    fireEvent.click(screen.getByText('מתנגן עכשיו'));
    expect(screen.getByTestId('onboarding')).toBeTruthy();
  });
});

describe('App mini-player', () => {
  it('asks the window for the mini-player and back, with the controls disabled while nothing is current', async () => {
    render(<App />);
    await act(async () => fireEvent.click(screen.getByTitle('עבור למצב מיני-נגן')));
    const mini = screen.getByTestId('mini-player');
    expect(within(mini).getByText('אין שיר מתנגן')).toBeTruthy();
    for (const button of within(mini).getAllByRole('button').slice(1))
      expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(host.windowRequests).toEqual([{ miniPlayer: true }]);
    await act(async () => fireEvent.click(within(mini).getByText('נגן מלא')));
    expect(screen.queryByTestId('mini-player')).toBeNull();
    expect(host.windowRequests).toEqual([{ miniPlayer: true }, { miniPlayer: false }]);
  });

  it('flips the layout even when the window refuses, and logs it', async () => {
    host.setMiniPlayer = async () => {
      throw 'refused';
    };
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<App />);
    await act(async () => fireEvent.click(screen.getByTitle('עבור למצב מיני-נגן')));
    expect(screen.getByTestId('mini-player')).toBeTruthy();
    expect(error).toHaveBeenCalledWith('Failed to toggle MiniPlayer size:', 'refused');
  });
});

describe('App drop overlay', () => {
  it('shows while something is dragged over the window and hides on leave or drop', () => {
    render(<App />);
    fireEvent.dragEnter(window);
    fireEvent.dragEnter(window);
    expect(screen.getByTestId('drop-overlay')).toBeTruthy();
    fireEvent.dragLeave(window);
    expect(screen.getByTestId('drop-overlay')).toBeTruthy();
    fireEvent.dragLeave(window);
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
    fireEvent.dragEnter(window);
    fireEvent.drop(window);
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
  });
});

describe('App queue panel', () => {
  const stored = [
    {
      id: 0,
      name: 'Morning',
      currentIndex: -1,
      trackMeta: [
        { id: '/m/one.mp3', name: 'one', artist: 'Noa', album: 'A' },
        { id: '/m/two.mp3', name: 'two', artist: 'Avi', album: 'A' },
      ],
    },
  ];
  const queueButton = () => screen.getByRole('button', { name: 'תור השמעה' });
  const catcher = () => document.querySelector<HTMLElement>('.fixed.inset-0.bg-black\\/10');

  it('opens as a drawer from the player bar, shuts from its catcher, and keeps its search while shut', () => {
    localStorage.setItem('tunova-queues', JSON.stringify(stored));
    render(<App />);
    expect(screen.queryByTestId('queue-panel')).toBeNull();
    fireEvent.click(queueButton());
    const drawer = screen.getByTestId('queue-drawer');
    expect(within(drawer).getByTestId('queue-button').textContent).toBe('Morning2');
    fireEvent.change(within(drawer).getByRole('textbox'), { target: { value: 'avi' } });
    expect(within(drawer).getAllByTestId('queue-row')).toHaveLength(1);
    fireEvent.click(catcher()!);
    expect(screen.queryByTestId('queue-panel')).toBeNull();
    fireEvent.click(queueButton());
    expect((within(screen.getByTestId('queue-drawer')).getByRole('textbox') as HTMLInputElement).value).toBe('avi');
    fireEvent.click(screen.getByRole('button', { name: 'סגור תור' }));
    expect(screen.queryByTestId('queue-drawer')).toBeNull();
  });

  it('pins into a column beside the view at once, stays pinned after shutting, and the column starts afresh', () => {
    localStorage.setItem('tunova-queues', JSON.stringify(stored));
    render(<App />);
    fireEvent.click(queueButton());
    fireEvent.change(screen.getByRole('textbox', { name: 'חיפוש בתור ההשמעה...' }), { target: { value: 'avi' } });
    fireEvent.click(screen.getByRole('button', { name: 'הצמד תור' }));
    const column = screen.getByTestId('queue-column');
    expect(screen.queryByTestId('queue-drawer')).toBeNull();
    expect(catcher()).toBeNull();
    expect(within(column).getByRole('button', { name: 'בטל הצמדה' })).toBeTruthy();
    expect((within(column).getByRole('textbox') as HTMLInputElement).value).toBe('');
    // The column stands in the main region's row, before the view.
    expect(column.nextElementSibling?.contains(screen.getByTestId('library-view'))).toBe(true);
    fireEvent.click(within(column).getByRole('button', { name: 'סגור תור' }));
    expect(screen.queryByTestId('queue-column')).toBeNull();
    fireEvent.click(queueButton());
    expect(screen.getByTestId('queue-column')).toBeTruthy();
    // Unpinned, it is the drawer again, with the drawer's own search.
    fireEvent.click(screen.getByRole('button', { name: 'בטל הצמדה' }));
    expect((within(screen.getByTestId('queue-drawer')).getByRole('textbox') as HTMLInputElement).value).toBe('avi');
  });

  it('changes the queues only through the store: a rename is stored at once', () => {
    localStorage.setItem('tunova-queues', JSON.stringify(stored));
    render(<App />);
    fireEvent.click(queueButton());
    fireEvent.click(screen.getByRole('button', { name: 'שנה שם' }));
    const field = screen.getByRole('textbox', { name: 'שם התור' });
    fireEvent.change(field, { target: { value: 'Evening' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByTestId('queue-button').textContent).toBe('Evening2');
    expect(JSON.parse(localStorage.getItem('tunova-queues')!)[0].name).toBe('Evening');
  });
});
