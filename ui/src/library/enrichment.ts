// Metadata enrichment: tracks arrive with names made from their file names;
// their tags (title, artist, album, cover, lyrics) are read afterwards, in
// two ways. A background pass walks each new library tree, gently (one host
// request at a time, a pause after each), and an on-demand load reads a
// track's tags just before it first plays. The results reach every copy of
// the track through applyTrackPatch.
//
// Where the host offers the batch tag command, the pass asks for many tracks
// a request (the host answers unchanged files from its cache, so a library
// seen before is complete within seconds) and lays the answers over the
// copies a slice at a time, yielding between slices so that the page's thread
// is never held for long.
import { withPatch, type Track } from '../domain/track';
import { getAllTracksFromNode, type Folder } from './model';
import { readEmbeddedTags } from './id3Reader';
import {
  applyTrackPatch,
  applyTrackPatches,
  enrichmentPatch,
  EVERY_COPY,
  TREE_AND_QUEUES,
  TREE_ONLY,
  type TagResult,
  type TrackCopies,
  type TrackPatches,
} from './trackPatch';

/** The pass begins this long after a new tree has arrived. */
export const PASS_START_DELAY_MS = 2000;
/** The pause after each of the pass's requests. */
export const PASS_PACE_MS = 85;
/** Tracks asked for in one batch request. */
export const BATCH_SIZE = 250;
/** Answers laid over the copies in one go before the pass yields the thread. */
export const PATCH_SLICE = 125;

/** One file's answer to a batch request: its tags, or why they could not be read. */
export type BatchTagAnswer = { path: string; result: TagResult } | { path: string; error: string };

/** idle: nothing to do; waiting: the start delay; working: a request outstanding or the pause after it. */
export type PassState = 'idle' | 'waiting' | 'working';

export interface EnrichmentDeps {
  /** The host's metadata command for a file on disk; rejects with the host's error text. */
  parseMetadata(path: string): Promise<TagResult>;
  /**
   * The host's batch tag command: answers for the first of `paths`, in order
   * (all of them, or fewer when the host stopped early, at least one);
   * rejects with the host's error text. Used, when given, by the pass and
   * the on-demand load instead of parseMetadata.
   */
  parseMetadataBatch?(paths: readonly string[]): Promise<BatchTagAnswer[]>;
  /** The page's own reader for a dropped file's bytes (readEmbeddedTags unless a test swaps it). */
  readEmbeddedTags?(file: Blob, fileName: string): Promise<TagResult>;
  copies: TrackCopies;
  log?(message: string, ...details: unknown[]): void;
}

/** The file name a dropped track's reader goes by: the file's own, else the last part of its path. */
function fileNameOf(track: Track): string {
  const own = (track.file as { name?: unknown } | undefined)?.name;
  if (typeof own === 'string' && own !== '') return own;
  return track.path.split(/[\\/]/).pop() ?? '';
}

/** What the library's owner tells the enrichment, and how tags reach the library tree. */
export interface TreeEnrichment {
  /** A scan's new tree has become the library (never a tree that only had a track patched). */
  treeLoaded(root: Folder | null): void;
  /**
   * Makes `patchTree` the owner of the tree's copies of each track (and
   * `patchTreeMany`, when given, of many tracks' copies in one update;
   * `readTree`, when given, answers what the tree holds); returns the detach. Until one is attached, tags reach the other copies only.
   */
  attachTree(
    patchTree: (id: string, patch: Partial<Track>) => void,
    patchTreeMany?: (patches: TrackPatches) => void,
    /** The tree as it stands now, so tracks added from outside can take the tags the library has read. */
    readTree?: () => Folder | null,
  ): () => void;
}

export class MetadataEnricher {
  private phase: PassState = 'idle';
  /** Increases whenever a pass is abandoned; a pass whose number is old stops, and its answers are dropped. */
  private generation = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** Ids marked loaded in the current tree since it arrived (the pass walks the tree as it was). */
  private loadedInTree = new Set<string>();

