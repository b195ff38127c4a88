import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { LibraryView, type LibraryViewProps } from './LibraryView';
import { createElectronAPI, setHostFacade, type ElectronAPI } from '../bridge';
import { setHost } from '../host';
import { createFakeHost, type FakeHost } from '../host/fake';
import type { Folder } from './model';
import type { Track } from '../domain/track';

const track = (dir: string, file: string, duration = 200, extra: Partial<Track> = {}): Track => {
  const path = `${dir}/${file}.mp3`;
  return { id: path, name: file, artist: 'Unknown Artist', album: 'Unknown Album', duration, size: 10, path, ...extra };
};

function makeTree(): Folder {
  return {
    name: 'Music',
    path: '/m',
    tracks: [track('/m', 'Root Song', 200, { artist: 'Rooty', album: 'Lovely Days' })],
    subfolders: [
      {
        name: 'Artist A',
        path: '/m/A',
        tracks: [track('/m/A', 'Alpha'), track('/m/A', 'Short', 10)],
        subfolders: [{ name: 'Album 1', path: '/m/A/1', tracks: [track('/m/A/1', 'Deep One')], subfolders: [] }],
      },
      { name: 'Jingles', path: '/m/J', tracks: [track('/m/J', 'Tiny', 5)], subfolders: [] },
      {
        name: 'Nested only',
        path: '/m/N',
        tracks: [],
        subfolders: [{ name: 'Inner', path: '/m/N/i', tracks: [track('/m/N/i', 'Inside')], subfolders: [] }],
      },
    ],
  };
}

let host: FakeHost;

function setup(overrides: Partial<LibraryViewProps> = {}) {
  const props: LibraryViewProps = {
    rootFolder: makeTree(),
    exclusionEnabled: true,
    exclusionThreshold: 30,
    onPlayTracks: vi.fn(),
    onAddTracks: vi.fn(),
    isScanning: false,
    onSelectFolder: vi.fn(),
    lang: 'he',
    ...overrides,
  };
  const utils = render(<LibraryView {...props} />);
  return { props, ...utils };
}

const folderRow = (name: string) => screen.getByText(name).closest('[data-testid="folder-row"]') as HTMLElement;
const names = (tracks: Track[]) => tracks.map((t) => t.name);
const search = () => screen.getByRole('textbox');
const resultsHeading = () => within(screen.getByTestId('library-search-results')).getByRole('heading');

beforeEach(() => {
  host = createFakeHost();
  setHost(host);
});
afterEach(() => {
  vi.useRealTimers();
  setHostFacade(null);
});

describe('LibraryView without a library', () => {
  it('shows the empty state and neither search nor play buttons', () => {
    setup({ rootFolder: null });
    expect(screen.getByText('טרם נטענה תיקיית מקור')).toBeTruthy();
    expect(screen.getByText('לחץ על "בחר תיקייה" כדי לטעון ולנהל את השירים מהמחשב שלך.')).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryByText('נגן הכל')).toBeNull();
    expect(screen.getByTestId('library-view').getAttribute('dir')).toBe('rtl');
  });

  it('speaks English left to right', () => {
    setup({ rootFolder: null, lang: 'en' });
    expect(screen.getByText('No library loaded yet')).toBeTruthy();
    expect(screen.getByRole('button', { name: /Select Folder/ })).toBeTruthy();
    expect(screen.getByTestId('library-view').getAttribute('dir')).toBe('ltr');
  });
});

