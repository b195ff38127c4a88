import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { StationStart } from '../../playback/controller';
import type { Track } from '../../domain/track';
import { isLiveStream } from '../../domain/track';
import { RadioView } from '../views/RadioView';
import { LIVE_ARTIST, radioTrack, stationLabels } from './radioTrack';
import { StationPlayer } from './stationPlayer';
import { STATIONS, type Station } from './stations';

const byId = (id: string): Station => STATIONS.find((s) => s.id === id)!;

describe('station texts and track', () => {
  it.each([
    // English: the frequency when it names FM, else "Web Radio"; English name and description, no tooltip.
    [
      'en',
      'kol-barama',
      {
        name: 'Radio Kol Barama',
        frequency: '92.0 / 104.3 / 105.7 FM',
        description: 'Haredi talk, Torah lessons, and music',
      },
    ],
    [
      'en',
      'geula-fm',
      {
        name: 'Geula FM',
        frequency: 'Web Radio',
        description: 'Hasidic music, new releases and classics (may be blocked by your filter)',
      },
    ],
    ['en', 'moreshet', { name: 'Kan Moreshet', frequency: 'Web Radio' }],
    // Hebrew: the station's own texts, the whole description as tooltip.
    ['he', 'geula-fm', { name: 'גאולה FM', frequency: 'רדיו אינטרנט', descriptionTitle: byId('geula-fm').description }],
  ] as const)('%s %s', (lang, id, expected) => {
    const labels = stationLabels(byId(id), lang);
    expect(labels).toMatchObject(expected);
    if (lang === 'en') expect(labels.descriptionTitle).toBeUndefined();
  });

  it('makes a live track from a station: address as id and path, Hebrew name, frequency as album, no end', () => {
    const track = radioTrack(byId('kcm'));
    expect(track).toEqual({
      id: byId('kcm').url,
      name: 'קול חי מיוזיק',
      artist: LIVE_ARTIST,
      album: '102.5 FM',
      duration: Infinity,
      size: 0,
      path: byId('kcm').url,
    });
    expect(isLiveStream(track)).toBe(true);
  });
});

/** A controller stand-in: starts resolve as the test says. */
function fakePlayer() {
  const state = { currentTrack: null as Track | null, isPlaying: false };
  const starts: { track: Track; finish(outcome: StationStart): void }[] = [];
  let lost: ((url: string) => void) | null = null;
  let started: ((url: string) => void) | null = null;
  const pause = vi.fn(() => {
    state.isPlaying = false;
  });
  const player = new StationPlayer({
    player: () => state,
    playStation: (track) =>
      new Promise<StationStart>((resolve) => {
        state.currentTrack = track;
        state.isPlaying = true;
        starts.push({
          track,
          finish: (outcome) => {
            if (outcome === 'failed') state.isPlaying = false;
            resolve(outcome);
          },
        });
      }),
    pause,
    onStreamLost: (listener) => {
      lost = listener;
      return () => (lost = null);
    },
    onStreamStarted: (listener) => {
      started = listener;
      return () => (started = null);
    },
  });
  const detach = player.attach();
  return {
    state,
    starts,
    pause,
    player,
    lose: (url: string) => lost?.(url),
    start: (url: string) => started?.(url),
    detach,
  };
}

describe('StationPlayer', () => {
  const kcm = byId('kcm');
  const play = byId('kol-play');

  it('connects, then plays; a click on the playing station pauses it and nothing else', async () => {
    const t = fakePlayer();
    const click = t.player.toggle(kcm);
    expect(t.player.getSnapshot().connecting).toBe(kcm.url);
    t.starts[0].finish('started');
    await click;
    expect(t.player.getSnapshot()).toEqual({ connecting: null, trouble: {} });
    await t.player.toggle(kcm);
    expect(t.pause).toHaveBeenCalledTimes(1);
    expect(t.starts).toHaveLength(1);
  });

  it('marks a station that could not start, or was lost, until it is started again', async () => {
    const t = fakePlayer();
    const click = t.player.toggle(kcm);
    t.starts[0].finish('failed');
    await click;
    expect(t.player.getSnapshot().trouble).toEqual({ [kcm.url]: 'unreachable' });

    const other = t.player.toggle(play);
    t.starts[1].finish('started');
    await other;
    t.lose(play.url);
    expect(t.player.getSnapshot().trouble).toEqual({ [kcm.url]: 'unreachable', [play.url]: 'interrupted' });

    // Trying again clears the mark at once.
    const retry = t.player.toggle(kcm);
    expect(t.player.getSnapshot().trouble).toEqual({ [play.url]: 'interrupted' });
    t.starts[2].finish('started');
    await retry;

    // A lost station joined again from elsewhere (the player bar's play) loses its mark once it plays.
    t.start(play.url);
    expect(t.player.getSnapshot().trouble).toEqual({});
    t.detach();
  });

  it('keeps the newer station connecting when an older start ends late, and marks no stop as a failure', async () => {
    const t = fakePlayer();
    const first = t.player.toggle(kcm);
    const second = t.player.toggle(play);
    t.starts[0].finish('superseded');
    await first;
    expect(t.player.getSnapshot().connecting).toBe(play.url);
    t.starts[1].finish('cancelled');
    await second;
    expect(t.player.getSnapshot()).toEqual({ connecting: null, trouble: {} });
  });
});

describe('RadioView', () => {
  it('lists the seven stations in order as cards, each with a labelled play button', () => {
    const t = fakePlayer();
    render(<RadioView lang="en" currentTrack={null} isPlaying={false} stations={t.player} />);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Jewish & Haredi Music Radio Stations');
    const cards = screen.getAllByTestId('station-card');
    expect(cards.map((c) => c.getAttribute('data-station'))).toEqual(STATIONS.map((s) => s.id));
    expect(within(cards[4]).getByText('Web Radio')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Play Radio Kol Chai' })).toBeTruthy();
  });

  it('shows the playing station with its stop button, a failed one with its error, and the others stay usable', async () => {
    const t = fakePlayer();
    const view = (props: { currentTrack: Track | null; isPlaying: boolean }) => (
      <RadioView lang="en" {...props} stations={t.player} />
    );
    const { rerender } = render(view({ currentTrack: null, isPlaying: false }));
    fireEvent.click(screen.getByRole('button', { name: 'Play Kol Chai Music' }));
    rerender(view({ ...t.state }));
    const card = () => screen.getAllByTestId('station-card')[0];
    expect(card().getAttribute('data-state')).toBe('connecting');
    expect(within(card()).getByText('Connecting…')).toBeTruthy();

    await act(async () => t.starts[0].finish('failed'));
    rerender(view({ ...t.state }));
    expect(card().getAttribute('data-state')).toBe('error');
    expect(within(card()).getByTestId('station-error').textContent).toBe('Could not connect to the station');

    // Another station starts normally beside the failed one.
    fireEvent.click(screen.getByRole('button', { name: 'Play Radio Kol Play' }));
    await act(async () => t.starts[1].finish('started'));
    rerender(view({ ...t.state }));
    const playing = screen.getAllByTestId('station-card')[2];
    expect(playing.getAttribute('data-state')).toBe('playing');
    expect(within(playing).getByRole('button', { name: 'Stop Radio Kol Play' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    expect(card().getAttribute('data-state')).toBe('error');
  });
});
