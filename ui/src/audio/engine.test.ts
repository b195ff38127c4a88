import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioEngine, QUIET_SUSPEND_MS, type EngineEvents } from './engine';
import type { EqSettings } from './eq';
import { STAGES } from './graph';
import { STREAM_STALL_LIMIT_MS, STREAM_START_LIMIT_MS } from './streamGuard';
import {
  createFakeAudio,
  FakeMedia,
  FakeNode,
  FakeParam,
  FakePitch,
  stageNodes,
  type FakeAudio,
} from './testing/fakeAudio';

type GainFake = FakeNode & { gain: FakeParam };
type BiquadFake = FakeNode & { type: string; frequency: FakeParam; gain: FakeParam; Q: FakeParam };

let audio: FakeAudio;
let engine: AudioEngine;
let A: FakeMedia;
let B: FakeMedia;
let radio: FakeMedia;

const fadeA = () => stageNodes<GainFake>(engine, 'fade')[0].gain;
const fadeB = () => stageNodes<GainFake>(engine, 'fade')[1].gain;
const preamp = () => stageNodes<GainFake>(engine, 'preamp')[0].gain;
const mainGain = () => stageNodes<GainFake>(engine, 'output')[0].gain;
const playerVolume = () => stageNodes<GainFake>(engine, 'volume')[0].gain;
const biquads = () => stageNodes<BiquadFake>(engine, 'equalizer', 'biquad');
const compressor = () => stageNodes(engine, 'leveller', 'compressor')[0] as unknown as Record<string, FakeParam>;

/** Gives the engine its equalizer record with some values changed; `bands` maps band indices to gains. */
function setEq(change: Partial<Omit<EqSettings, 'bands'>> & { bands?: Record<number, number> }): void {
  const eq = engine.currentEQSettings;
  const bands = eq.bands.slice();
  for (const [index, gain] of Object.entries(change.bands ?? {})) bands[Number(index)] = gain;
  engine.setEqSettings({ ...eq, ...change, bands });
}

beforeEach(() => {
  FakeMedia.refused.clear();
  FakeMedia.hanging.clear();
  audio = createFakeAudio();
  engine = new AudioEngine(audio.deps);
  [A, B, radio] = audio.media;
});

afterEach(() => {
  engine.dispose();
  vi.useRealTimers();
});

