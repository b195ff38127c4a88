import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Track } from '../domain/track';
import { SmartPlaylistButtons } from './SmartPlaylistButtons';
import { SmartPlaylistView, type SmartPlaylistViewProps } from './SmartPlaylistView';
import { buildSmartLists, type SmartListStats } from './smartLists';
import { smartListText } from './smartListStrings';
import type { Folder } from '../library/model';

const track = (path: string, artist = 'Artist'): Track => ({
  id: path,
  name: path.slice(3),
  artist,
  album: 'B',
  duration: 90,
  size: 1,
  path,
});
const [a, b, c] = [track('/m/a'), track('/m/b', 'Unknown Artist'), track('/m/c')];
const stats: SmartListStats = { '/m/a': { playCount: 3, rating: 5 }, '/m/b': { playCount: 7 }, '/m/c': {} };

function view(props: Partial<SmartPlaylistViewProps> = {}) {
  const handlers = { onBack: vi.fn(), onPlayTracks: vi.fn(), onPlayTrack: vi.fn() };
  render(
    <SmartPlaylistView
      lang="en"
      title={smartListText('en', 'most')}
      tracks={[b, a]}
      stats={stats}
      currentTrack={null}
      {...handlers}
      {...props}
    />,
  );
  return handlers;
}

describe('SmartPlaylistButtons', () => {
  it('shows the four lists in order with their lengths, the selected one pressed', () => {
    const root: Folder = { name: 'm', path: '/m', tracks: [a, b, c], subfolders: [] };
    const onSelect = vi.fn();
    render(<SmartPlaylistButtons lang="en" lists={buildSmartLists(root, stats)} selected="top" onSelect={onSelect} />);
    const buttons = screen.getAllByRole('button');
    expect(buttons.map((x) => x.textContent)).toEqual([
      '0Recently Played',
      '2Most Played',
      '1Top Rated',
      '1Never Played',
    ]);
    expect(buttons.map((x) => x.getAttribute('aria-pressed'))).toEqual(['false', 'false', 'true', 'false']);
    fireEvent.click(buttons[1]);
    expect(onSelect).toHaveBeenCalledWith('most');
  });
});

describe('SmartPlaylistView', () => {
  it('shows the empty texts without the play buttons for an empty list', () => {
    const h = view({ title: smartListText('en', 'recent'), tracks: [] });
    expect(screen.getByText('No songs in this list yet')).toBeTruthy();
    expect(screen.getByText('Play local songs or rate them to populate this list.')).toBeTruthy();
    expect(screen.queryByText('Play All')).toBeNull();
    expect(screen.queryByText('Shuffle All')).toBeNull();
    fireEvent.click(screen.getByText('← Back to Folders'));
    expect(h.onBack).toHaveBeenCalled();
  });

  it('numbers the rows and shows stars, plays and the current track', () => {
    view({ currentTrack: { ...a, id: 'another id, same file' } });
    const rows = screen.getAllByTestId('smart-row');
    expect(rows.map((r) => r.textContent)).toEqual(['1b7 plays', '2aArtist3 plays']);
    // The artist placeholder is hidden; the current track is found by path.
    expect(rows[1].getAttribute('aria-current')).toBe('true');
    expect(rows[0].getAttribute('aria-current')).toBeNull();
    expect(within(rows[1]).getByRole('img').getAttribute('aria-label')).toBe('5/5');
    expect(within(rows[0]).queryByRole('img')).toBeNull();
  });

  it('plays the whole list, shuffles it with every track once, and starts a single row', () => {
    const h = view();
    fireEvent.click(screen.getByText('Play All'));
    expect(h.onPlayTracks).toHaveBeenLastCalledWith([b, a]);
    fireEvent.click(screen.getByText('Shuffle All'));
    const shuffled = h.onPlayTracks.mock.calls[1][0] as Track[];
    expect([...shuffled].sort((x, y) => x.path.localeCompare(y.path))).toEqual([a, b]);
    fireEvent.click(screen.getAllByTestId('smart-row')[1]);
    expect(h.onPlayTrack).toHaveBeenCalledWith(a);
    expect(h.onPlayTracks).toHaveBeenCalledTimes(2);
  });
});