  constructor(private readonly deps: EnrichmentDeps) {}

  get state(): PassState {
    return this.phase;
  }

  /**
   * A new tree has become the library (a scan's result, not a change to one
   * of its tracks): any running pass is abandoned and a new one begins 2
   * seconds later.
   */
  treeLoaded(root: Folder | null): void {
    this.abandon();
    this.loadedInTree = new Set();
    if (!root) return;
    const generation = this.generation;
    this.phase = 'waiting';
    this.timer = setTimeout(() => {
      this.timer = null;
      this.run(generation, getAllTracksFromNode(root)).catch((error: unknown) => {
        // Only a fault in a copy's owner gets here; the pass stops rather than spin.
        if (generation === this.generation) this.phase = 'idle';
        this.log('Background metadata pass stopped:', error);
      });
    }, PASS_START_DELAY_MS);
  }

  /**
   * Reads a not-yet-loaded track's tags before it plays and lays them over
   * the tree and every queue entry; resolves with the enriched track, which
   * the caller makes current. Rejects when the host fails; the caller logs
   * that and plays the track as it is.
   */
  loadMetadata = async (track: Track): Promise<Track> => {
    if (track.metadataLoaded === true) return track;
    let result: TagResult;
    if (track.file) {
      const read = this.deps.readEmbeddedTags ?? readEmbeddedTags;
      result = await read(track.file, fileNameOf(track));
    } else if (track.path) {
      result = await this.readOne(track.path);
    } else {
      return track;
    }
    const patch = enrichmentPatch(result);
    applyTrackPatch(this.deps.copies, track.id, patch, TREE_AND_QUEUES);
    this.loadedInTree.add(track.id);
    return withPatch(track, patch);
  };

  /**
   * Reads the tags of these files again at once (another program changed
   * them, or they are new in the library) and lays them over every copy.
   * Files that cannot be read keep what they hold.
   */
  async reread(paths: readonly string[]): Promise<void> {
    for (let from = 0; from < paths.length; from += BATCH_SIZE) {
      const batch = paths.slice(from, from + BATCH_SIZE);
      const patches = new Map<string, Partial<Track>>();
      if (this.deps.parseMetadataBatch) {
        let answers: BatchTagAnswer[];
        try {
          answers = await this.deps.parseMetadataBatch(batch);
        } catch (error) {
          this.log('Tags of changed files not read:', error);
          continue;
        }
        for (const answer of answers) {
          if ('error' in answer) this.log('Tags of a changed file not read:', answer.path, answer.error);
          else patches.set(answer.path, enrichmentPatch(answer.result));
        }
      } else {
        for (const path of batch) {
          try {
            patches.set(path, enrichmentPatch(await this.deps.parseMetadata(path)));
          } catch (error) {
            this.log('Tags of a changed file not read:', path, error);
          }
        }
      }
      for (const id of patches.keys()) this.loadedInTree.add(id);
      applyTrackPatches(this.deps.copies, patches, EVERY_COPY);
    }
  }

  /** Stops the pass for good (the page is going away). */
  dispose(): void {
    this.abandon();
  }

  private abandon(): void {
    this.generation += 1;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.phase = 'idle';
  }

  /** One file's tags, through the batch command where there is one (its covers are addresses). */
  private async readOne(path: string): Promise<TagResult> {
    if (!this.deps.parseMetadataBatch) return this.deps.parseMetadata(path);
    const [answer] = await this.deps.parseMetadataBatch([path]);
    if (!answer || answer.path !== path) throw `No tags answered for ${path}`;
    if ('error' in answer) throw answer.error;
    return answer.result;
  }

  /** Whether the pass still has to read this track. */
  private pending(track: Track): boolean {
    return track.metadataLoaded !== true && !this.loadedInTree.has(track.id) && Boolean(track.path);
  }

  private pause(ms: number): Promise<void> {
    return new Promise<void>((resume) => {
      this.timer = setTimeout(() => {
        this.timer = null;
        resume();
      }, ms);
    });
  }

