import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioEngine } from '../audio/engine';
import { createFakeAudio, FakeMedia, type FakeAudio } from '../audio/testing/fakeAudio';
import { setHost } from '../host';
import { createFakeHost, type FakeHost } from '../host/fake';
import type { Track } from '../domain/track';
import { readStoredSummaries } from '../queues/queueStore';
import { BEFORE_QUIT_EVENT, createPlaybackSession, type PlaybackSession } from './session';

const flush = () => new Promise((r) => setTimeout(r, 0));

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

const track = (path: string, duration = 200): Track => ({
  id: path,
  name: path,
  artist: 'X',
  album: 'Y',
  duration,
  size: 1,
  path,
  metadataLoaded: true,
});

let host: FakeHost;
let audio: FakeAudio;
let session: PlaybackSession;
let stop: () => void;
let storage: ReturnType<typeof memoryStorage>;
/** The first queue as stored. */
const storedQueue0 = () => (readStoredSummaries(storage) as { trackMeta: { id: string; name: string }[] }[])[0];

beforeEach(() => {
  host = createFakeHost();
  setHost(host);
  audio = createFakeAudio();
  storage = memoryStorage({
    'tunova-queues': JSON.stringify([
      { id: 0, name: 'Mine', currentIndex: 1, trackMeta: [{ id: '/m/a.mp3' }, { id: '/m/b.mp3' }] },
    ]),
    'tunova-sound-check': 'true',
  });
  session = createPlaybackSession({ engine: new AudioEngine(audio.deps), storage });
  stop = session.start();
});

afterEach(() => {
  stop();
  session.engine.dispose();
});

