import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Track } from '../../domain/track';
import { useTagEditor } from './useTagEditor';

const track = (id: string, name = id): Track => ({
  id,
  name,
  artist: 'A',
  album: 'B',
  duration: 1,
  size: 1,
  path: id,
});

describe('useTagEditor', () => {
  it('stays on the track it was opened for when the player moves on, and takes in newer records of it', () => {
    const onSave = vi.fn();
    const a = track('/m/a.mp3');
    const b = track('/m/b.mp3');
    const { result, rerender } = renderHook(({ currentTrack }) => useTagEditor({ currentTrack, onSave }), {
      initialProps: { currentTrack: a as Track | null },
    });
    expect(result.current).toMatchObject({ isOpen: false, track: a });
    act(() => result.current.openTagEditor());
    expect(result.current).toMatchObject({ isOpen: true, track: a });

    // The track ends and the next one plays: the editor keeps its track.
    rerender({ currentTrack: b });
    expect(result.current).toMatchObject({ isOpen: true, track: a });
    // Nothing playing any more: still open on its track.
    rerender({ currentTrack: null });
    expect(result.current).toMatchObject({ isOpen: true, track: a });
    // A newer record of the edited track, current again, is taken in.
    const aTagged = track('/m/a.mp3', 'Tagged A');
    rerender({ currentTrack: aTagged });
    expect(result.current.track).toBe(aTagged);

    act(() => result.current.closeTagEditor());
    rerender({ currentTrack: b });
    expect(result.current).toMatchObject({ isOpen: false, track: b });
  });
});
