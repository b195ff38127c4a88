// A polite live region that tells assistive technology which track is now
// playing. It stands in the page from the start (a region added together
// with its text is not announced) and changes its text only when the track
// does, so pausing, seeking or a redraw say nothing.
import { isKnownArtist, type Track } from '../domain/track';
import { a11yt } from '../kit/strings/a11y';
import type { Lang } from '../kit/strings';

/** What is announced for a track: its name, and its artist when known; nothing without a track. */
export function trackAnnouncement(lang: Lang, track: Pick<Track, 'name' | 'artist'> | null): string {
  if (!track) return '';
  return isKnownArtist(track.artist)
    ? a11yt(lang, 'nowPlayingBy', { name: track.name, artist: track.artist })
    : a11yt(lang, 'nowPlaying', { name: track.name });
}

export function TrackAnnouncer({ lang, track }: { lang: Lang; track: Track | null }) {
  return (
    <div role="status" aria-live="polite" aria-atomic="true" className="sr-only" data-testid="track-announcer">
      {trackAnnouncement(lang, track)}
    </div>
  );
}
