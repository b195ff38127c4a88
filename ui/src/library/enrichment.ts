// Metadata enrichment: tracks arrive with names made from their file names;
// their tags (title, artist, album, cover, lyrics) are read afterwards, in
// two ways. A background pass walks each new library tree one track at a
// time, gently (one host request at a time, a pause after each), and an
// on-demand load reads a track's tags just before it first plays. The
// results reach every copy of the track through applyTrackPatch.
import type { Track } from '../domain/track';
import { getAllTracksFromNode, type Folder } from './model';
import { readEmbeddedTags } from './id3Reader';
import {
  applyTrackPatch,
  enrichmentPatch,
  EVERY_COPY,
  TREE_AND_QUEUES,
  TREE_ONLY,
  type TagResult,
  type TrackCopies,
} from './trackPatch';

/** The pass begins this long after a new tree has arrived. */
export const PASS_START_DELAY_MS = 2000;
/** The pause after each of the pass's requests. */
export const PASS_PACE_MS = 85;

/** idle: nothing to do; waiting: the start delay; working: a request outstanding or the pause after it. */
export type PassState = 'idle' | 'waiting' | 'working';

export interface EnrichmentDeps {
  /** The host's metadata command for a file on disk; rejects with the host's error text. */
  parseMetadata(path: string): Promise<TagResult>;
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
   * Makes `patchTree` the owner of the tree's copies of each track; returns
   * the detach. Until one is attached, tags reach the other copies only.
   */
  attachTree(patchTree: (id: string, patch: Partial<Track>) => void): () => void;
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
      result = await this.deps.parseMetadata(track.path);
    } else {
      return track;
    }
    const patch = enrichmentPatch(result);
    applyTrackPatch(this.deps.copies, track.id, patch, TREE_AND_QUEUES);
    this.loadedInTree.add(track.id);
    return { ...track, ...patch };
  };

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

  private async run(generation: number, tracks: readonly Track[]): Promise<void> {
    this.phase = 'working';
    for (const track of tracks) {
      // Tracks already read (also on demand while the pass ran) are passed over at once.
      if (track.metadataLoaded === true || this.loadedInTree.has(track.id) || !track.path) continue;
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
      await new Promise<void>((resume) => {
        this.timer = setTimeout(() => {
          this.timer = null;
          resume();
        }, PASS_PACE_MS);
      });
      if (generation !== this.generation) return;
    }
    this.phase = 'idle';
  }

  private log(message: string, ...details: unknown[]): void {
    if (this.deps.log) this.deps.log(message, ...details);
    else console.warn(message, ...details);
  }
}
