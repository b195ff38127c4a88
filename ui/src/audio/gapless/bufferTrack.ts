// One track decoded into memory and played by buffer sources on the audio
// clock. Unlike a media element, a buffer source starts at an exact context
// time, so the next track can be set to begin on the sample after this one's
// last: the join has neither gap nor overlap.

export class BufferTrack {
  private node: AudioBufferSourceNode | null = null;
  /** Context time at which `offset` plays (in the future while a start is scheduled). */
  private startedAt = 0;
  /** Position in seconds where playing (re)starts, or where it stopped. */
  private offset = 0;
  private playing = false;

  /**
   * `output` is the node the track plays into (its player's fade gain);
   * `onEnd` is called when it played to its end (not when stopped).
   */
  constructor(
    private readonly ctx: BaseAudioContext,
    readonly buffer: AudioBuffer,
    private readonly output: AudioNode,
    private readonly onEnd: (track: BufferTrack) => void,
  ) {}

  get duration(): number {
    return this.buffer.duration;
  }

  get paused(): boolean {
    return !this.playing;
  }

  /** Position in seconds: where it plays now, or where it stands while paused. */
  get position(): number {
    if (!this.playing) return this.offset;
    return Math.min(this.duration, this.offset + Math.max(0, this.ctx.currentTime - this.startedAt));
  }

  /** The context time of its last sample's end if it plays on, or null while paused. */
  get endsAt(): number | null {
    return this.playing ? this.startedAt + (this.duration - this.offset) : null;
  }

  /** Plays from its position, at `when` on the context clock (now by default). */
  start(when = this.ctx.currentTime): void {
    if (this.playing) return;
    if (this.offset >= this.duration) this.offset = 0;
    const node = this.ctx.createBufferSource();
    node.buffer = this.buffer;
    node.connect(this.output);
    node.onended = () => {
      // A source stopped on purpose is no longer this track's.
      if (this.node !== node) return;
      this.node = null;
      this.playing = false;
      this.offset = this.duration;
      this.onEnd(this);
    };
    node.start(when, this.offset);
    this.node = node;
    this.startedAt = when;
    this.playing = true;
  }

  pause(): void {
    if (!this.playing) return;
    this.offset = this.position;
    this.playing = false;
    this.stopNode();
  }

  /** Moves to `seconds`; playing goes on from there if it was playing. */
  seek(seconds: number): void {
    const was = this.playing;
    this.pause();
    this.offset = Math.min(this.duration, Math.max(0, seconds));
    if (was) this.start();
  }

  dispose(): void {
    this.playing = false;
    this.stopNode();
  }

  private stopNode(): void {
    const node = this.node;
    this.node = null;
    if (!node) return;
    try {
      node.stop();
    } catch {
      // Never started or already stopped.
    }
    node.disconnect();
  }
}