describe('LibraryView tree', () => {
  it('opens only the root, with filtered counts, subfolders before tracks', () => {
    setup();
    const rows = screen.getAllByTestId(/folder-row|track-row/).map((r) => r.querySelector('.text-sm')?.textContent);
    expect(rows).toEqual(['Music', 'Artist A', 'Nested only', 'Root Song']);
    expect(within(folderRow('Music')).getByTestId('folder-count').textContent).toBe('4');
    expect(within(folderRow('Artist A')).getByTestId('folder-count').textContent).toBe('2');
    // The folder holding only a too-short track is not shown at all.
    expect(screen.queryByText('Jingles')).toBeNull();
    expect(folderRow('Music').getAttribute('aria-expanded')).toBe('true');
    expect(folderRow('Artist A').getAttribute('aria-expanded')).toBe('false');
  });

  it('expands and collapses a folder, and plays a single track on click', () => {
    const { props } = setup();
    fireEvent.click(folderRow('Artist A'));
    expect(screen.getByText('Alpha')).toBeTruthy();
    expect(screen.getByText('Album 1')).toBeTruthy();
    expect(screen.queryByText('Short')).toBeNull();
    fireEvent.click(screen.getByText('Alpha'));
    expect(props.onPlayTracks).toHaveBeenCalledWith([expect.objectContaining({ name: 'Alpha' })]);
    fireEvent.click(folderRow('Artist A'));
    expect(screen.queryByText('Alpha')).toBeNull();
  });

  it('plays and adds a whole folder, also one whose tracks lie only in subfolders', () => {
    const { props } = setup();
    fireEvent.click(within(folderRow('Artist A')).getByTitle('נגן תיקייה'));
    expect(names(vi.mocked(props.onPlayTracks).mock.calls[0][0])).toEqual(['Alpha', 'Deep One']);
    fireEvent.click(within(folderRow('Nested only')).getByTitle('הוסף לתור'));
    expect(names(vi.mocked(props.onAddTracks).mock.calls[0][0])).toEqual(['Inside']);
    // The buttons do not toggle the row.
    expect(folderRow('Nested only').getAttribute('aria-expanded')).toBe('false');
  });

  it('play all gives the filtered flattened order; shuffle all the same tracks', () => {
    const { props } = setup();
    fireEvent.click(screen.getByText('נגן הכל'));
    expect(names(vi.mocked(props.onPlayTracks).mock.calls[0][0])).toEqual(['Root Song', 'Alpha', 'Deep One', 'Inside']);
    fireEvent.click(screen.getByText('ערבב הכל'));
    expect(names(vi.mocked(props.onPlayTracks).mock.calls[1][0]).sort()).toEqual([
      'Alpha',
      'Deep One',
      'Inside',
      'Root Song',
    ]);
  });

  it('shows the short tracks again when the filter is off, without a rescan', () => {
    const { rerender, props } = setup();
    rerender(<LibraryView {...props} exclusionEnabled={false} />);
    expect(screen.getByText('Jingles')).toBeTruthy();
    expect(within(folderRow('Music')).getByTestId('folder-count').textContent).toBe('6');
  });
});

describe('LibraryView all filtered', () => {
  const shortTree: Folder = {
    name: 'S',
    path: '/s',
    tracks: [track('/s', 'a', 3)],
    subfolders: [{ name: 'X', path: '/s/x', tracks: [track('/s/x', 'b', 4)], subfolders: [] }],
  };

  it('shows the notice with the threshold, keeps the search field, and ignores search text', () => {
    setup({ rootFolder: shortTree, exclusionThreshold: 45 });
    expect(screen.getByText('כל השירים סוננו')).toBeTruthy();
    expect(screen.getByText(/\(45 שניות\)/)).toBeTruthy();
    expect(screen.queryByText('נגן הכל')).toBeNull();
    fireEvent.change(search(), { target: { value: 'a' } });
    expect(screen.getByTestId('library-all-filtered')).toBeTruthy();
    expect(screen.queryByTestId('library-search-results')).toBeNull();
  });

  it('shows the notice for a folder that holds nothing, with or without the filter', () => {
    const empty: Folder = { name: 'E', path: '/e', tracks: [], subfolders: [] };
    setup({ rootFolder: empty, exclusionEnabled: false, lang: 'en' });
    expect(screen.getByText('All tracks filtered')).toBeTruthy();
    expect(screen.getByText(/threshold \(30s\)/)).toBeTruthy();
  });
});

describe('LibraryView search', () => {
  it('finds by name, artist or album, case-insensitively, untrimmed', () => {
    const { props } = setup({ lang: 'en' });
    fireEvent.change(search(), { target: { value: 'LOVE' } });
    expect(resultsHeading().textContent).toBe('Search results for "LOVE" (1)');
    fireEvent.click(screen.getByText('Root Song'));
    expect(names(vi.mocked(props.onPlayTracks).mock.calls[0][0])).toEqual(['Root Song']);
    fireEvent.change(search(), { target: { value: ' love' } });
    expect(screen.getByText('No matching tracks found')).toBeTruthy();
    // Hidden short tracks are not searched.
    fireEvent.change(search(), { target: { value: 'tiny' } });
    expect(resultsHeading().textContent).toBe('Search results for "tiny" (0)');
  });

  it.each([
    ['he', 'love', 'תוצאות חיפוש עבור "love" (1)'],
    ['en', 'אהבה', 'Search results for "אהבה" (0)'],
  ])('in %s, sets the query %s apart from the heading around it', (lang, query, text) => {
    setup({ lang });
    fireEvent.change(search(), { target: { value: query } });
    const heading = resultsHeading();
    expect(heading.textContent).toBe(text);
    // Only the user's text is isolated, so its own direction cannot reorder the sentence.
    expect([...heading.querySelectorAll('bdi')].map((b) => b.textContent)).toEqual([query]);
  });

  it('clearing the text shows the tree again with only the root open', () => {
    setup();
    fireEvent.click(folderRow('Artist A'));
    expect(screen.getByText('Alpha')).toBeTruthy();
    fireEvent.change(search(), { target: { value: 'e' } });
    expect(screen.getByTestId('library-search-results')).toBeTruthy();
    fireEvent.change(search(), { target: { value: '' } });
    expect(folderRow('Artist A').getAttribute('aria-expanded')).toBe('false');
    expect(screen.queryByText('Alpha')).toBeNull();
  });

  it('shows the path left to right, the artist unless unknown, and show-in-folder only with the facade', () => {
    const reveal = vi.fn(async () => ({ success: true }));
    setup({ lang: 'en' });
    fireEvent.change(search(), { target: { value: 'o' } });
    expect(screen.queryByTitle('Show in Folder')).toBeNull();
    const row = screen.getByText('Root Song').closest('[data-testid="track-row"]') as HTMLElement;
    expect(within(row).getByText('Rooty')).toBeTruthy();
    const path = within(row).getByTitle('/m/Root Song.mp3');
    expect(path.getAttribute('dir')).toBe('ltr');
    const alpha = screen.getByText('Alpha').closest('[data-testid="track-row"]') as HTMLElement;
    expect(within(alpha).queryByText('Unknown Artist')).toBeNull();
    cleanupAndRenderWithFacade(reveal);
  });
});