describe('graph', () => {
  /** The kinds of the nodes from player A's source to the destination. */
  function chainFromA(): string[] {
    const chain: string[] = [];
    let node: FakeNode | undefined = audio.ctx.created.find(
      (n) => n.kind === 'source' && (n as unknown as { mediaElement: FakeMedia }).mediaElement === A,
    );
    while (node) {
      const b = node as BiquadFake;
      chain.push(node.kind === 'biquad' ? `${b.type}@${b.frequency.value}` : node.kind);
      node = node.outputs[0];
    }
    return chain;
  }
  const FILTERS = [
    'peaking@31',
    'peaking@62',
    'peaking@125',
    'peaking@250',
    'peaking@500',
    'peaking@1000',
    'peaking@2000',
    'peaking@4000',
    'peaking@8000',
    'peaking@16000',
    'lowshelf@150',
    'highshelf@6000',
  ];

  it('chains the nodes in the documented order and leaves the radio outside', async () => {
    await engine.initContext();
    // The player's loudness gain, fade, pre-amplifier, pitch (two unity
    // gains), the equalizer's entry and exit (its filters routed around while
    // every gain is 0), analyser, the leveller's entry, dry path and exit (its
    // compressor out while sound check is off), main gain.
    const LEVELLER_OFF = ['gain', 'gain', 'gain'];
    expect(chainFromA()).toEqual([
      'source',
      'gain',
      'gain',
      'gain',
      'gain',
      'gain',
      'gain',
      'gain',
      'analyser',
      'gain',
      ...LEVELLER_OFF,
      'gain',
      'destination',
    ]);
    setEq({ bands: { 3: 5 } });
    expect(chainFromA()).toEqual([
      'source',
      'gain',
      'gain',
      'gain',
      'gain',
      'gain',
      'gain',
      ...FILTERS,
      'gain',
      'analyser',
      'gain',
      ...LEVELLER_OFF,
      'gain',
      'destination',
    ]);
    // Player B joins at the same pre-amplifier, through its own loudness gain; the radio player has no source node.
    const sources = audio.ctx.created.filter((n) => n.kind === 'source');
    expect(sources).toHaveLength(2);
    expect(sources[1].outputs[0]).toBe(stageNodes(engine, 'loudness')[1]);
    expect(sources[1].outputs[0].outputs[0].outputs[0]).toBe(stageNodes(engine, 'preamp')[0]);
    expect(fadeA().value).toBe(1);
    expect(fadeB().value).toBe(0);
    expect(mainGain().value).toBe(0.8);
    expect(engine.isInitialized).toBe(true);
    expect(
      biquads()
        .slice(0, 10)
        .every((f) => f.Q.value === 1 && f.gain.value === (f.frequency.value === 250 ? 5 : 0)),
    ).toBe(true);
  });

  it('passes the stages in the order of their list, from either track player', async () => {
    await engine.initContext();
    const owner = new Map<FakeNode, string>();
    for (const { name } of STAGES) for (const node of stageNodes(engine, name)) owner.set(node, name);
    for (const source of audio.ctx.created.filter((n) => n.kind === 'source')) {
      const passed: string[] = [];
      for (let node: FakeNode | undefined = source.outputs[0]; node; node = node.outputs[0]) {
        const stage = owner.get(node) ?? node.kind;
        if (passed[passed.length - 1] !== stage) passed.push(stage);
      }
      expect(passed).toEqual([...STAGES.map(({ name }) => name), 'destination']);
    }
  });

  it('routes the sound through the equalizer filters only while a gain is not 0', async () => {
    await engine.initContext();
    const filtered = () => chainFromA().includes('peaking@31');
    setEq({ trebleBoost: 50 });
    expect(filtered()).toBe(true);
    setEq({ bands: { 0: -3 } });
    setEq({ trebleBoost: 0 });
    expect(filtered()).toBe(true);
    setEq({ bands: { 0: 0 } });
    expect(filtered()).toBe(false);
    // The gain is set while the filters are routed in, and back at 0 before they leave.
    expect(biquads()[0].gain.value).toBe(0);
    setEq({ bands: { 9: 4 } });
    setEq({ enabled: false });
    expect(filtered()).toBe(false);
    setEq({ enabled: true });
    expect(filtered()).toBe(true);
    expect(biquads()[9].gain.value).toBe(4);
    // Routing in twice leaves one path.
    setEq({ bands: { 8: 2 } });
    expect(audio.ctx.created.filter((n) => n.outputs.includes(biquads()[0] as unknown as FakeNode))).toHaveLength(1);
  });

  it('leaves the pitch processor out until a transposition is set, and out again at 0', async () => {
    let loads = 0;
    audio.deps.createPitchStage = async () => {
      loads += 1;
      return new FakePitch();
    };
    await engine.setPitch(0);
    const [pitchIn, pitchOut] = stageNodes(engine, 'pitch', 'gain');
    expect(pitchIn.outputs).toEqual([pitchOut]);
    expect(loads).toBe(0);
    await engine.setPitch(3);
    expect(pitchIn.outputs.map((n) => n.kind)).toEqual(['pitch']);
    expect(pitchIn.outputs[0].outputs).toEqual([pitchOut]);
    expect(engine.getPitch()).toBe(3);
    await engine.setPitch(0);
    expect(pitchIn.outputs).toEqual([pitchOut]);
    await engine.setPitch(-2);
    expect(pitchIn.outputs.map((n) => n.kind)).toEqual(['pitch']);
    expect(loads).toBe(1);
  });

  it('keeps a plain connection and logs when the pitch processor cannot be loaded', async () => {
    audio.deps.createPitchStage = async () => {
      throw new Error('no worklet');
    };
    await engine.setPitch(4);
    const [pitchIn, pitchOut] = stageNodes(engine, 'pitch', 'gain');
    expect(pitchIn.outputs).toEqual([pitchOut]);
    expect(audio.logs.some(([message]) => message === 'Failed to load the pitch shifter:')).toBe(true);
    expect(engine.isInitialized).toBe(true);
  });

  it('builds the graph once, also when asked concurrently', async () => {
    await Promise.all([engine.initContext(), engine.setPitch(2), engine.initContext()]);
    expect(audio.ctx.created.filter((n) => n.kind === 'source')).toHaveLength(2);
    expect(engine.getPitch()).toBe(2);
  });

  it.each([
    [12, 6],
    [-7, -6],
    [3, 3],
  ])('setPitch(%d) gives %d semitones', async (input, expected) => {
    await engine.setPitch(input);
    expect(engine.getPitch()).toBe(expected);
  });

  it('returns 128 analyser bytes once the graph exists, none before', async () => {
    expect(engine.getAnalyserData()).toBeNull();
    await engine.initContext();
    const data = engine.getAnalyserData();
    expect(data).toHaveLength(128);
  });
});

