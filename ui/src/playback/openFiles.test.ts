import { describe, expect, it, vi } from 'vitest';
import { isLiveStream } from '../domain/track';
import { tracksOfItems, type OpenFilesDeps } from './openFiles';

describe('opening items from outside the page', () => {
  it('takes a stream address as one live-stream track, reading and scanning nothing for it', async () => {
    const deps: OpenFilesDeps = {
      scanFolder: vi.fn(async () => []),
      readText: vi.fn(async () => '#EXTM3U\n/m/a.mp3\n'),
      appendAndPlay: vi.fn(),
      message: vi.fn(),
      lang: () => 'en',
    };
    const { tracks, problems } = await tracksOfItems(
      [
        // Named like a playlist and flagged as a folder: an address is still only an address.
        { path: 'https://radio.example/list.m3u', folder: true },
        { path: '/m/list.m3u8', folder: false },
      ],
      deps,
    );
    expect(tracks.map((t) => [t.id, t.name, t.duration, t.metadataLoaded, isLiveStream(t)])).toEqual([
      ['https://radio.example/list.m3u', 'https://radio.example/list.m3u', 0, true, true],
      ['/m/a.mp3', 'a', 0, false, false],
    ]);
    expect(deps.readText).toHaveBeenCalledTimes(1);
    expect(deps.readText).toHaveBeenCalledWith('/m/list.m3u8');
    expect(deps.scanFolder).not.toHaveBeenCalled();
    expect(problems).toEqual([]);
  });
});
