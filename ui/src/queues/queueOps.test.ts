import { describe, expect, it } from 'vitest';
import type { Track } from '../domain/track';
import {
  activeQueue,
  addTracks,
  appendAndPlay,
  clearQueue,
  duplicateQueue,
  fillTrackDuration,
  initialQueuesState,
  loadLibraryIntoQueue,
  moveTrackToQueue,
  playTrackAtIndex,
  playTracks,
  removeTrack,
  renameQueue,
  reorderQueue,
  shuffleQueue,
  switchQueue,
  updateTrackInQueues,
  updateTracksInQueues,
  type PlayerView,
  type Queue,
  type QueuesState,
} from './queueOps';

function track(id: string, extra: Partial<Track> = {}): Track {
  return { id, name: id, artist: 'Unknown Artist', album: 'Unknown Album', duration: 100, size: 1, path: id, ...extra };
}

const [a, b, c, d] = ['/m/a.mp3', '/m/b.mp3', '/m/c.mp3', '/m/d.mp3'].map((id) => track(id));

function withActive(tracks: Track[], currentIndex: number, activeQueueId = 0): QueuesState {
  const base = initialQueuesState();
  return {
    activeQueueId,
    queues: base.queues.map((q) => (q.id === activeQueueId ? { ...q, tracks, currentIndex } : q)),
  };
}

const idle: PlayerView = { isPlaying: false, currentTrack: null, shuffle: false };
const playing: PlayerView = { isPlaying: true, currentTrack: a, shuffle: false };
const ids = (q: Queue) => q.tracks.map((t) => t.id);

describe('default queues', () => {
  it('holds twenty queues named with the Hebrew word and the number', () => {
    const s = initialQueuesState();
    expect(s.queues.map((q) => q.id)).toEqual(Array.from({ length: 20 }, (_, i) => i));
    expect(s.queues[0].name).toBe('תור 1');
    expect(s.queues[19].name).toBe('תור 20');
    expect(s.queues.every((q) => q.currentIndex === -1 && q.tracks.length === 0)).toBe(true);
    expect(activeQueue({ ...s, activeQueueId: 42 }).id).toBe(0);
  });
});

describe('switchQueue', () => {
  const second = (currentIndex: number): QueuesState => {
    const s = initialQueuesState();
    return { ...s, queues: s.queues.map((q) => (q.id === 3 ? { ...q, tracks: [a, b], currentIndex } : q)) };
  };
  it.each([
    ['playing: starts the entry', 1, playing, { kind: 'start', track: b }],
    ['paused: loads the entry without playing', 1, idle, { kind: 'load', track: b }],
    ['no current entry: stops', -1, playing, { kind: 'stop' }],
    ['index past the end: stops', 5, idle, { kind: 'stop' }],
  ])('%s', (_label, index, player, effect) => {
    const r = switchQueue(second(index), 3, player);
    expect(r.state.activeQueueId).toBe(3);
    expect(r.effect).toEqual(effect);
  });
});