  private async run(generation: number, tracks: readonly Track[]): Promise<void> {
    this.phase = 'working';
    if (this.deps.parseMetadataBatch) {
      await this.runBatches(generation, tracks, this.deps.parseMetadataBatch);
      return;
    }
    for (const track of tracks) {
      // Tracks already read (also on demand while the pass ran) are passed over at once.
      if (!this.pending(track)) continue;
      let result: TagResult = {};
      let failure: { error: unknown } | null = null;
      try {
        result = await this.deps.parseMetadata(track.path);
      } catch (error) {
        failure = { error };
      }
      // An answer for an abandoned pass must not touch a tree loaded since.
      if (generation !== this.generation) return;
      if (failure === null) {
        applyTrackPatch(this.deps.copies, track.id, enrichmentPatch(result), EVERY_COPY);
      } else {
        this.log('Background metadata parser failed for:', track.name, failure.error);
        // The tree's copy is not asked again; queue copies are read when played.
        applyTrackPatch(this.deps.copies, track.id, { metadataLoaded: true }, TREE_ONLY);
      }
      this.loadedInTree.add(track.id);
      await this.pause(PASS_PACE_MS);
      if (generation !== this.generation) return;
    }
    this.phase = 'idle';
  }

  private async runBatches(
    generation: number,
    tracks: readonly Track[],
    readBatch: (paths: readonly string[]) => Promise<BatchTagAnswer[]>,
  ): Promise<void> {
    let next = 0;
    while (next < tracks.length) {
      // The next tracks still to read, with their places in the walk.
      const batch: { track: Track; at: number }[] = [];
      for (; next < tracks.length && batch.length < BATCH_SIZE; next += 1) {
        if (this.pending(tracks[next])) batch.push({ track: tracks[next], at: next });
      }
      if (batch.length === 0) break;
      let answers: BatchTagAnswer[];
      try {
        answers = await readBatch(batch.map((b) => b.track.path));
      } catch (error) {
        answers = batch.map((b) => ({ path: b.track.path, error: String(error) }));
      }
      if (generation !== this.generation) return;
      // The host stops early on a long read: the rest is asked for again.
      let answered = Math.min(answers.length, batch.length);
      if (answered === 0) {
        answers = [{ path: batch[0].track.path, error: 'No tags answered' }];
        answered = 1;
      }
      if (answered < batch.length) next = batch[answered].at;

      for (let from = 0; from < answered; from += PATCH_SLICE) {
        if (from > 0) {
          // Let the page draw and take input between slices.
          await this.pause(0);
          if (generation !== this.generation) return;
        }
        this.applyAnswers(batch.slice(from, Math.min(answered, from + PATCH_SLICE)), answers.slice(from, answered));
      }
      await this.pause(PASS_PACE_MS);
      if (generation !== this.generation) return;
    }
    this.phase = 'idle';
  }

  /** Lays answers over the copies of their tracks: every copy for tags, the tree only for failures. */
  private applyAnswers(batch: readonly { track: Track }[], answers: readonly BatchTagAnswer[]): void {
    const read = new Map<string, Partial<Track>>();
    const failed = new Map<string, Partial<Track>>();
    batch.forEach(({ track }, k) => {
      const answer = answers[k];
      if (answer && answer.path === track.path && !('error' in answer)) {
        read.set(track.id, enrichmentPatch(answer.result));
      } else {
        const error = !answer
          ? 'No tags answered'
          : 'error' in answer
            ? answer.error
            : `Tags answered for ${answer.path}`;
        this.log('Background metadata parser failed for:', track.name, error);
        failed.set(track.id, { metadataLoaded: true });
      }
      this.loadedInTree.add(track.id);
    });
    applyTrackPatches(this.deps.copies, read, EVERY_COPY);
    applyTrackPatches(this.deps.copies, failed, TREE_ONLY);
  }

  private log(message: string, ...details: unknown[]): void {
    if (this.deps.log) this.deps.log(message, ...details);
    else console.warn(message, ...details);
  }
}
