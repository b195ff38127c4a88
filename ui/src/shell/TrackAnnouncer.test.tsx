import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Track } from '../domain/track';
import { TrackAnnouncer, trackAnnouncement } from './TrackAnnouncer';

const track = (name: string, artist: string) =>
  ({
    id: name,
    name,
    artist,
    album: 'Unknown Album',
    duration: 0,
    size: 0,
    path: `/m/${name}.mp3`,
    metadataLoaded: true,
  }) as Track;

describe('track announcement', () => {
  it.each([
    ['he', 'שיר', 'נועה', 'מתנגן עכשיו: שיר מאת נועה'],
    ['en', 'Song', 'Noa', 'Now playing: Song by Noa'],
    // The placeholder artist is not read out.
    ['en', 'Song', 'Unknown Artist', 'Now playing: Song'],
    ['he', 'שיר', 'Unknown Artist', 'מתנגן עכשיו: שיר'],
  ] as const)('in %s: %s by %s', (lang, name, artist, text) => {
    expect(trackAnnouncement(lang, track(name, artist))).toBe(text);
  });

  it('keeps a polite region in the page that is empty without a track and changes with the track', () => {
    const { rerender } = render(<TrackAnnouncer lang="en" track={null} />);
    const region = screen.getByRole('status');
    expect(region.getAttribute('aria-live')).toBe('polite');
    expect(region.textContent).toBe('');
    rerender(<TrackAnnouncer lang="en" track={track('One', 'Noa')} />);
    // The same element, so the change is what assistive technology hears.
    expect(screen.getByRole('status')).toBe(region);
    expect(region.textContent).toBe('Now playing: One by Noa');
  });
});
