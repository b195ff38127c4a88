// The gapless deck: plays local tracks decoded into memory (BufferTrack) on
// the two track players' fade inputs, and joins the next one on the audio
// clock. The controller names the next track ahead of the join; the deck
// decodes it and schedules its first sample right after the current track's
// last, on the other player's input, with the two fade gains swapped at that
// same instant. A pause or a seek takes the scheduled start back and sets it
// again when playing goes on, so the join always follows the current track's
// true end. At most two tracks are held in memory: the current and the next.
import type { PlayerId } from '../stages/stage';
import { BufferTrack } from './bufferTrack';

type Source = string | Blob;

export interface DeckHost {
  readonly ctx: BaseAudioContext;
  /** The node a player's sound enters the graph by (its fade gain). */
  input(id: PlayerId): AudioNode;
  /** A player's fade gain. */
  gain(id: PlayerId): AudioParam;
  /** Reads and decodes a source, cut to its music. */
  decode(source: Source): Promise<AudioBuffer>;
  /** The current track played to its end and nothing followed it. */
  ended(id: PlayerId): void;
  /** The next track took over from the current one on player `id`. */
  joined(id: PlayerId, duration: number): void;
  /** A source now plays (or will play) on player `id`: its level is set before any of it is heard. */
  placed(id: PlayerId, source: Source): void;
}

interface Loaded {
  readonly id: PlayerId;
  readonly source: Source;
  readonly track: BufferTrack;
}

function other(id: PlayerId): PlayerId {
  return id === 'A' ? 'B' : 'A';
}

export class GaplessDeck {
  private current: Loaded | null = null;
  private next: (Loaded & { scheduled: boolean }) | null = null;
  /** Increases whenever what the deck plays changes, so a decode that finishes late is dropped. */
  private generation = 0;

  constructor(private readonly host: DeckHost) {}

  /** Whether a decoded track is the current one. */
  get active(): boolean {
    return this.current !== null;
  }

  get playerId(): PlayerId | null {
    return this.current?.id ?? null;
  }

  get paused(): boolean {
    return this.current?.track.paused ?? true;
  }

  get position(): number {
    return this.current?.track.position ?? 0;
  }

  get duration(): number {
    return this.current?.track.duration ?? Number.NaN;
  }

  /** The current track's source. */
  get currentSource(): Source | null {
    return this.current?.source ?? null;
  }

  /** The source that will follow the current track, once it is decoded. */
  get nextSource(): Source | null {
    return this.next?.source ?? null;
  }

  /**
   * Decodes a source and makes it the current track on player `id`, at its
   * start, paused; the caller makes its fade gain heard and starts it.
   * Rejects (changing nothing) when the source cannot be read or decoded, or
   * when something else was loaded meanwhile.
   */
  async load(id: PlayerId, source: Source): Promise<void> {
    const generation = ++this.generation;
    const buffer = this.bufferFor(source) ?? (await this.host.decode(source));
    if (generation !== this.generation) throw new DOMException('A later track was loaded', 'AbortError');
    this.drop();
    this.host.placed(id, source);
    this.current = { id, source, track: this.makeTrack(id, buffer) };
  }

  /**
   * Decodes the track that follows the current one and sets it to start on
   * the sample after the current one's last. Resolves once it is set (or
   * given up: a later load or prepare won).
   */
  async prepare(source: Source): Promise<void> {
    const current = this.current;
    if (!current) return;
    if (this.next?.source === source) return;
    this.cancelNext();
    const generation = this.generation;
    const buffer = this.bufferFor(source) ?? (await this.host.decode(source));
    if (generation !== this.generation || this.current !== current || this.next) return;
    const id = other(current.id);
    this.host.placed(id, source);
    this.next = { id, source, track: this.makeTrack(id, buffer), scheduled: false };
    this.scheduleNext();
  }

  /** Forgets the prepared next track (a change of queue, mode or a skip). */
  cancelNext(): void {
    const next = this.next;
    if (!next) return;
    this.unscheduleNext();
    next.track.dispose();
    this.next = null;
  }

  start(): void {
    this.current?.track.start();
    this.scheduleNext();
  }

  pause(): void {
    this.unscheduleNext();
    this.current?.track.pause();
  }

  seek(seconds: number): void {
    this.unscheduleNext();
    this.current?.track.seek(seconds);
    this.scheduleNext();
  }

  /**
   * Lets the current track go on sounding outside the deck (a crossfade
   * fades it out) and returns what stops it; the deck is then empty.
   */
  release(): () => void {
    const current = this.current;
    this.generation += 1;
    this.cancelNext();
    this.current = null;
    return () => current?.track.dispose();
  }

  /** Stops and forgets every decoded track (the players go back to media elements). */
  drop(): void {
    this.generation += 1;
    this.cancelNext();
    this.current?.track.dispose();
    this.current = null;
  }

  private bufferFor(source: Source): AudioBuffer | null {
    if (this.current?.source === source) return this.current.track.buffer;
    if (this.next?.source === source) return this.next.track.buffer;
    return null;
  }

  private makeTrack(id: PlayerId, buffer: AudioBuffer): BufferTrack {
    return new BufferTrack(this.host.ctx, buffer, this.host.input(id), (track) => this.onTrackEnd(track));
  }

  /** Sets the next track's start, and the swap of the fade gains, at the current one's end. */
  private scheduleNext(): void {
    const next = this.next;
    const end = this.current?.track.endsAt ?? null;
    if (!next || next.scheduled || end === null || !this.current) return;
    next.track.seek(0);
    next.track.start(end);
    this.host.gain(next.id).setValueAtTime(1, end);
    this.host.gain(this.current.id).setValueAtTime(0, end);
    next.scheduled = true;
  }

  private unscheduleNext(): void {
    const next = this.next;
    if (!next?.scheduled || !this.current) return;
    next.track.pause();
    next.track.seek(0);
    next.scheduled = false;
    // Back to the current player alone at full gain.
    const now = this.host.ctx.currentTime;
    for (const [id, value] of [
      [this.current.id, 1],
      [next.id, 0],
    ] as const) {
      const gain = this.host.gain(id);
      gain.cancelScheduledValues(now);
      gain.setValueAtTime(value, now);
    }
  }

  private onTrackEnd(track: BufferTrack): void {
    const current = this.current;
    if (!current || current.track !== track) return;
    const next = this.next;
    if (next?.scheduled) {
      // The next track has been sounding since the last sample of this one.
      this.next = null;
      current.track.dispose();
      this.current = { id: next.id, source: next.source, track: next.track };
      this.host.joined(next.id, next.track.duration);
      return;
    }
    this.host.ended(current.id);
  }
}