describe('playing and adding', () => {
  it('plays an entry by index, ignoring indices outside the queue', () => {
    const s = withActive([a, b], -1);
    expect(playTrackAtIndex(s, 1)).toMatchObject({ effect: { kind: 'start', track: b } });
    expect(activeQueue(playTrackAtIndex(s, 1).state).currentIndex).toBe(1);
    expect(playTrackAtIndex(s, 2).state).toBe(s);
    expect(playTrackAtIndex(s, -1).effect).toEqual({ kind: 'none' });
  });

  it('replaces the active queue with a list and starts its first entry', () => {
    const r = playTracks(withActive([d], 0), [a, b, c], idle);
    expect(ids(activeQueue(r.state))).toEqual([a.id, b.id, c.id]);
    expect(activeQueue(r.state).currentIndex).toBe(0);
    expect(r.effect).toEqual({ kind: 'start', track: a });
    expect(r.showNowPlaying).toBe(true);
    const empty = withActive([d], 0);
    expect(playTracks(empty, [], idle).state).toBe(empty);
  });

  it('shuffles the list when shuffle is on and starts what comes first', () => {
    // random() = 0 moves each element to the front in turn: [a,b,c] → [b,c,a].
    const r = playTracks(withActive([], -1), [a, b, c], { ...idle, shuffle: true }, () => 0);
    expect(ids(activeQueue(r.state))).toEqual([b.id, c.id, a.id]);
    expect(r.effect).toEqual({ kind: 'start', track: b });
  });

  it.each([
    ['empty queue, idle player: starts the first added', [], -1, idle, 0, 'start'],
    ['empty queue, radio playing: only appends', [], -1, playing, -1, 'none'],
    ['queue with entries: only appends', [a], -1, idle, -1, 'none'],
    ['queue with a current entry: keeps it', [a], 0, idle, 0, 'none'],
  ] as const)('addTracks: %s', (_label, existing, index, player, expectedIndex, effect) => {
    const r = addTracks(withActive([...existing], index), [b, c], player);
    expect(ids(activeQueue(r.state))).toEqual([...existing.map((t) => t.id), b.id, c.id]);
    expect(activeQueue(r.state).currentIndex).toBe(expectedIndex);
    expect(r.effect.kind).toBe(effect);
    expect(!!r.showNowPlaying).toBe(effect === 'start');
  });

  it('appends opened files after the current entry and starts the first of them', () => {
    for (const [existing, index] of [
      [[], -1],
      [[a, b], 0],
    ] as const) {
      const r = appendAndPlay(withActive([...existing], index), [c, d]);
      expect(ids(activeQueue(r.state))).toEqual([...existing.map((t) => t.id), c.id, d.id]);
      expect(activeQueue(r.state).currentIndex).toBe(existing.length);
      expect(r.effect).toEqual({ kind: 'start', track: c });
      expect(r.showNowPlaying).toBe(true);
    }
    const s = withActive([a], 0);
    expect(appendAndPlay(s, []).state).toBe(s);
  });
});

describe('removeTrack and moveTrackToQueue', () => {
  it.each([
    ['current in the middle: the next one takes its place', [a, b, c], 1, 1, [a.id, c.id], 1, c],
    ['current and last: the first becomes current', [a, b, c], 2, 2, [a.id, b.id], 0, a],
    ['before the current: index moves down', [a, b, c], 2, 0, [b.id, c.id], 1, null],
    ['after the current: index stays', [a, b, c], 0, 2, [a.id, b.id], 0, null],
    ['the only entry: queue empties and the player stops', [a], 0, 0, [], -1, 'stop'],
  ] as const)('%s', (_label, tracks, current, index, expectedIds, expectedIndex, started) => {
    const r = removeTrack(withActive([...tracks], current), index);
    expect(ids(activeQueue(r.state))).toEqual(expectedIds);
    expect(activeQueue(r.state).currentIndex).toBe(expectedIndex);
    if (started === null) expect(r.effect).toEqual({ kind: 'none' });
    else if (started === 'stop') expect(r.effect).toEqual({ kind: 'stop' });
    else expect(r.effect).toEqual({ kind: 'start', track: started, delayMs: 50 });
  });

  it('ignores an index outside the queue', () => {
    const s = withActive([a], 0);
    expect(removeTrack(s, 3).state).toBe(s);
  });

  it('moves an entry to the end of another queue under the removal rules', () => {
    const s = withActive([a, b, c], 1);
    const r = moveTrackToQueue(s, 1, 4);
    expect(ids(activeQueue(r.state))).toEqual([a.id, c.id]);
    expect(r.state.queues[4].tracks).toEqual([b]);
    expect(r.state.queues[4].currentIndex).toBe(-1);
    expect(r.effect).toEqual({ kind: 'start', track: c, delayMs: 50 });
    expect(moveTrackToQueue(s, 7, 4).state).toBe(s);
  });
});