describe('levels', () => {
  it.each([
    [0.5, 0.5],
    [1.5, 1],
    [-0.2, 0],
  ])('setVolume(%d) sets %d on the player-volume stage, the main gain and the radio', async (input, expected) => {
    await engine.initContext();
    engine.setVolume(input);
    expect(engine.currentVolume).toBe(expected);
    // Player volume × main gain: at 0.5 a track is heard at a quarter of full scale.
    expect(playerVolume().value).toBe(expected);
    expect(mainGain().value).toBe(expected);
    expect(radio.volume).toBe(expected);
    // The track players play at full level into the graph, so the analyser before the volume sees the music whole.
    expect([A.volume, B.volume]).toEqual([1, 1]);
  });

  it('mutes through the main gain and the radio, and restores the volume', async () => {
    await engine.initContext();
    engine.setVolume(0.6);
    engine.setMute(true);
    expect(mainGain().value).toBe(0);
    expect(radio.muted).toBe(true);
    expect([A.muted, B.muted]).toEqual([false, false]);
    engine.setVolume(0.3); // stored, but the main gain stays silent while muted
    expect(mainGain().value).toBe(0);
    expect(playerVolume().value).toBe(0.3);
    engine.setMute(false);
    expect(mainGain().value).toBe(0.3);
    expect(radio.muted).toBe(false);
  });

  it('hands the players the volume and mute set before the graph, and takes them over once it is built', async () => {
    engine.setVolume(0.4);
    engine.setMute(true);
    expect([A.volume, A.muted, B.volume, B.muted]).toEqual([0.4, true, 0.4, true]);
    await engine.initContext();
    expect([A.volume, A.muted, B.volume, B.muted]).toEqual([1, false, 1, false]);
    expect([playerVolume().value, mainGain().value]).toEqual([0.4, 0]);
  });

  it('applies equalizer values, neutral while disabled, stored values when enabled again', async () => {
    await engine.initContext();
    setEq({ bands: { 3: 5 }, preamp: 6, bassBoost: 50, trebleBoost: 100 });
    expect(biquads()[3].gain.value).toBe(5);
    expect(preamp().value).toBeCloseTo(1.9953, 4);
    expect(biquads()[10].gain.value).toBe(6);
    expect(biquads()[11].gain.value).toBe(12);
    setEq({ enabled: false });
    expect(biquads().map((f) => f.gain.value)).toEqual(new Array(12).fill(0));
    expect(preamp().value).toBe(1);
    setEq({ bands: { 3: -4 } }); // inaudible while disabled
    expect(biquads()[3].gain.value).toBe(0);
    setEq({ enabled: true });
    expect(biquads()[3].gain.value).toBe(-4);
    expect(biquads()[10].gain.value).toBe(6);
    expect(engine.currentEQSettings.bands[3]).toBe(-4);
  });

  it('takes the first ten bands of a record and keeps the stored ones it lacks', async () => {
    await engine.initContext();
    setEq({ bands: { 0: 2, 9: 3 } });
    engine.setEqSettings({ ...engine.currentEQSettings, bands: [5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15] });
    expect(engine.currentEQSettings.bands).toEqual([5, 6, 7, 8, 9, 10, 11, 12, 13, 14]);
    engine.setEqSettings({ ...engine.currentEQSettings, bands: [1] });
    expect(engine.currentEQSettings.bands).toEqual([1, 6, 7, 8, 9, 10, 11, 12, 13, 14]);
    expect(biquads().map((f) => f.gain.value)).toEqual([1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0]);
  });

  it('applies equalizer values given before the graph existed', async () => {
    setEq({ bands: { 0: 7 } });
    engine.setVolume(0.4);
    await engine.initContext();
    expect(biquads()[0].gain.value).toBe(7);
    expect(mainGain().value).toBe(0.4);
  });

  it("puts the compressor in the sound's way for sound check, set before or after the graph exists", async () => {
    engine.setSoundCheck(true);
    await engine.initContext();
    const c = compressor();
    expect((c as unknown as FakeNode).outputs).toHaveLength(1);
    expect({
      threshold: c.threshold.value,
      knee: c.knee.value,
      ratio: c.ratio.value,
      attack: c.attack.value,
      release: c.release.value,
    }).toEqual({
      threshold: -24,
      knee: 30,
      ratio: 3,
      attack: 0.1,
      release: 0.25,
    });
    engine.setSoundCheck(false);
    expect(engine.isSoundCheckEnabled()).toBe(false);
  });
});

describe('the heard position', () => {
  it.each([
    // case, paused, radio, rate, the trail
    ['playing', false, false, 1, 0.2],
    ['playing at 1.5 times', false, false, 1.5, 0.3],
    ['paused', true, false, 1, 0],
    ['the radio', false, true, 1, 0],
  ])('trails the player by the sound on its way to the speaker: %s', async (_case, paused, isRadio, rate, lag) => {
    await engine.initContext();
    // The output is hearing what was rendered 0.2 s before the graph's time.
    audio.ctx.currentTime = 10;
    Object.assign(audio.ctx, { getOutputTimestamp: () => ({ contextTime: 9.8, performanceTime: performance.now() }) });
    if (isRadio) await engine.playStream('http://radio.test/live');
    for (const el of [A, radio]) {
      el.paused = paused;
      el.playbackRate = rate;
      el.currentTime = 30;
    }
    expect(engine.getHeardLag()).toBeCloseTo(lag, 2);
    expect(engine.getHeardTime()).toBeCloseTo(30 - lag, 2);
  });

  it('takes no trail where the context cannot tell, and at most a second of one', async () => {
    await engine.initContext();
    A.paused = false;
    expect(engine.getHeardLag()).toBe(0);
    audio.ctx.currentTime = 10;
    Object.assign(audio.ctx, { getOutputTimestamp: () => ({ contextTime: 0, performanceTime: performance.now() }) });
    expect(engine.getHeardLag()).toBe(1);
  });
});

