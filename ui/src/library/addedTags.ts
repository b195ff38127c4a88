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
  /** Milliseconds of a steady clock; Date.now by default. */
  now?(): number;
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

/** Tells how many of one `read`'s entries are answered so far, of how many. */
export type AddedTagsProgress = (done: number, total: number) => void;

/** The entries of one `read` and who is told of their progress. */
interface Job {
  total: number;
  done: number;
  onProgress?: AddedTagsProgress;
}

interface Waiting {
  track: Track;
  /** Every read that asked for this id while it waited. */
  jobs: Job[];
}

/**
 * The shortest spell between two updates of the copies while a long read
 * goes on. Each update walks every queue entry, so laying each request's
 * answers over a queue of a hundred thousand entries at once would cost the
 * square of its length; gathered, the cost follows the time the host takes.
 */
export const PATCH_SPELL_MS = 250;

/**
 * Reads the tags of added entries, one host request at a time; entries added
 * while a request is out wait for the next. Every copy of a track shares its
 * id, so each id is read once however often it was added. The answers reach
 * the copies after the first request and then at most every PATCH_SPELL_MS,
 * and all of them once the reader is idle.
 */
export class AddedTagReader {
  /** Entries still to read, by id, in the order they were added. */
  private waiting = new Map<string, Waiting>();
  private running = false;
  /** Increases when the waiting entries are dropped; an answer asked for before that is dropped too. */
  private generation = 0;
  /** Answers not yet laid over the copies, and the jobs whose progress has moved meanwhile. */
  private pending = new Map<string, Partial<Track>>();
  private moved = new Set<Job>();
  private lastFlush: number | null = null;

  constructor(private readonly deps: AddedTagsDeps) {}

  /**
   * Takes newly added entries; resolves once every entry waiting then has
   * been answered (for tests and the page's idle work). `onProgress` hears
   * how many of these entries are answered, as the copies are updated.
   */
  read = (tracks: readonly Track[], onProgress?: AddedTagsProgress): Promise<void> => {
    const job: Job = { total: 0, done: 0, onProgress };
    const fromLibrary = new Map<string, Partial<Track>>();
    for (const track of tracks) {
      if (!needsTags(track)) continue;
      const waiting = this.waiting.get(track.id);
      if (waiting) {
        if (!waiting.jobs.includes(job)) {
          waiting.jobs.push(job);
          job.total += 1;
        }
        continue;
      }
      if (fromLibrary.has(track.id)) continue;
      const known = this.deps.libraryTrack?.(track.id);
      if (known && known.metadataLoaded === true && known.path === track.path)
        fromLibrary.set(track.id, libraryPatch(known));
      else {
        this.waiting.set(track.id, { track, jobs: [job] });
        job.total += 1;
      }
    }
    applyTrackPatches(this.deps.copies, fromLibrary, { tree: false, queues: true, current: true });
    if (job.total > 0) onProgress?.(0, job.total);
    if (this.running) return this.idle;
    this.idle = this.run();
    return this.idle;
  };

  private idle: Promise<void> = Promise.resolve();

  /** Drops what is waiting and any answer still out (the page is going, or its session stops). */
  dispose(): void {
    this.generation += 1;
    this.waiting.clear();
    this.pending.clear();
    this.moved.clear();
  }

  /** The first `BATCH_SIZE` waiting entries, without copying the rest. */
  private nextBatch(): Track[] {
    const batch: Track[] = [];
    for (const { track } of this.waiting.values()) {
      batch.push(track);
      if (batch.length >= BATCH_SIZE) break;
    }
    return batch;
  }

  /** The entry is answered (or given up): it leaves the waiting ones, and its reads move on. */
  private settle(id: string): void {
    const waiting = this.waiting.get(id);
    if (!waiting) return;
    this.waiting.delete(id);
    for (const job of waiting.jobs) {
      job.done += 1;
      this.moved.add(job);
    }
  }

  /** Lays the gathered answers over the copies and tells the reads how far they are. */
  private flush(): void {
    this.lastFlush = this.now();
    const patches = this.pending;
    this.pending = new Map();
    // The tree holds copies of these only when the library has the same file.
    applyTrackPatches(this.deps.copies, patches, EVERY_COPY);
    const moved = [...this.moved];
    this.moved.clear();
    for (const job of moved) job.onProgress?.(job.done, job.total);
  }

  private now(): number {
    return (this.deps.now ?? Date.now)();
  }

  private async run(): Promise<void> {
    this.running = true;
    this.lastFlush = null;
    try {
      while (this.waiting.size > 0) {
        const batch = this.nextBatch();
        const generation = this.generation;
        let answers: BatchTagAnswer[];
        try {
          answers = await this.deps.readBatch(batch.map((track) => track.path));
        } catch (error) {
          if (generation !== this.generation) continue;
          // The host refused the whole request: these entries are read when they play.
          this.log('Tags of added tracks could not be read:', error);
          for (const track of batch) this.settle(track.id);
          continue;
        }
        // Entries added after a drop are waiting afresh; the old answer is not theirs to use.
        if (generation !== this.generation) continue;
        // The host stops early on a long read; the rest is asked for next. A
        // request that answered nothing gives up on its first entry, so the
        // loop always moves on.
        const answered = Math.max(1, Math.min(answers.length, batch.length));
        for (let k = 0; k < answered; k += 1) {
          const track = batch[k];
          this.settle(track.id);
          const answer = answers[k];
          if (answer && answer.path === track.path && !('error' in answer)) {
            this.pending.set(track.id, addedTagsPatch(track, answer.result));
          } else if (answer && 'error' in answer) {
            // The entry's tags are tried again when it plays.
            this.log('Tags of an added track could not be read:', track.path, answer.error);
          }
        }
        if (this.lastFlush === null || this.now() - this.lastFlush >= PATCH_SPELL_MS) this.flush();
      }
      this.flush();
    } finally {
      this.running = false;
    }
  }
  private log(message: string, ...details: unknown[]): void {
    if (this.deps.log) this.deps.log(message, ...details);
    else console.warn(message, ...details);
  }
}
