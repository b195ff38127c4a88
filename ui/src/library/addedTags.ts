// Tags of tracks added to a queue from outside the library: files and folders
// of the command line or "Open with", dropped files the host gave paths for,
// and the entries of an imported playlist. Such entries arrive with names
// made from their file names (or the names a playlist file kept) and no
// cover; their tags and lengths are read at once in the background, many
// files a host request as the library's tag pass does, and laid over every
// copy through the track-patch path, so all queues and the player bar show
// them. The add itself never waits for this.
//
// An entry whose file the library has read already takes the library's
// copy's tags instead of asking the host again.
import { isLiveStream, UNKNOWN_ALBUM, UNKNOWN_ARTIST, type Track } from '../domain/track';
import { BATCH_SIZE, type BatchTagAnswer } from './enrichment';
import { applyTrackPatches, EVERY_COPY, type TagResult, type TrackCopies } from './trackPatch';

export interface AddedTagsDeps {
  /**
   * The host's batch tag command with lengths: answers for the first of
   * `paths`, in order (at least one); rejects with the host's error text.
   */
  readBatch(paths: readonly string[]): Promise<BatchTagAnswer[]>;
  copies: TrackCopies;
  /** The library tree's copy of a track, when the library holds one. */
  libraryTrack?(id: string): Track | undefined;
  log?(message: string, ...details: unknown[]): void;
}

const filled = (value: string | null | undefined): value is string => typeof value === 'string' && value !== '';

/** Whether an added entry's tags are still to be read: a file on disk, not read yet. */
export function needsTags(track: Track): boolean {
  return (
    track.metadataLoaded !== true &&
    track.path !== '' &&
    track.file === undefined &&
    track.unavailable !== true &&
    !isLiveStream(track)
  );
}

/**
 * The change tags bring to an added entry. Unlike the library's pass, an
 * artist or album the file does not name leaves the entry's own (a playlist
 * file may have kept one); a measured length replaces an unknown or stale one.
 */
export function addedTagsPatch(track: Pick<Track, 'artist' | 'album'>, result: TagResult): Partial<Track> {
  const patch: Partial<Track> = { metadataLoaded: true };
  if (filled(result.title)) patch.name = result.title;
  if (filled(result.artist)) patch.artist = result.artist;
  else if (!filled(track.artist)) patch.artist = UNKNOWN_ARTIST;
  if (filled(result.album)) patch.album = result.album;
  else if (!filled(track.album)) patch.album = UNKNOWN_ALBUM;
  if (filled(result.coverUrl)) patch.coverUrl = result.coverUrl;
  if (filled(result.lyrics)) patch.lyrics = result.lyrics;
  if (typeof result.duration === 'number' && Number.isFinite(result.duration) && result.duration > 0) {
    patch.duration = result.duration;
  }
  return patch;
}

/** What the library's read copy of a track gives an added copy of the same file. */
function libraryPatch(known: Track): Partial<Track> {
  const patch: Partial<Track> = {
    name: known.name,
    artist: known.artist,
    album: known.album,
    metadataLoaded: true,
  };
  if (filled(known.coverUrl)) patch.coverUrl = known.coverUrl;
  if (filled(known.lyrics)) patch.lyrics = known.lyrics;
  if (known.duration > 0) patch.duration = known.duration;
  return patch;
}

/**
 * Reads the tags of added entries, one host request at a time; entries added
 * while a request is out wait for the next. Every copy of a track shares its
 * id, so each id is read once however often it was added.
 */
export class AddedTagReader {
  /** Entries still to read, by id, in the order they were added. */
  private waiting = new Map<string, Track>();
  private running = false;
  /** Increases when the waiting entries are dropped; an answer asked for before that is dropped too. */
  private generation = 0;

  constructor(private readonly deps: AddedTagsDeps) {}

  /** Takes newly added entries; resolves once every entry waiting then has been answered (for tests and the page's idle work). */
  read = (tracks: readonly Track[]): Promise<void> => {
    const fromLibrary = new Map<string, Partial<Track>>();
    for (const track of tracks) {
      if (!needsTags(track) || this.waiting.has(track.id)) continue;
      const known = this.deps.libraryTrack?.(track.id);
      if (known && known.metadataLoaded === true && known.path === track.path)
        fromLibrary.set(track.id, libraryPatch(known));
      else this.waiting.set(track.id, track);
    }
    applyTrackPatches(this.deps.copies, fromLibrary, { tree: false, queues: true, current: true });
    if (this.running) return this.idle;
    this.idle = this.run();
    return this.idle;
  };

  private idle: Promise<void> = Promise.resolve();

  /** Drops what is waiting and any answer still out (the page is going, or its session stops). */
  dispose(): void {
    this.generation += 1;
    this.waiting.clear();
  }

  private async run(): Promise<void> {
    this.running = true;
    try {
      while (this.waiting.size > 0) {
        const batch = [...this.waiting.values()].slice(0, BATCH_SIZE);
        const generation = this.generation;
        let answers: BatchTagAnswer[];
        try {
          answers = await this.deps.readBatch(batch.map((track) => track.path));
        } catch (error) {
          if (generation !== this.generation) continue;
          // The host refused the whole request: these entries are read when they play.
          this.log('Tags of added tracks could not be read:', error);
          for (const track of batch) this.waiting.delete(track.id);
          continue;
        }
        // Entries added after a drop are waiting afresh; the old answer is not theirs to use.
        if (generation !== this.generation) continue;
        // The host stops early on a long read; the rest is asked for next. A
        // request that answered nothing gives up on its first entry, so the
        // loop always moves on.
        const answered = Math.max(1, Math.min(answers.length, batch.length));
        const patches = new Map<string, Partial<Track>>();
        for (let k = 0; k < answered; k += 1) {
          const track = batch[k];
          this.waiting.delete(track.id);
          const answer = answers[k];
          if (answer && answer.path === track.path && !('error' in answer)) {
            patches.set(track.id, addedTagsPatch(track, answer.result));
          } else if (answer && 'error' in answer) {
            // The entry's tags are tried again when it plays.
            this.log('Tags of an added track could not be read:', track.path, answer.error);
          }
        }
        // The tree holds copies of these only when the library has the same file.
        applyTrackPatches(this.deps.copies, patches, EVERY_COPY);
      }
    } finally {
      this.running = false;
    }
  }

  private log(message: string, ...details: unknown[]): void {
    if (this.deps.log) this.deps.log(message, ...details);
    else console.warn(message, ...details);
  }
}