describe('playing tracks', () => {
  it('builds the graph for the start-up pitch with the context suspended, and the first playback resumes it', async () => {
    audio.ctx.state = 'running'; // an engine that starts new contexts running
    await engine.setPitch(0);
    expect(audio.ctx.state).toBe('suspended');
    await engine.playFile('tunova://app/file/a.mp3');
    expect(audio.ctx.state).toBe('running');
    expect(A.paused).toBe(false);
  });

  it('plays on the active player at full fade gain and resumes a suspended context', async () => {
    await engine.playFile('tunova://app/file/a.mp3');
    expect(A.src).toBe('tunova://app/file/a.mp3');
    expect(A.paused).toBe(false);
    expect(A.crossOrigin).toBe('anonymous');
    expect(A.preservesPitch).toBe(true);
    expect(audio.ctx.state).toBe('running');
    expect(engine.element).toBe(A as unknown as HTMLMediaElement);
    expect(fadeA().value).toBe(1);
    expect(fadeB().value).toBe(0);
  });

  it('re-applies the speed whenever a player gets a source, not to the radio', async () => {
    engine.setSpeed(1.5);
    await engine.playFile('a');
    expect([A.playbackRate, A.defaultPlaybackRate]).toEqual([1.5, 1.5]);
    await engine.playFileWithCrossfade('b', 3);
    expect([B.playbackRate, B.defaultPlaybackRate]).toEqual([1.5, 1.5]);
    // A load that resets the rate (as this engine does) is corrected on metadata.
    B.playbackRate = 1;
    B.metadata(100);
    expect(B.playbackRate).toBe(1.5);
    await engine.playStream('http://radio.test/live');
    expect(radio.playbackRate).toBe(1);
  });

  it('reports a player that refuses to start', async () => {
    FakeMedia.refused.add('missing.mp3');
    await expect(engine.playFile('missing.mp3')).rejects.toThrow(/supported/);
  });

  it('releases an in-memory address on the next source and when radio starts', async () => {
    const blob = new Blob(['x']);
    await engine.playFile(blob);
    expect(A.src).toBe('blob:fake-1');
    await engine.playFile('b.mp3');
    expect(audio.revoked).toEqual(['blob:fake-1']);
    await engine.playFile(blob);
    await engine.playStream('http://radio.test/live');
    expect(audio.revoked).toEqual(['blob:fake-1', 'blob:fake-2']);
    expect(engine.activeUrlA).toBeNull();
  });

  it('treats a crossfade of 0 s exactly as a plain load', async () => {
    await engine.playFile('a');
    await engine.playFileWithCrossfade('b', 0);
    expect(engine.activeElementIndex).toBe('A');
    expect(A.src).toBe('b');
    expect(B.src).toBe('');
  });
});

describe('loudness gains', () => {
  const loudnessA = () => stageNodes<GainFake>(engine, 'loudness')[0].gain;
  const loudnessB = () => stageNodes<GainFake>(engine, 'loudness')[1].gain;
  const db = (value: number) => Math.pow(10, value / 20);

  it('gives each player the gain of its source before it sounds, also across a crossfade', async () => {
    const gains: Record<string, number> = { quiet: 6, loud: -14 };
    engine.setTrackGains((url) => gains[url] ?? 0);
    await engine.playFile('quiet');
    expect(loudnessA().value).toBeCloseTo(db(6), 9);
    audio.ctx.currentTime = 10;
    await engine.playFileWithCrossfade('loud', 3);
    // The incoming player starts at its own level; the outgoing one keeps its own while it fades.
    expect(loudnessB().valueAt(10)).toBeCloseTo(db(-14), 9);
    expect(loudnessA().valueAt(12)).toBeCloseTo(db(6), 9);
    // A source the levelling knows nothing of plays at 0 dB.
    await engine.playFile('other');
    expect(loudnessB().value).toBe(1);
  });

  it('glides a playing track to a gain learned later, and takes gains set before the graph existed', async () => {
    let known = 0;
    engine.setTrackGains(() => known);
    await engine.playFile('late');
    // Just started: the gain comes almost at once.
    audio.ctx.currentTime = 1;
    known = -4;
    engine.refreshTrackGains(2);
    expect(loudnessA().valueAt(1.05)).toBeCloseTo(db(-4), 9);
    // Well into the track: it glides.
    A.currentTime = 4;
    audio.ctx.currentTime = 5;
    known = -10;
    engine.refreshTrackGains(2);
    expect(loudnessA().valueAt(5)).toBeCloseTo(db(-4), 9);
    expect(loudnessA().valueAt(6)).toBeCloseTo((db(-4) + db(-10)) / 2, 9);
    expect(loudnessA().valueAt(7)).toBeCloseTo(db(-10), 9);

    const fresh = new AudioEngine(createFakeAudio().deps);
    fresh.setTrackGains(() => -6);
    await fresh.initContext();
    await fresh.playFile('x');
    expect(stageNodes<GainFake>(fresh, 'loudness')[0].gain.value).toBeCloseTo(db(-6), 9);
    // Levelling stopped: back to 0 dB.
    fresh.setTrackGains(null);
    expect(stageNodes<GainFake>(fresh, 'loudness')[0].gain.value).toBe(1);
    fresh.dispose();
  });
});

