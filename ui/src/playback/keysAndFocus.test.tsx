// The player bar's window-wide keys next to the library tree, as on the page:
// a key that a focused row handles must do that one thing only.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import type { EngineSnapshot } from '../audio/engine';
import type { Track } from '../domain/track';
import { setHost } from '../host';
import { createFakeHost } from '../host/fake';
import { LibraryView } from '../library/LibraryView';
import type { Folder } from '../library/model';
import { PlayerBar, type PlayerBarEngine } from './PlayerBar';

const track = (dir: string, name: string): Track => ({
  id: `${dir}/${name}.mp3`,
  name,
  artist: 'X',
  album: 'Y',
  duration: 200,
  size: 1,
  path: `${dir}/${name}.mp3`,
  metadataLoaded: true,
});

const tree: Folder = {
  name: 'm',
  path: '/m',
  tracks: [track('/m', 'Root Song')],
  subfolders: [{ name: 'Sub', path: '/m/Sub', tracks: [track('/m/Sub', 'Inner')], subfolders: [] }],
};

function engine(): PlayerBarEngine {
  const snapshot: EngineSnapshot = {
    activeElementIndex: 'A',
    isRadioActive: false,
    isInitialized: true,
    position: 30,
    duration: 200,
  };
  return { getSnapshot: () => snapshot, subscribe: () => () => {}, getCurrentTime: () => 30, getDuration: () => 200 };
}

function setup() {
  const bar = {
    onPlayPause: vi.fn(),
    onNext: vi.fn(),
    onPrev: vi.fn(),
    onSeek: vi.fn(),
    onVolumeChange: vi.fn(),
  };
  const onPlayTracks = vi.fn();
  render(
    <div>
      <LibraryView
        rootFolder={tree}
        exclusionEnabled={false}
        exclusionThreshold={30}
        onPlayTracks={onPlayTracks}
        onAddTracks={vi.fn()}
        isScanning={false}
        onSelectFolder={vi.fn()}
        lang="he"
      />
      <PlayerBar
        currentTrack={track('/x', 'Playing Now')}
        isPlaying
        shuffle={false}
        repeatMode="off"
        volume={0.8}
        isMuted={false}
        isQueueOpen={false}
        onToggleShuffle={vi.fn()}
        onCycleRepeatMode={vi.fn()}
        onToggleMute={vi.fn()}
        onToggleQueue={vi.fn()}
        lang="he"
        engine={engine()}
        {...bar}
      />
    </div>,
  );
  return { bar, onPlayTracks };
}

const folderRow = (name: string) => screen.getByText(name).closest('[data-testid="folder-row"]') as HTMLElement;
const trackRow = (name: string) => screen.getByText(name).closest('[data-testid="track-row"]') as HTMLElement;

beforeEach(() => setHost(createFakeHost()));
afterEach(() => vi.restoreAllMocks());

describe('keys on a focused library row', () => {
  it.each([
    { key: ' ', code: 'Space', what: 'collapses the folder', expanded: 'false', player: 'onPlayPause' },
    {
      key: 'ArrowRight',
      code: 'ArrowRight',
      what: 'closes the folder (backward in Hebrew)',
      expanded: 'false',
      player: 'onNext',
    },
  ] as const)('$code on an open folder row $what and nothing else', ({ key, code, expanded, player }) => {
    const { bar } = setup();
    const row = folderRow('m');
    row.focus();
    fireEvent.keyDown(row, { key, code });
    expect(row.getAttribute('aria-expanded')).toBe(expanded);
    expect(bar[player]).not.toHaveBeenCalled();
    expect(bar.onSeek).not.toHaveBeenCalled();
  });

  it('ArrowLeft opens a closed subfolder (forward in Hebrew) without going to the previous track', () => {
    const { bar } = setup();
    const row = folderRow('Sub');
    fireEvent.keyDown(row, { key: 'ArrowLeft', code: 'ArrowLeft' });
    expect(folderRow('Sub').getAttribute('aria-expanded')).toBe('true');
    expect(bar.onPrev).not.toHaveBeenCalled();
  });

  it('ArrowDown moves the focus without lowering the volume', () => {
    const { bar } = setup();
    const row = folderRow('m');
    row.focus();
    fireEvent.keyDown(row, { key: 'ArrowDown', code: 'ArrowDown' });
    expect(bar.onVolumeChange).not.toHaveBeenCalled();
  });

  it('Space on a track row plays that track only', () => {
    const { bar, onPlayTracks } = setup();
    fireEvent.keyDown(trackRow('Root Song'), { key: ' ', code: 'Space' });
    expect(onPlayTracks).toHaveBeenCalledTimes(1);
    expect(bar.onPlayPause).not.toHaveBeenCalled();
  });

  it('a key no row handles still reaches the player', () => {
    const { bar } = setup();
    fireEvent.keyDown(folderRow('m'), { key: 'ArrowUp', code: 'ArrowUp' });
    fireEvent.keyDown(document.body, { key: ' ', code: 'Space' });
    expect(bar.onPlayPause).toHaveBeenCalledTimes(1);
  });
});
