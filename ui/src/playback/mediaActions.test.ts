import { describe, expect, it } from 'vitest';
import {
  clampSpeed,
  performMediaAction,
  readMediaAction,
  type MediaActionTarget,
  type CurrentPlace,
} from './mediaActions';

describe('reading media actions', () => {
  it('reads every action the host sends and nothing else', () => {
    const table: [unknown, unknown][] = [
      ['play', { kind: 'play' }],
      ['play-pause', { kind: 'play-pause' }],
      ['stop', { kind: 'stop' }],
      ['prev', { kind: 'prev' }],
      [
        { action: 'seek', offset: -2.5 },
        { kind: 'seek', offset: -2.5 },
      ],
      [
        { action: 'set-position', position: 30, track: '/m/a.mp3' },
        { kind: 'set-position', position: 30, track: '/m/a.mp3' },
      ],
      [
        { action: 'volume', volume: 1.7 },
        { kind: 'volume', volume: 1 },
      ],
      [
        { action: 'volume', volume: -1 },
        { kind: 'volume', volume: 0 },
      ],
      [
        { action: 'speed', speed: 1.234 },
        { kind: 'speed', speed: 1.25 },
      ],
      [
        { action: 'shuffle', shuffle: false },
        { kind: 'shuffle', shuffle: false },
      ],
      [
        { action: 'repeat', repeat: 'folder' },
        { kind: 'repeat', repeat: 'folder' },
      ],
      [
        { action: 'open', path: '/m/שיר.mp3' },
        { kind: 'open', path: '/m/שיר.mp3' },
      ],
      // Malformed or unknown: ignored.
      ['bogus', null],
      [null, null],
      [42, null],
      [{ action: 'seek', offset: Number.NaN }, null],
      [{ action: 'seek', offset: '3' }, null],
      [{ action: 'set-position', position: 3 }, null],
      [{ action: 'repeat', repeat: 'Playlist' }, null],
      [{ action: 'shuffle', shuffle: 'yes' }, null],
      [{ action: 'open', path: '' }, null],
      [{ action: 'open', path: '/m/a\0.mp3' }, null],
      [{ action: 'raise' }, null],
    ];
    for (const [payload, expected] of table)
      expect(readMediaAction(payload), JSON.stringify(payload)).toEqual(expected);
  });

  it("holds the speed to the control's range and step", () => {
    expect([0, 0.5, 0.52, 0.53, 1.15, 2.5, 7].map(clampSpeed)).toEqual([0.5, 0.5, 0.5, 0.55, 1.15, 2.5, 2.5]);
  });
});

describe('carrying out media actions', () => {
  function target(place: CurrentPlace | null) {
    const done: unknown[] = [];
    const t: MediaActionTarget = {
      play: () => done.push('play'),
      pause: () => done.push('pause'),
      playPause: () => done.push('play-pause'),
      stop: () => done.push('stop'),
      next: () => done.push('next'),
      prev: () => done.push('prev'),
      current: () => place,
      seek: (s) => done.push(['seek', s]),
      setVolume: (v) => done.push(['volume', v]),
      setSpeed: (r) => done.push(['speed', r]),
      setShuffle: (on) => done.push(['shuffle', on]),
      setRepeat: (m) => done.push(['repeat', m]),
      open: (p) => done.push(['open', p]),
    };
    return { t, done };
  }
  const song: CurrentPlace = { id: '/m/a.mp3', position: 100, duration: 200, canSeek: true };

  it('seeks within the track, to the next one past its end, never before its start', () => {
    const { t, done } = target(song);
    for (const offset of [10, -150, 100, 99.5]) performMediaAction({ kind: 'seek', offset }, t);
    expect(done).toEqual([['seek', 110], ['seek', 0], 'next', ['seek', 199.5]]);
  });

  it('seeks a track of unknown length by any offset', () => {
    const { t, done } = target({ ...song, duration: 0 });
    performMediaAction({ kind: 'seek', offset: 1000 }, t);
    performMediaAction({ kind: 'set-position', position: 5000, track: song.id }, t);
    expect(done).toEqual([
      ['seek', 1100],
      ['seek', 5000],
    ]);
  });

  it('sets the position only for the current track and inside it', () => {
    const { t, done } = target(song);
    performMediaAction({ kind: 'set-position', position: 42, track: '/m/a.mp3' }, t);
    performMediaAction({ kind: 'set-position', position: 42, track: '/m/other.mp3' }, t);
    performMediaAction({ kind: 'set-position', position: 201, track: '/m/a.mp3' }, t);
    performMediaAction({ kind: 'set-position', position: -1, track: '/m/a.mp3' }, t);
    performMediaAction({ kind: 'set-position', position: 200, track: '/m/a.mp3' }, t);
    expect(done).toEqual([
      ['seek', 42],
      ['seek', 200],
    ]);
  });

  it('never seeks a live stream or nothing', () => {
    for (const place of [{ ...song, canSeek: false }, null]) {
      const { t, done } = target(place);
      performMediaAction({ kind: 'seek', offset: 5 }, t);
      performMediaAction({ kind: 'set-position', position: 5, track: song.id }, t);
      expect(done).toEqual([]);
    }
  });
});