describe('crossfade', () => {
  it('crosses with equal power over what is left of the outgoing track, at most the length asked', async () => {
    await engine.playFile('a');
    A.metadata(100);
    A.currentTime = 98;
    audio.ctx.currentTime = 10;
    await engine.playFileWithCrossfade('b', 3, 'equal-power');
    // 2 s were left: half-way is 1 s in, where the powers are equal and sum to 1.
    const out = fadeA().valueAt(11);
    const inc = fadeB().valueAt(11);
    expect(out).toBeCloseTo(Math.SQRT1_2, 3);
    expect(inc).toBeCloseTo(Math.SQRT1_2, 3);
    expect(fadeA().valueAt(10.4) ** 2 + fadeB().valueAt(10.4) ** 2).toBeCloseTo(1, 3);
    expect(fadeA().valueAt(12)).toBe(0);
    expect(fadeB().valueAt(12)).toBe(1);
  });

  it('ramps both gains linearly and stops the outgoing player afterwards', async () => {
    vi.useFakeTimers();
    await engine.playFile('a');
    audio.ctx.currentTime = 10;
    await engine.playFileWithCrossfade('b', 3);
    expect(engine.activeElementIndex).toBe('B');
    expect(engine.element).toBe(B as unknown as HTMLMediaElement);
    expect(fadeA().valueAt(11.5)).toBeCloseTo(0.5, 9);
    expect(fadeB().valueAt(11.5)).toBeCloseTo(0.5, 9);
    expect(fadeA().valueAt(13)).toBe(0);
    expect(fadeB().valueAt(13)).toBe(1);
    vi.advanceTimersByTime(3099);
    expect(A.paused).toBe(false);
    vi.advanceTimersByTime(1);
    expect(A.paused).toBe(true);
    expect(A.src).toBe('');
    expect(B.paused).toBe(false);
  });

  it('drops the first deferred stop when a second crossfade reuses its player', async () => {
    vi.useFakeTimers();
    await engine.playFile('one');
    audio.ctx.currentTime = 0;
    await engine.playFileWithCrossfade('two', 3); // A → B, stop of A armed for 3.1 s
    vi.advanceTimersByTime(1000);
    audio.ctx.currentTime = 1;
    await engine.playFileWithCrossfade('three', 3); // B → A
    expect(engine.activeElementIndex).toBe('A');
    // B was at 1/3 of its ramp; its fade-out starts from there.
    expect(fadeB().valueAt(1)).toBeCloseTo(1 / 3, 9);
    expect(fadeB().valueAt(2.5)).toBeCloseTo(1 / 6, 9);
    vi.advanceTimersByTime(2500); // past the first crossfade's 3.1 s
    expect(A.paused).toBe(false);
    expect(A.src).toBe('three');
    vi.advanceTimersByTime(1000); // the second one's stop of B at 1 + 3.1 s
    expect(B.paused).toBe(true);
    expect(A.paused).toBe(false);
  });

  it('is given up by a pause while the context resumes', async () => {
    await engine.playFile('a');
    const start = engine.playFileWithCrossfade('b', 3);
    engine.pause();
    await expect(start).rejects.toThrow(/interrupted by a pause/);
    expect([A.paused, B.paused, engine.activeElementIndex]).toEqual([true, true, 'A']);
  });

  it('is given up by a pause while the incoming player starts: it does not go on to sound', async () => {
    await engine.playFile('a');
    let started = () => {};
    const play = vi.spyOn(B, 'play').mockImplementation(() => {
      B.paused = false;
      return new Promise<void>((resolve) => (started = resolve));
    });
    const start = engine.playFileWithCrossfade('b', 3);
    await vi.waitFor(() => expect(play).toHaveBeenCalled());
    engine.pause();
    started();
    await expect(start).rejects.toThrow(/interrupted by a pause/);
    expect([A.paused, B.paused, engine.activeElementIndex]).toEqual([true, true, 'A']);
  });

  it('plain load during a crossfade silences the other player at once', async () => {
    await engine.playFile('a');
    await engine.playFileWithCrossfade('b', 3);
    audio.ctx.currentTime = 1;
    await engine.playFile('c');
    expect(B.src).toBe('c');
    expect(fadeB().value).toBe(1);
    expect(fadeA().value).toBe(0);
  });
});

describe('quiet spell', () => {
  // Settles the promise chains a play or pause starts (the fakes resolve at once).
  const settle = () => vi.advanceTimersByTimeAsync(0);

  it.each([
    ['a pause', () => engine.pause()],
    ['the end of the track', () => A.end()],
    ['a switch to the radio', () => engine.playStream('http://radio.test/live')],
  ])('suspends the context once both track players have been quiet for the spell after %s', async (_what, quiet) => {
    vi.useFakeTimers();
    await engine.playFile('a');
    await quiet();
    await vi.advanceTimersByTimeAsync(QUIET_SUSPEND_MS - 1);
    expect(audio.ctx.state).toBe('running');
    await vi.advanceTimersByTimeAsync(1);
    expect(audio.ctx.state).toBe('suspended');
    expect(engine.audioContextState).toBe('suspended');
  });

  it('keeps the context running while a player plays on: playing again, or the crossfade incoming player', async () => {
    vi.useFakeTimers();
    await engine.playFile('a');
    engine.pause();
    await vi.advanceTimersByTimeAsync(QUIET_SUSPEND_MS / 2);
    engine.play();
    await vi.advanceTimersByTimeAsync(QUIET_SUSPEND_MS * 2);
    expect(audio.ctx.suspendCalls).toBe(0);
    // The outgoing player of a crossfade stops; the incoming one keeps the context running.
    await engine.playFileWithCrossfade('b', 3);
    await vi.advanceTimersByTimeAsync(3100 + QUIET_SUSPEND_MS * 2);
    expect(A.paused).toBe(true);
    expect(audio.ctx.suspendCalls).toBe(0);
    expect(audio.ctx.state).toBe('running');
  });

  it('starts the player only once the suspended context runs again, so the first moments are heard', async () => {
    vi.useFakeTimers();
    await engine.playFile('a');
    engine.pause();
    await vi.advanceTimersByTimeAsync(QUIET_SUSPEND_MS);
    expect(audio.ctx.state).toBe('suspended');
    audio.ctx.slowResume = true;
    const playsBefore = A.plays;
    engine.play();
    await settle();
    expect(audio.ctx.resumeCalls).toBeGreaterThan(0);
    expect(A.plays).toBe(playsBefore);
    expect(A.paused).toBe(true);
    audio.ctx.finishResume();
    await settle();
    expect(audio.ctx.state).toBe('running');
    expect(A.paused).toBe(false);
  });

  it('drops a start still waiting for the context when a pause or another source comes first', async () => {
    vi.useFakeTimers();
    await engine.playFile('a');
    engine.pause();
    await vi.advanceTimersByTimeAsync(QUIET_SUSPEND_MS);
    audio.ctx.slowResume = true;
    engine.play();
    engine.pause();
    audio.ctx.finishResume();
    await settle();
    expect(A.paused).toBe(true);
    // The radio plays outside the graph: it starts at once, and the pending track start is dropped.
    engine.play();
    const radioPlay = engine.playStream('http://radio.test/live');
    await settle();
    audio.ctx.finishResume();
    await radioPlay;
    await settle();
    expect(radio.paused).toBe(false);
    expect(A.paused).toBe(true);
  });
});