describe('clear, shuffle, reorder', () => {
  it('clears the active queue and stops', () => {
    const r = clearQueue(withActive([a, b], 1));
    expect(activeQueue(r.state)).toMatchObject({ tracks: [], currentIndex: -1 });
    expect(r.effect).toEqual({ kind: 'stop' });
  });

  it('keeps the current entry first when shuffling, duplicates of it included in the rest', () => {
    const r = shuffleQueue(withActive([a, b, a, c], 2), () => 0);
    const q = activeQueue(r.state);
    expect(q.currentIndex).toBe(0);
    expect(q.tracks[0]).toBe(a);
    expect([...ids(q)].sort()).toEqual([a.id, a.id, b.id, c.id].sort());
    expect(r.effect).toEqual({ kind: 'none' });
  });

  it('shuffles everything and keeps the index when nothing is current', () => {
    const q = activeQueue(shuffleQueue(withActive([a, b, c], -1), () => 0).state);
    expect(ids(q)).toEqual([b.id, c.id, a.id]);
    expect(q.currentIndex).toBe(-1);
  });

  it('leaves a queue of one entry alone', () => {
    const s = withActive([a], 0);
    expect(shuffleQueue(s).state).toBe(s);
  });

  it.each([
    ['points at the first entry of the current track', [c, a, b, a], a, 1],
    ['gives -1 when the current track is gone (a radio station)', [b, c], track('http://radio'), -1],
    ['keeps the index without a current track', [c, b], null, 2],
  ] as const)('reorder %s', (_label, list, current, expectedIndex) => {
    const r = reorderQueue(withActive([a, b, c], 2), [...list], { ...idle, currentTrack: current });
    expect(activeQueue(r.state).currentIndex).toBe(expectedIndex);
    expect(r.effect).toEqual({ kind: 'none' });
  });
});

describe('rename and duplicate', () => {
  it('renames exactly as given, empty included', () => {
    expect(renameQueue(initialQueuesState(), 2, '  Mix ').state.queues[2].name).toBe('  Mix ');
    expect(renameQueue(initialQueuesState(), 2, '').state.queues[2].name).toBe('');
  });

  it('overwrites the target with a copy of the source, naming an unnamed source by default', () => {
    let s = withActive([a, b], 1);
    s = renameQueue(s, 0, '').state;
    const r = duplicateQueue(s, 0, 5);
    expect(r.state.queues[5]).toEqual({ id: 5, name: 'תור 1', tracks: [a, b], currentIndex: 1 });
    expect(r.state.queues[5].tracks).not.toBe(r.state.queues[0].tracks);
    expect(r.state.queues[0].name).toBe('');
    expect(duplicateQueue(s, 30, 5).state).toBe(s);
  });
});

describe('track updates', () => {
  it('patches every entry with the id in every queue and shares the rest', () => {
    let s = withActive([a, b, a], 0);
    s = moveTrackToQueue(s, 0, 7).state; // queue 7 gets a copy of a
    const untouched = s.queues[9];
    const r = updateTrackInQueues(s, a.id, { name: 'Song A', metadataLoaded: true });
    expect(
      activeQueue(r)
        .tracks.filter((t) => t.id === a.id)
        .map((t) => t.name),
    ).toEqual(['Song A']);
    expect(r.queues[7].tracks[0]).toMatchObject({ name: 'Song A', metadataLoaded: true, path: a.path });
    expect(r.queues[9]).toBe(untouched);
    expect(updateTrackInQueues(r, 'nope', { name: 'x' })).toBe(r);
  });

  it('patches many tracks in one pass, as one patch at a time would', () => {
    let s = withActive([a, b, a], 0);
    s = moveTrackToQueue(s, 0, 7).state;
    const untouched = s.queues[9];
    const fields = new Map([
      [a.id, { name: 'Song A' }],
      [b.id, { artist: 'Artist B' }],
    ]);
    const r = updateTracksInQueues(s, fields);
    expect(r).toEqual(
      updateTrackInQueues(updateTrackInQueues(s, a.id, { name: 'Song A' }), b.id, { artist: 'Artist B' }),
    );
    expect(r.queues[9]).toBe(untouched);
    expect(updateTracksInQueues(r, new Map([['nope', { name: 'x' }]]))).toBe(r);
    expect(updateTracksInQueues(r, new Map())).toBe(r);
  });

  it('fills a duration into the active queue only', () => {
    let s = withActive([a, b], 0);
    s = { ...s, queues: s.queues.map((q) => (q.id === 3 ? { ...q, tracks: [a] } : q)) };
    const r = fillTrackDuration(s, a.id, 245.5);
    expect(activeQueue(r).tracks[0].duration).toBe(245.5);
    expect(r.queues[3].tracks[0].duration).toBe(100);
  });

  it('loads a library list with its first entry current and not playing', () => {
    const r = loadLibraryIntoQueue(withActive([d], -1), [a, b]);
    expect(activeQueue(r.state)).toMatchObject({ currentIndex: 0 });
    expect(r.effect).toEqual({ kind: 'load', track: a });
    expect(loadLibraryIntoQueue(initialQueuesState(), []).effect).toEqual({ kind: 'none' });
  });
});
