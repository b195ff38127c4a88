import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Track } from '../../domain/track';
import { artistAlbumParts, CoverTab, type CoverTabProps } from './CoverTab';

const file: Track = {
  id: '/m/A song.mp3',
  name: 'A song',
  artist: 'Band',
  album: 'Record',
  duration: 100,
  size: 1,
  path: '/m/A song.mp3',
};
const station: Track = {
  id: 'https://radio.example/live',
  name: 'Live FM',
  artist: 'Radio',
  album: 'Unknown Album',
  duration: Infinity,
  size: 0,
  path: 'https://radio.example/live',
};

function renderCover(props: Partial<CoverTabProps> = {}) {
  const all: CoverTabProps = {
    lang: 'en',
    track: file,
    rating: 0,
    playCount: 0,
    speed: 1,
    onRate: vi.fn(),
    onSpeedChange: vi.fn(),
    ...props,
  };
  const view = render(<CoverTab {...all} />);
  return { ...all, view };
}

const amberStars = () => document.querySelectorAll('[role="group"] svg.fill-amber-400').length;

describe('CoverTab stars', () => {
  it.each([
    ['an unrated track: the third star rates 3', 0, 3, 3],
    ['clicking the star of the present rating clears it', 3, 3, 0],
    ['another star changes it', 3, 5, 5],
  ])('%s', (_label, rating, star, expected) => {
    const { onRate } = renderCover({ rating });
    fireEvent.click(screen.getByRole('button', { name: `Rate ${star} stars` }));
    expect(onRate).toHaveBeenCalledWith(expected);
  });

  it('lights the stars up to the rating, and names them in Hebrew', () => {
    renderCover({ lang: 'he', rating: 2 });
    expect(amberStars()).toBe(2);
    expect(screen.getByRole('button', { name: 'דרג 4 כוכבים' }).getAttribute('aria-pressed')).toBe('false');
    expect(screen.getByRole('button', { name: 'דרג 2 כוכבים' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('shows the play count badge only above 0', () => {
    const { view } = renderCover({ playCount: 0 });
    expect(screen.queryByTestId('play-count')).toBeNull();
    view.rerender(
      <CoverTab lang="he" track={file} rating={0} playCount={4} speed={1} onRate={vi.fn()} onSpeedChange={vi.fn()} />,
    );
    expect(screen.getByTestId('play-count').textContent).toBe('הושמע: 4');
  });
});

describe('CoverTab speed and path', () => {
  it('shows the speed with two decimals, resets to 1 and moves on the slider’s grid', () => {
    const { onSpeedChange } = renderCover({ speed: 1.25 });
    expect(screen.getByText('Playback Speed: 1.25x')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Reset to 1.0' }));
    expect(onSpeedChange).toHaveBeenLastCalledWith(1);
    fireEvent.change(screen.getByTestId('cover-speed'), { target: { value: '1.1500000000000001' } });
    expect(onSpeedChange).toHaveBeenLastCalledWith(1.15);
  });

  it('shows the path left to right with a show-in-folder button when the host can reveal it', () => {
    const onShowInFolder = vi.fn();
    renderCover({ lang: 'he', onShowInFolder });
    const path = screen.getByTestId('track-path');
    expect([path.textContent, path.getAttribute('dir'), path.getAttribute('title')]).toEqual([
      file.path,
      'ltr',
      file.path,
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'הצג בתיקייה' }));
    expect(onShowInFolder).toHaveBeenCalledWith(file.path);
  });

  it('has no show-in-folder button without the host', () => {
    renderCover();
    expect(screen.queryByRole('button', { name: 'Show in folder' })).toBeNull();
  });

  it('hides the rating, play count, speed and path for a live stream; the cover and title stay', () => {
    renderCover({ track: station, playCount: 3, onShowInFolder: vi.fn() });
    expect(screen.queryByRole('button', { name: /^Rate/ })).toBeNull();
    expect(screen.queryByTestId('play-count')).toBeNull();
    expect(screen.queryByTestId('cover-speed')).toBeNull();
    expect(screen.queryByTestId('track-path')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Live FM' })).toBeTruthy();
    expect(screen.getByTestId('generated-cover')).toBeTruthy();
  });
});

describe('CoverTab cover', () => {
  it('shows the embedded picture with its alternative text, and the edit button opens the editor for the track', () => {
    const onEditTags = vi.fn();
    renderCover({ lang: 'he', track: { ...file, coverUrl: 'tunova://cover/1' }, onEditTags });
    expect(screen.getByRole('img', { name: 'עטיפת אלבום' }).getAttribute('src')).toBe('tunova://cover/1');
    fireEvent.click(screen.getByRole('button', { name: 'ערוך תגיות' }));
    expect(onEditTags).toHaveBeenCalledWith({ ...file, coverUrl: 'tunova://cover/1' });
  });

  it('falls back to the generated cover when the picture cannot load', () => {
    renderCover({ track: { ...file, coverUrl: 'tunova://cover/broken' } });
    fireEvent.error(screen.getByRole('img'));
    expect(screen.getByTestId('generated-cover')).toBeTruthy();
  });

  it('without a picture, shows the generated gradient with the album, or the name when the album is unknown', () => {
    const { view } = renderCover();
    const cover = screen.getByTestId('generated-cover');
    // "A" is code 65: hues 245 and 305.
    expect(cover.style.background).toContain('hsl(245, 40%, 18%)');
    expect(cover.style.background).toContain('hsl(305, 30%, 10%)');
    expect(cover.textContent).toBe('Record');
    view.rerender(
      <CoverTab
        lang="en"
        track={{ ...file, album: 'Unknown Album' }}
        rating={0}
        playCount={0}
        speed={1}
        onRate={vi.fn()}
        onSpeedChange={vi.fn()}
      />,
    );
    expect(screen.getByTestId('generated-cover').textContent).toBe('A song');
  });

  it('has no edit button when the root offers no tag editor', () => {
    renderCover();
    expect(screen.queryByRole('button', { name: 'Edit Tags' })).toBeNull();
  });
});

describe('artistAlbumParts', () => {
  it.each([
    ['both', { artist: 'Band', album: 'Record' }, ['Band', 'Record']],
    ['no known artist', { artist: 'Unknown Artist', album: 'Record' }, ['Record']],
    ['no known album', { artist: 'Band', album: 'Unknown Album' }, ['Band']],
    ['neither', { artist: 'Unknown Artist', album: 'Unknown Album' }, []],
  ])('%s', (_label, fields, parts) => {
    expect(artistAlbumParts(fields)).toEqual(parts);
  });
});

describe('CoverTab tag details', () => {
  it('lists the sorting tags the track has, labelled in the language, each value isolated', () => {
    renderCover({
      lang: 'he',
      track: { ...file, albumArtist: 'Various', trackNumber: 3, trackTotal: 12, genres: ['רוק', 'Jazz'] },
    });
    const list = screen.getByTestId('track-details');
    expect([...list.querySelectorAll('dt')].map((dt) => dt.textContent)).toEqual(['אמן האלבום', 'רצועה', 'סגנון']);
    const values = [...list.querySelectorAll('dd')];
    expect(values.map((dd) => dd.textContent)).toEqual(['Various', '3/12', 'רוק, Jazz']);
    expect(values.every((dd) => dd.firstElementChild?.tagName === 'BDI')).toBe(true);
  });

  it('shows no list for a track without them', () => {
    renderCover();
    expect(screen.queryByTestId('track-details')).toBeNull();
  });
});