describe('playback session', () => {
  it('starts with the stored queues, nothing current, and the engine set up', async () => {
    expect(session.queues.activeQueue).toMatchObject({ name: 'Mine', currentIndex: 1 });
    expect(session.controller.getSnapshot()).toMatchObject({ currentTrack: null, isPlaying: false });
    expect(session.settings.getSnapshot().soundCheck).toBe(true);
    expect(session.engine.currentVolume).toBe(0.8);
    expect(session.engine.isSoundCheckEnabled()).toBe(true);
    await flush();
    expect(session.engine.isInitialized).toBe(true); // the start-up pitch built the graph
    expect(storage.data.get('tunova-track-stats')).toBe('{}');
    expect(storage.data.get('tunova-bookmarks')).toBe('{}');
  });

  it('plays through the host address and follows the tray actions', async () => {
    session.queues.onPlayTracks([track('/m/x y.mp3'), track('/m/z.mp3')]);
    await flush();
    const [A] = audio.media;
    expect(A.src).toBe(host.mediaUrl('/m/x y.mp3'));
    expect(session.controller.getSnapshot()).toMatchObject({ isPlaying: true, currentTrack: { id: '/m/x y.mp3' } });
    host.emit('media-action', 'play-pause');
    expect(A.paused).toBe(true);
    host.emit('media-action', 'next');
    await flush();
    expect(session.queues.activeQueue.currentIndex).toBe(1);
    expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/z.mp3');
    host.emit('media-action', 'prev');
    await flush();
    expect(session.queues.activeQueue.currentIndex).toBe(0);
  });

  it('counts a play at the natural end of the current player and moves on', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3'), track('/m/b.mp3')]);
    await flush();
    const [A] = audio.media;
    A.dispatchEvent(new Event('ended'));
    await flush();
    const stats = JSON.parse(storage.data.get('tunova-track-stats')!);
    expect(stats['/m/a.mp3'].playCount).toBe(1);
    expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/b.mp3');
  });

  it('fills an unknown duration when the player learns it', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3', 0)]);
    await flush();
    (audio.media[0] as FakeMedia).metadata(123);
    expect(session.controller.getSnapshot().currentTrack?.duration).toBe(123);
    expect(storedQueue0().trackMeta[0].id).toBe('/m/a.mp3');
    expect(session.queues.activeQueue.tracks[0].duration).toBe(123);
  });

  it('stops listening to the host when stopped', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3'), track('/m/b.mp3')]);
    await flush();
    stop();
    host.emit('media-action', 'next');
    await flush();
    expect(session.queues.activeQueue.currentIndex).toBe(0);
  });

  it('stops at the end of the current track when the sleep timer says so, once', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3'), track('/m/b.mp3'), track('/m/c.mp3')]);
    await flush();
    session.sleepTimer.toggleEndOfSong();
    const [A] = audio.media;
    A.dispatchEvent(new Event('ended'));
    await flush();
    // The play is counted, then the player stops on the same entry.
    expect(JSON.parse(storage.data.get('tunova-track-stats')!)['/m/a.mp3'].playCount).toBe(1);
    expect(session.controller.getSnapshot()).toMatchObject({ isPlaying: false, currentTrack: { id: '/m/a.mp3' } });
    expect(session.queues.activeQueue.currentIndex).toBe(0);
    expect(A.paused).toBe(true);
    expect(session.sleepTimer.getSnapshot()).toEqual({ remaining: null, endOfSong: false });
    // Disarmed: the next Next goes on.
    session.controller.onNext();
    await flush();
    expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/b.mp3');
  });

  it('pauses the controller when the sleep timer has faded out', async () => {
    session.queues.onPlayTracks([track('/m/a.mp3')]);
    await flush();
    vi.useFakeTimers();
    try {
      session.sleepTimer.startCountdown(2);
      vi.advanceTimersByTime(2000 + 10_000 - 1);
      expect(session.controller.getSnapshot().isPlaying).toBe(true);
      expect(session.sleepTimer.getSnapshot().remaining).toBe(0);
      vi.advanceTimersByTime(1);
      expect(session.controller.getSnapshot().isPlaying).toBe(false);
      expect(audio.media[0].paused).toBe(true);
      expect(session.sleepTimer.getSnapshot().remaining).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("playback session: the desktop's media controls", () => {
  it("tells the host the player's state from the start and on each change", async () => {
    expect(host.playerStates[0]).toMatchObject({
      status: 'stopped',
      track: null,
      volume: 0.8,
      speed: 1,
      repeat: 'off',
    });
    session.queues.onPlayTracks([track('/m/a.mp3', 180)]);
    await flush();
    await vi.waitFor(() =>
      expect(host.playerStates.at(-1)).toMatchObject({
        status: 'playing',
        track: { id: '/m/a.mp3', title: '/m/a.mp3', artist: 'X', album: 'Y', duration: 180, path: '/m/a.mp3' },
        canSeek: true,
      }),
    );
    session.sound.onToggleMute();
    await vi.waitFor(() => expect(host.playerStates.at(-1)).toMatchObject({ volume: 0 }));
    session.controller.seek(90);
    await vi.waitFor(() => expect(host.playerStates.at(-1)).toMatchObject({ position: 90, seeked: true }));
    const sent = host.playerStates.length;
    stop();
    session.sound.onToggleMute();
    await new Promise((r) => setTimeout(r, 300));
    expect(host.playerStates).toHaveLength(sent);
  });

  it('sets the volume, the speed, shuffle and repeat from the media controls', async () => {
    host.emit('media-action', { action: 'volume', volume: 0.3 });
    host.emit('media-action', { action: 'speed', speed: 1.5 });
    host.emit('media-action', { action: 'shuffle', shuffle: true });
    host.emit('media-action', { action: 'repeat', repeat: 'all' });
    expect(session.settings.getSnapshot()).toMatchObject({ volume: 0.3, speed: 1.5 });
    expect(session.engine.currentVolume).toBe(0.3);
    expect(session.controller.getSnapshot()).toMatchObject({ shuffle: true, repeatMode: 'all' });
  });
});

describe('playback session: opening files from outside', () => {
  const scanned = {
    name: 'Album',
    path: '/m/Album',
    subfolders: [],
    tracks: ['/m/Album/1.mp3', '/m/Album/2.mp3'].map((path) => ({
      id: path,
      name: path,
      artist: 'A',
      album: 'B',
      duration: 60,
      size: 1,
      coverUrl: null,
      lyrics: null,
      path,
      metadataLoaded: false,
    })),
  };

  beforeEach(() => {
    host.handle('scan_directory_native', ({ dirPath }) => {
      if (dirPath === '/m/Album') return scanned;
      if (dirPath === '/m/Empty') return { name: 'Empty', path: '/m/Empty', subfolders: [], tracks: [] };
      throw 'Directory does not exist';
    });
    host.handle('read_text_file', ({ filePath }) => {
      if (filePath === '/lists/mix.m3u8')
        return '#EXTM3U\n#EXTINF:61,Band - Song\n../m/s.mp3\nhttps://radio.example/live\n';
      if (filePath === '/lists/saved.json')
        return JSON.stringify({ name: 'Saved', tracks: [{ id: '/m/j.mp3', path: '/m/j.mp3' }] });
      if (filePath === '/lists/other.json') return '{"hello":1}';
      throw 'File not found';
    });
    host.handle('parse_metadata_native', () => ({
      title: null,
      artist: null,
      album: null,
      coverUrl: null,
      lyrics: null,
    }));
  });

  it('waits to be told until it listens, then adds every item to the active queue and plays the first', async () => {
    expect(host.readyToOpenCalls).toBe(1);
    host.emit('open-files', [
      { path: '/m/one.flac', folder: false },
      { path: '/m/Album', folder: true },
      { path: '/lists/mix.m3u8', folder: false },
      { path: '/lists/saved.json', folder: false },
    ]);
    await vi.waitFor(() => expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/one.flac'));
    const queue = session.queues.activeQueue;
    // After the two restored entries.
    expect(queue.tracks.map((t) => t.id)).toEqual([
      '/m/a.mp3',
      '/m/b.mp3',
      '/m/one.flac',
      '/m/Album/1.mp3',
      '/m/Album/2.mp3',
      '/m/s.mp3',
      'https://radio.example/live',
      '/m/j.mp3',
    ]);
    expect(queue.currentIndex).toBe(2);
    expect(queue.tracks[5]).toMatchObject({ name: 'Song', artist: 'Band', duration: 61 });
    expect(host.messages).toEqual([]);
  });

  it('names what could not be opened in one message and plays the rest', async () => {
    host.emit('open-files', [
      { path: '/m/Empty', folder: true },
      { path: '/m/Gone', folder: true },
      { path: '/lists/other.json', folder: false },
      { path: '/m/ok.mp3', folder: false },
    ]);
    await vi.waitFor(() => expect(host.messages).toHaveLength(1));
    expect(host.messages[0].split('\n')).toEqual([
      'חלק מהפריטים לא נפתחו:',
      '/m/Empty: אין בה קובצי שמע',
      '/m/Gone: Directory does not exist',
      '/lists/other.json: אינו קובץ רשימת השמעה',
      '  בקובץ אין רשימת "tracks"',
    ]);
    expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/ok.mp3');
  });

  it('reads the tags and lengths of what it opened in one batch and lays them over the queue', async () => {
    const asked: unknown[] = [];
    host.handle('parse_metadata_batch', (args) => {
      asked.push(args);
      return (args.filePaths as string[]).map((filePath) => ({
        filePath,
        title: `Title of ${filePath}`,
        artist: filePath.endsWith('j.mp3') ? null : 'Tagged',
        album: null,
        lyrics: null,
        coverVersion: filePath === '/m/one.flac' ? '5-6' : null,
        error: null,
        duration: 90.5,
      }));
    });
    host.emit('open-files', [
      { path: '/m/one.flac', folder: false },
      { path: '/m/Album', folder: true },
      { path: '/lists/mix.m3u8', folder: false },
      { path: '/lists/saved.json', folder: false },
    ]);
    await vi.waitFor(() => expect(session.queues.activeQueue.tracks.at(-1)?.metadataLoaded).toBe(true));
    // One request for every file with lengths; the stream is not asked about. (The
    // file that starts playing is also read on its own, as any track is before it plays.)
    expect(asked.filter((args) => (args as { withLengths?: boolean }).withLengths)).toEqual([
      { filePaths: ['/m/one.flac', '/m/Album/1.mp3', '/m/Album/2.mp3', '/m/s.mp3', '/m/j.mp3'], withLengths: true },
    ]);
    const byId = new Map(session.queues.activeQueue.tracks.map((t) => [t.id, t]));
    expect(byId.get('/m/one.flac')).toMatchObject({
      name: 'Title of /m/one.flac',
      artist: 'Tagged',
      duration: 90.5,
      coverUrl: host.coverUrl('/m/one.flac', '5-6'),
    });
    expect(byId.get('/m/s.mp3')).toMatchObject({ name: 'Title of /m/s.mp3', artist: 'Tagged', duration: 90.5 });
    // The player bar's track is patched too.
    expect(session.controller.getSnapshot().currentTrack).toMatchObject({ name: 'Title of /m/one.flac' });
    expect(byId.get('https://radio.example/live')?.metadataLoaded).toBe(true);
  });

  it('opens the file the media controls name (OpenUri)', async () => {
    host.emit('media-action', { action: 'open', path: '/m/uri.ogg' });
    await vi.waitFor(() => expect(session.controller.getSnapshot().currentTrack?.id).toBe('/m/uri.ogg'));
    expect(session.queues.activeQueue.tracks.at(-1)?.id).toBe('/m/uri.ogg');
  });
});

describe('playback session: tag enrichment', () => {
  const unloaded = (path: string): Track => ({
    id: path,
    name: 'file name',
    artist: 'Unknown Artist',
    album: 'Unknown Album',
    duration: 200,
    size: 1,
    path,
    metadataLoaded: false,
  });
  const tags = (path: string) => ({
    title: `Title of ${path}`,
    artist: 'Tagged Artist',
    album: null,
    coverUrl: null,
    lyrics: null,
  });

  function enrichedSession(parse: (path: string) => Promise<ReturnType<typeof tags>>) {
    stop();
    session.engine.dispose();
    storage = memoryStorage();
    session = createPlaybackSession({ engine: new AudioEngine(audio.deps), storage, parseMetadata: parse });
    stop = session.start();
    const treePatches: [string, Partial<Track>][] = [];
    const detach = session.enrichment.attachTree((id, patch) => treePatches.push([id, patch]));
    return { treePatches, detach };
  }

  it('reads a track’s tags before it plays; the tree, the queue entry and the current track get them', async () => {
    const parse = vi.fn(async (path: string) => tags(path));
    const { treePatches } = enrichedSession(parse);
    session.queues.onPlayTracks([unloaded('/m/a.mp3')]);
    await flush();
    expect(parse).toHaveBeenCalledWith('/m/a.mp3');
    expect(session.controller.getSnapshot().currentTrack).toMatchObject({
      name: 'Title of /m/a.mp3',
      artist: 'Tagged Artist',
      album: 'Unknown Album',
      metadataLoaded: true,
    });
    expect(session.queues.activeQueue.tracks[0]).toMatchObject({ name: 'Title of /m/a.mp3', metadataLoaded: true });
    expect(treePatches).toEqual([
      ['/m/a.mp3', expect.objectContaining({ name: 'Title of /m/a.mp3', metadataLoaded: true })],
    ]);
    expect(session.controller.getSnapshot().isPlaying).toBe(true);
    expect(audio.media.some((m) => m.src === host.mediaUrl('/m/a.mp3'))).toBe(true);
  });

  it('plays the track as it is when the host cannot read it', async () => {
    const { treePatches } = enrichedSession(async () => Promise.reject('File not found'));
    session.queues.onPlayTracks([unloaded('/m/a.mp3')]);
    await flush();
    expect(session.controller.getSnapshot()).toMatchObject({
      isPlaying: true,
      currentTrack: { name: 'file name', metadataLoaded: false },
    });
    expect(treePatches).toEqual([]);
  });

  it('lays a tag edit over the tree, every queue holding the track and the current track, and keeps playing', async () => {
    const { treePatches } = enrichedSession(async (path) => tags(path));
    session.queues.onPlayTracks([track('/m/a.mp3'), track('/m/b.mp3')]);
    await flush();
    session.queues.onDuplicateQueue(0, 1);
    const player = audio.media.find((m) => m.src === host.mediaUrl('/m/a.mp3'))!;
    const patch = { name: 'Edited', artist: 'New Artist', album: 'New Album', lyrics: 'la la' };
    session.patchTrack('/m/a.mp3', patch);
    expect(treePatches).toEqual([['/m/a.mp3', patch]]);
    for (const q of [0, 1]) {
      const entries = session.queues.getSnapshot().queues[q].tracks;
      expect(entries.find((t) => t.id === '/m/a.mp3')).toMatchObject(patch);
      expect(entries.find((t) => t.id === '/m/b.mp3')).toMatchObject({ name: '/m/b.mp3' });
    }
    expect(session.controller.getSnapshot()).toMatchObject({
      isPlaying: true,
      currentTrack: { id: '/m/a.mp3', ...patch },
    });
    // The change reaches the page's copies only; the player keeps its source.
    expect(player.src).toBe(host.mediaUrl('/m/a.mp3'));
    expect(player.paused).toBe(false);
  });

  it('reads through the host’s batch command by default, covers as the host’s addresses', async () => {
    vi.useFakeTimers();
    try {
      host.handle('parse_metadata_batch', (args) =>
        (args.filePaths as string[]).map((filePath) => ({
          filePath,
          title: `Title of ${filePath}`,
          artist: 'Batch Artist',
          album: null,
          lyrics: null,
          coverVersion: filePath.endsWith('a.mp3') ? '10-20' : null,
          error: filePath.endsWith('c.mp3') ? 'File not found' : null,
        })),
      );
      const trees: Map<string, Partial<Track>>[] = [];
      session.enrichment.attachTree(
        () => {
          throw new Error('the pass patches the tree many tracks at a time');
        },
        (patches) => trees.push(new Map(patches)),
      );
      session.enrichment.treeLoaded({
        name: 'm',
        path: '/m',
        subfolders: [],
        tracks: [unloaded('/m/a.mp3'), unloaded('/m/b.mp3'), unloaded('/m/c.mp3')],
      });
      await vi.advanceTimersByTimeAsync(2000 + 85);
      expect(host.calls.filter((c) => c.command === 'parse_metadata_batch').map((c) => c.args)).toEqual([
        { filePaths: ['/m/a.mp3', '/m/b.mp3', '/m/c.mp3'] },
      ]);
      const read = trees[0];
      expect(read.get('/m/a.mp3')).toMatchObject({
        name: 'Title of /m/a.mp3',
        artist: 'Batch Artist',
        coverUrl: host.coverUrl('/m/a.mp3', '10-20'),
      });
      expect(read.get('/m/b.mp3')).not.toHaveProperty('coverUrl');
      // The file the host could not read is marked in the tree only.
      expect(trees[1]).toEqual(new Map([['/m/c.mp3', { metadataLoaded: true }]]));
    } finally {
      vi.useRealTimers();
    }
  });

  it('walks a new tree 2 s after it arrives and stops when the session stops', async () => {
    vi.useFakeTimers();
    try {
      const parse = vi.fn(async (path: string) => tags(path));
      const { treePatches } = enrichedSession(parse);
      // Current (loaded without playing, so not read on demand) and in the queue.
      session.queues.loadLibraryIntoQueue([unloaded('/m/b.mp3')]);
      const tree = {
        name: 'm',
        path: '/m',
        subfolders: [],
        tracks: [unloaded('/m/a.mp3'), unloaded('/m/b.mp3'), unloaded('/m/c.mp3')],
      };
      session.enrichment.treeLoaded(tree);
      await vi.advanceTimersByTimeAsync(1999);
      expect(parse).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1 + 85);
      expect(parse.mock.calls.map(([p]) => p)).toEqual(['/m/a.mp3', '/m/b.mp3']);
      expect(treePatches.map(([id]) => id)).toEqual(['/m/a.mp3', '/m/b.mp3']);
      expect(session.queues.activeQueue.tracks[0]).toMatchObject({
        name: 'Title of /m/b.mp3',
        artist: 'Tagged Artist',
      });
      expect(session.controller.getSnapshot().currentTrack).toMatchObject({
        name: 'Title of /m/b.mp3',
        metadataLoaded: true,
      });
      stop();
      await vi.advanceTimersByTimeAsync(1000);
      expect(parse).toHaveBeenCalledTimes(2);
      // The queue change waiting to be stored was written when the session stopped.
      expect(storedQueue0().trackMeta[0].name).toBe('Title of /m/b.mp3');
    } finally {
      vi.useRealTimers();
    }
  });

  it.each(['pagehide', BEFORE_QUIT_EVENT])('stores a pending queue change on the window event %s', async (event) => {
    vi.useFakeTimers();
    try {
      enrichedSession(async (path) => tags(path));
      session.queues.onAddTracks([unloaded('/m/a.mp3')]);
      session.queues.updateTrackInQueues('/m/a.mp3', { name: 'Tagged' });
      expect(storedQueue0().trackMeta[0].name).toBe('file name');
      window.dispatchEvent(new Event(event));
      expect(storedQueue0().trackMeta[0].name).toBe('Tagged');
    } finally {
      vi.useRealTimers();
    }
  });
});