describe('radio', () => {
  it('stops and empties both track players and plays outside the graph', async () => {
    engine.setVolume(0.5);
    engine.setMute(true);
    await engine.playFile('a');
    await engine.playStream('http://radio.test/live.mp3');
    expect(engine.isRadioActive).toBe(true);
    expect(engine.element).toBe(radio as unknown as HTMLMediaElement);
    expect([A.paused, A.src, B.src]).toEqual([true, '', '']);
    expect([radio.src, radio.paused, radio.volume, radio.muted]).toEqual([
      'http://radio.test/live.mp3',
      false,
      0.5,
      true,
    ]);
    await engine.playFile('b');
    expect(engine.isRadioActive).toBe(false);
    expect([radio.paused, radio.src]).toEqual([true, '']);
  });

  it('plays .m3u8 streams through hls.js and destroys it when a track starts', async () => {
    await engine.playStream('http://127.0.0.1:8000/live/index.m3u8?x=1');
    const [hls] = audio.hls.instances;
    expect(hls.source).toBe('http://127.0.0.1:8000/live/index.m3u8?x=1');
    expect(hls.media).toBe(radio);
    expect(radio.paused).toBe(false);
    await engine.playFile('a');
    expect(hls.destroyed).toBe(true);
  });

  it('reports a stream that started, and fails a stream that cannot start and drops it', async () => {
    const started: string[] = [];
    engine.on('radiostarted', ({ url }) => started.push(url));
    await engine.playStream('http://radio.test/live');
    expect(started).toEqual(['http://radio.test/live']);
    FakeMedia.refused.add('http://radio.test/dead');
    await expect(engine.playStream('http://radio.test/dead')).rejects.toThrow(/NotSupported/);
    expect(started).toHaveLength(1);
    expect(engine.isRadioActive).toBe(true);
    expect([engine.streamUrl, radio.src, radio.paused]).toEqual([null, '', true]);
  });

  it('gives up a start that hangs after the limit, and a start that the user pauses', async () => {
    vi.useFakeTimers();
    FakeMedia.hanging.add('http://radio.test/silent');
    const hanging = engine.playStream('http://radio.test/silent');
    const outcome = hanging.then(
      () => 'started',
      (e: Error) => e.message,
    );
    await vi.advanceTimersByTimeAsync(STREAM_START_LIMIT_MS - 1);
    expect(engine.streamUrl).toBe('http://radio.test/silent');
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toMatch(/did not start within 15 s/);
    expect([engine.streamUrl, radio.src]).toEqual([null, '']);

    const paused = engine.playStream('http://radio.test/silent').catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(0);
    engine.pause();
    expect(await paused).toMatch(/AbortError/);
    expect(engine.streamUrl).toBeNull();
  });

  it('lets a newer station overtake a pending start without dropping the newer one', async () => {
    FakeMedia.hanging.add('http://radio.test/slow');
    const first = engine.playStream('http://radio.test/slow').catch((e: Error) => e.message);
    await engine.playStream('http://radio.test/fast');
    expect(await first).toBeTruthy();
    expect([engine.streamUrl, radio.src, radio.paused]).toEqual([
      'http://radio.test/fast',
      'http://radio.test/fast',
      false,
    ]);
  });

  describe('a stream lost after it started', () => {
    let failures: EngineEvents['radiofailure'][];
    beforeEach(async () => {
      vi.useFakeTimers();
      failures = [];
      engine.on('radiofailure', (f) => failures.push(f));
      await engine.playStream('http://radio.test/live');
    });

    it.each([
      ['a player error', () => radio.dispatchEvent(new Event('error')), 'error'],
      ['the end of the stream', () => radio.dispatchEvent(new Event('ended')), 'ended'],
    ] as const)('is reported on %s and dropped', async (_name, lose, reason) => {
      lose();
      expect(failures).toEqual([{ url: 'http://radio.test/live', reason }]);
      expect([engine.streamUrl, radio.src, radio.paused]).toEqual([null, '', true]);
      // Nothing more is reported for a stream already dropped.
      radio.dispatchEvent(new Event('error'));
      expect(failures).toHaveLength(1);
    });

    it('is reported when a stall outlasts the limit, but not when playback recovers or is paused', async () => {
      radio.dispatchEvent(new Event('waiting'));
      await vi.advanceTimersByTimeAsync(STREAM_STALL_LIMIT_MS - 1000);
      radio.currentTime = 3;
      radio.dispatchEvent(new Event('timeupdate'));
      await vi.advanceTimersByTimeAsync(STREAM_STALL_LIMIT_MS);
      expect(failures).toEqual([]);

      engine.pause();
      radio.dispatchEvent(new Event('stalled'));
      await vi.advanceTimersByTimeAsync(STREAM_STALL_LIMIT_MS * 2);
      expect(failures).toEqual([]);

      engine.play();
      radio.dispatchEvent(new Event('waiting'));
      await vi.advanceTimersByTimeAsync(STREAM_STALL_LIMIT_MS);
      expect(failures).toEqual([{ url: 'http://radio.test/live', reason: 'stalled' }]);
      expect(radio.paused).toBe(true);
    });

    it('is reported when hls.js fails fatally after the start', async () => {
      await engine.playStream('http://radio.test/live.m3u8');
      const [hls] = audio.hls.instances;
      hls.handlers.get('hlsError')?.('hlsError', { fatal: false, details: 'fragLoadError' });
      expect(failures).toEqual([]);
      hls.handlers.get('hlsError')?.('hlsError', { fatal: true, details: 'levelLoadError' });
      expect(failures).toEqual([{ url: 'http://radio.test/live.m3u8', reason: 'error' }]);
      expect(hls.destroyed).toBe(true);
    });
  });
});

