// The analyser tap: passes the sound on unchanged and lets the visualizer
// read its spectrum.
//
// The analyser sees the sound when the graph renders it, the output's latency
// before it is heard (see outputClock.ts). So the tap keeps its recent
// readings, stamped with the context time they were taken at, and hands out
// the one that is being heard now.
import { heardContextTime } from '../outputClock';
import type { Stage, StageKind } from './stage';

/** Readings kept at most (about two seconds of display frames). */
const MAX_READINGS = 120;

interface Reading {
  at: number;
  data: Uint8Array;
}

/** Readings in the order taken; `take` gives the one heard at a moment. */
export class SpectrumDelay {
  private readings: Reading[] = [];

  push(at: number, data: Uint8Array): void {
    // A context time that went back (a new context) makes the old readings meaningless.
    const last = this.readings[this.readings.length - 1];
    if (last && at < last.at) this.readings = [];
    this.readings.push({ at, data });
    if (this.readings.length > MAX_READINGS) this.readings.shift();
  }

  /**
   * The newest reading taken at or before `heardAt` (the older ones are
   * dropped); before there is one, the oldest kept, so a display that just
   * opened shows the music at once rather than waiting out the latency.
   */
  take(heardAt: number): Uint8Array | null {
    let index = -1;
    for (let i = 0; i < this.readings.length && this.readings[i].at <= heardAt; i++) index = i;
    if (index > 0) this.readings.splice(0, index);
    return this.readings[0]?.data ?? null;
  }
}

export class AnalyserTap implements Stage {
  private readonly node: AnalyserNode;
  private readonly delay = new SpectrumDelay();

  constructor(
    private readonly ctx: BaseAudioContext,
    private readonly now: () => number = () => performance.now(),
  ) {
    this.node = ctx.createAnalyser();
    this.node.fftSize = 256;
  }

  get input(): AudioNode {
    return this.node;
  }

  get output(): AudioNode {
    return this.node;
  }

  get nodes(): readonly AudioNode[] {
    return [this.node];
  }

  /**
   * The spectrum heard now: 128 bytes. Each call reads the analyser into a new
   * array; the one returned may be an earlier call's while no newer reading
   * is heard yet, so callers must not change it.
   */
  read(): Uint8Array {
    const data = new Uint8Array(this.node.frequencyBinCount);
    this.node.getByteFrequencyData(data);
    const heard = heardContextTime(this.ctx, this.now());
    if (heard === null) return data;
    this.delay.push(this.ctx.currentTime, data);
    return this.delay.take(heard) ?? data;
  }
}

export const analyserTap: StageKind<'analyser', AnalyserTap> = {
  name: 'analyser',
  create: ({ ctx }) => new AnalyserTap(ctx),
};