function cleanupAndRenderWithFacade(reveal: ElectronAPI['showItemInFolder']) {
  setHostFacade({ ...createElectronAPI(), showItemInFolder: reveal });
  document.body.innerHTML = '';
  const onPlayTracks = vi.fn();
  render(
    <LibraryView
      rootFolder={makeTree()}
      exclusionEnabled
      exclusionThreshold={30}
      onPlayTracks={onPlayTracks}
      onAddTracks={vi.fn()}
      isScanning={false}
      onSelectFolder={vi.fn()}
      lang="en"
    />,
  );
  const row = screen.getByText('Root Song').closest('[data-testid="track-row"]') as HTMLElement;
  fireEvent.click(within(row).getByTitle('Show in Folder'));
  expect(reveal).toHaveBeenCalledWith('/m/Root Song.mp3');
  expect(onPlayTracks).not.toHaveBeenCalled();
}

describe('LibraryView add with feedback', () => {
  it('shows the check for 1.5 s from the first click; the queue gets every click', () => {
    vi.useFakeTimers();
    const { props } = setup({ lang: 'en' });
    fireEvent.change(search(), { target: { value: 'root' } });
    const addButton = () =>
      within(screen.getByText('Root Song').closest('[data-testid="track-row"]') as HTMLElement).getByTitle(
        'Add to Queue',
      );
    fireEvent.click(addButton());
    expect(addButton().getAttribute('data-added')).toBe('true');
    act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(addButton());
    act(() => vi.advanceTimersByTime(499));
    expect(addButton().getAttribute('data-added')).toBe('true');
    act(() => vi.advanceTimersByTime(1));
    expect(addButton().getAttribute('data-added')).toBeNull();
    expect(props.onAddTracks).toHaveBeenCalledTimes(2);
    expect(props.onPlayTracks).not.toHaveBeenCalled();
  });
});

describe('LibraryView folder choice', () => {
  it('asks the root for the folder choice, and shows the running scan on its button', () => {
    const { props, rerender } = setup({ rootFolder: null, lang: 'en' });
    fireEvent.click(screen.getByRole('button', { name: /Select Folder/ }));
    expect(props.onSelectFolder).toHaveBeenCalledTimes(1);
    rerender(<LibraryView {...props} isScanning />);
    const button = screen.getByRole('button', { name: /Scanning\.\.\. \(0\)/ });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Scanning folder... Loaded 0 songs')).toBeTruthy();
  });
});

describe('LibraryView keyboard', () => {
  it('moves between rows with the arrows and opens and closes folders in the reading direction', () => {
    const { props } = setup();
    const focused = () => document.activeElement?.querySelector('.text-sm')?.textContent;
    folderRow('Music').focus();
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(focused()).toBe('Artist A');
    // Hebrew reads right to left: the left arrow opens, the right arrow closes.
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' });
    expect(folderRow('Artist A').getAttribute('aria-expanded')).toBe('true');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(focused()).toBe('Album 1');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(focused()).toBe('Alpha');
    fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
    expect(names(vi.mocked(props.onPlayTracks).mock.calls[0][0])).toEqual(['Alpha']);
    fireEvent.keyDown(document.activeElement!, { key: 'Home' });
    expect(focused()).toBe('Music');
    folderRow('Artist A').focus();
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' });
    expect(folderRow('Artist A').getAttribute('aria-expanded')).toBe('false');
    fireEvent.keyDown(document.activeElement!, { key: 'End' });
    expect(focused()).toBe('Root Song');
  });
});