describe('fadeAndPause', () => {
  it('fades the main gain in 40 steps of 250 ms, pauses, restores, then completes', async () => {
    vi.useFakeTimers();
    await engine.playFile('a');
    const done = vi.fn();
    engine.fadeAndPause(done);
    vi.advanceTimersByTime(250 * 20);
    expect(mainGain().value).toBeCloseTo(0.4, 9);
    expect(A.paused).toBe(false);
    vi.advanceTimersByTime(250 * 19);
    expect(mainGain().value).toBeCloseTo(0.02, 9);
    expect(done).not.toHaveBeenCalled();
    vi.advanceTimersByTime(250);
    expect(A.paused).toBe(true);
    expect(mainGain().value).toBe(0.8);
    expect(done).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(5000);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it('stops when cancelled: the level comes back, nothing pauses or completes', async () => {
    vi.useFakeTimers();
    await engine.playFile('a');
    const done = vi.fn();
    engine.fadeAndPause(done);
    vi.advanceTimersByTime(250 * 30);
    expect(mainGain().value).toBeCloseTo(0.2, 9);
    engine.cancelFadeAndPause();
    expect(mainGain().value).toBe(0.8);
    vi.advanceTimersByTime(250 * 20);
    expect(mainGain().value).toBe(0.8);
    expect(A.paused).toBe(false);
    expect(done).not.toHaveBeenCalled();
  });

  it('keeps the gain at 0 throughout while muted', async () => {
    vi.useFakeTimers();
    await engine.playFile('a');
    engine.setMute(true);
    engine.fadeAndPause(() => undefined);
    for (let i = 0; i < 40; i++) {
      vi.advanceTimersByTime(250);
      expect(mainGain().value).toBe(0);
    }
    expect(A.paused).toBe(true);
  });

  it('pauses at once while radio plays', async () => {
    await engine.playStream('http://radio.test/live');
    const done = vi.fn();
    engine.fadeAndPause(done);
    expect(radio.paused).toBe(true);
    expect(done).toHaveBeenCalledOnce();
  });
});

describe('without an audio context', () => {
  it('logs, still plays through the players and pauses at once on fade', async () => {
    audio = createFakeAudio({ failContext: true });
    engine = new AudioEngine(audio.deps);
    [A] = audio.media;
    await engine.playFile('a');
    expect(A.paused).toBe(false);
    expect(audio.logs[0][0]).toBe('Failed to initialize Web Audio API Context');
    expect(engine.isInitialized).toBe(false);
    expect(engine.getAnalyserData()).toBeNull();
    engine.setVolume(0.5);
    expect(A.volume).toBe(0.5);
    const done = vi.fn();
    engine.fadeAndPause(done);
    expect(A.paused).toBe(true);
    expect(done).toHaveBeenCalledOnce();
  });
});

describe('snapshot', () => {
  it('follows the current player position and reported duration', async () => {
    const seen: number[] = [];
    engine.subscribe(() => seen.push(engine.getSnapshot().position));
    await engine.playFile('a');
    A.currentTime = 12;
    A.dispatchEvent(new Event('timeupdate'));
    A.metadata(200);
    expect(engine.getSnapshot()).toMatchObject({ position: 12, duration: 200, activeElementIndex: 'A' });
    engine.seek(50);
    expect(A.currentTime).toBe(50);
    expect(engine.getSnapshot().position).toBe(50);
    await engine.playStream('http://radio.test/live');
    radio.metadata(Infinity);
    expect(engine.getSnapshot().duration).toBe(Infinity);
    expect(seen).toContain(12);
  });
});

describe('tracks decoded for joins without a gap', () => {
  // The fake decoder gives 10 ms of sound per character of the address.
  const first = 'a'.repeat(300); // 3 s
  const second = 'b'.repeat(200); // 2 s
  let decoding: FakeAudio;
  let deck: AudioEngine;

  beforeEach(async () => {
    decoding = createFakeAudio({ decoding: true });
    deck = new AudioEngine(decoding.deps);
    await deck.initContext();
  });

  afterEach(() => deck.dispose());

  const gains = () => stageNodes<GainFake>(deck, 'fade').map((n) => n.gain);
  const sources = () => decoding.ctx.bufferSources;

  it('plays a decoded track into its player’s input, at its loudness, and starts the next on the sample after its last', async () => {
    const db = (value: number) => Math.pow(10, value / 20);
    deck.setTrackGains((url) => (url === first ? -6 : url === second ? 4 : 0));
    decoding.ctx.currentTime = 5;
    await deck.playFile(first, { gapless: true });
    const [loudnessA, loudnessB] = stageNodes<GainFake>(deck, 'loudness');
    expect(sources()[0].started).toEqual({ when: 5, offset: 0 });
    expect(sources()[0].outputs).toEqual([loudnessA]);
    expect(loudnessA.gain.value).toBeCloseTo(db(-6), 9);
    expect(deck.getDuration()).toBe(3);

    decoding.ctx.currentTime = 6;
    await deck.prepareNext(second);
    expect(sources()[1].outputs).toEqual([loudnessB]);
    expect(loudnessB.gain.value).toBeCloseTo(db(4), 9);
    // A refresh of the gains keeps each decoded track's own.
    deck.refreshTrackGains(0);
    expect([loudnessA.gain.value, loudnessB.gain.value]).toEqual([db(-6), db(4)].map((v) => expect.closeTo(v, 9)));
    expect(sources()[1].started).toEqual({ when: 8, offset: 0 });
    // The gains swap at that same instant.
    expect(gains()[0].valueAt(7.999)).toBe(1);
    expect(gains()[0].valueAt(8)).toBe(0);
    expect(gains()[1].valueAt(7.999)).toBe(0);
    expect(gains()[1].valueAt(8)).toBe(1);

    const joined: EngineEvents['joined'][] = [];
    const ended: EngineEvents['ended'][] = [];
    deck.on('joined', (e) => joined.push(e));
    deck.on('ended', (e) => ended.push(e));
    decoding.ctx.currentTime = 8.01;
    sources()[0].finish();
    expect(joined).toEqual([{ player: 'B', duration: 2 }]);
    expect(ended).toEqual([]);
    expect(deck.activeElementIndex).toBe('B');
    expect(deck.getCurrentTime()).toBeCloseTo(0.01, 6);
    // With nothing prepared, the joined track's end is an ordinary end.
    sources()[1].finish();
    expect(ended).toEqual([{ player: 'B' }]);
  });

  it('a pause takes the scheduled join back; playing on sets it at the new end', async () => {
    await deck.playFile(first, { gapless: true });
    await deck.prepareNext(second);
    decoding.ctx.currentTime = 1;
    deck.pause();
    expect(sources()[1].stopped).toBe(true);
    expect(gains()[0].valueAt(10)).toBe(1);
    expect(gains()[1].valueAt(10)).toBe(0);
    expect(deck.getCurrentTime()).toBe(1);

    decoding.ctx.currentTime = 4;
    deck.play();
    await Promise.resolve();
    const [resumed, rescheduled] = sources().slice(-2);
    expect(resumed.started).toEqual({ when: 4, offset: 1 });
    expect(rescheduled.started).toEqual({ when: 6, offset: 0 });
    expect(gains()[1].valueAt(6)).toBe(1);
  });

  it('a seek moves the join with it', async () => {
    await deck.playFile(first, { gapless: true });
    await deck.prepareNext(second);
    decoding.ctx.currentTime = 0.5;
    deck.seek(2.5);
    expect(sources().at(-1)?.started).toEqual({ when: 1, offset: 0 });
  });

  it('plays from the player when decoding is not asked, at another speed, or without a reader', async () => {
    deck.setSpeed(1.5);
    await deck.playFile(first, { gapless: true });
    await deck.playFile(second);
    expect(sources()).toEqual([]);
    expect(deck.elementA.src).toBe(second);

    const plain = createFakeAudio();
    const engine2 = new AudioEngine(plain.deps);
    await engine2.playFile(first, { gapless: true });
    expect(engine2.elementA.src).toBe(first);
    engine2.dispose();
  });

  it('another speed moves a decoded track to its player, at its position', async () => {
    await deck.playFile(first, { gapless: true });
    await deck.prepareNext(second);
    decoding.ctx.currentTime = 1.25;
    deck.setSpeed(1.5);
    expect(sources().every((s) => s.stopped)).toBe(true);
    const [el] = decoding.media;
    expect(el.src).toBe(first);
    expect(el.currentTime).toBe(1.25);
    expect(el.paused).toBe(false);
    expect(el.playbackRate).toBe(1.5);
    expect(deck.getCurrentTime()).toBe(1.25);
  });

  it('a crossfade fades a decoded track out and stops it with its deferred stop', async () => {
    vi.useFakeTimers();
    await deck.playFile(first, { gapless: true });
    await deck.playFileWithCrossfade(second, 2);
    expect(sources()[0].stopped).toBe(false);
    expect(deck.activeElementIndex).toBe('B');
    await vi.advanceTimersByTimeAsync(2100);
    expect(sources()[0].stopped).toBe(true);
  });
});
