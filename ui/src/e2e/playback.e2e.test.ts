// Each local format plays from the host's media address through a Web Audio
// graph (media element -> MediaElementAudioSourceNode -> destination): time
// advances, a seek lands where asked, "ended" fires, and the null sink hears
// the 440 Hz tone.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopApp, waitFor, type PageWindow } from './harness/app';
import { TONE_FORMATS, TONE_HZ, TONE_SECONDS, makeTone, tempDir } from './harness/fixtures';
import { MonitorRecorder, audibleSpan, medianTone, rms } from './harness/sound';

let app: DesktopApp;
let dir: string;

beforeAll(async () => {
  dir = tempDir('playback');
  app = await DesktopApp.launch();
});

afterAll(async () => {
  await app?.kill();
});

interface PlayerState {
  currentTime: number;
  duration: number;
  paused: boolean;
  ended: boolean;
  error: string | null;
}

const state = () =>
  app.run((): PlayerState => {
    const p = (window as unknown as PageWindow).__e2ePlayer as {
      audio: HTMLAudioElement;
      ended: boolean;
      error: string | null;
    };
    return {
      currentTime: p.audio.currentTime,
      duration: p.audio.duration,
      paused: p.audio.paused,
      ended: p.ended,
      error: p.error,
    };
  });

describe.each(TONE_FORMATS)('$name', (format) => {
  it('plays through Web Audio: time advances, seeks, ends, and sounds at 440 Hz', async () => {
    const file = makeTone(dir, format);
    const recorder = await MonitorRecorder.start();
    let recording;
    try {
      const started = await app.run(async (filePath: string) => {
        const w = window as unknown as PageWindow;
        const host = w.__tunovaHost;
        const old = w.__e2ePlayer as { audio: HTMLAudioElement; source: AudioNode } | undefined;
        if (old) {
          old.audio.pause();
          old.source.disconnect();
        }
        // One context for every format: the engine allows only a few.
        const ctx = (w.__e2eContext as AudioContext | undefined) ?? new AudioContext();
        w.__e2eContext = ctx;
        const audio = new Audio();
        const player = {
          audio,
          source: ctx.createMediaElementSource(audio),
          ended: false,
          error: null as string | null,
        };
        player.source.connect(ctx.destination);
        w.__e2ePlayer = player;
        audio.addEventListener('ended', () => (player.ended = true));
        const url = host.mediaUrl(filePath);
        await new Promise<void>((resolve, reject) => {
          audio.addEventListener('loadedmetadata', () => resolve(), { once: true });
          audio.addEventListener(
            'error',
            () => {
              player.error = `${audio.error?.code ?? '?'} ${audio.error?.message ?? ''}`;
              reject(new Error(`cannot load ${url}: ${player.error}`));
            },
            { once: true },
          );
          audio.src = url;
          audio.load();
        });
        await ctx.resume();
        await audio.play();
        return { url, contextState: ctx.state, duration: audio.duration };
      }, file);
      expect(started.contextState).toBe('running');
      expect(started.duration).toBeGreaterThan(TONE_SECONDS - 0.3);
      expect(started.duration).toBeLessThan(TONE_SECONDS + 0.3);

      // Time advances while it plays.
      const early = await waitFor('playback to start', async () => {
        const s = await state();
        return s.currentTime > 0.2 ? s : null;
      });
      await new Promise((resolve) => setTimeout(resolve, 400));
      const later = await state();
      expect(later.error).toBeNull();
      expect(later.paused).toBe(false);
      expect(later.currentTime).toBeGreaterThan(early.currentTime + 0.2);

      // A seek to the middle lands there and playing goes on from there.
      const middle = TONE_SECONDS / 2;
      const landed = await app.run(
        (to: number) =>
          new Promise<number>((resolve) => {
            const { audio } = (window as unknown as PageWindow).__e2ePlayer as { audio: HTMLAudioElement };
            audio.addEventListener('seeked', () => resolve(audio.currentTime), { once: true });
            audio.currentTime = to;
          }),
        middle,
      );
      expect(Math.abs(landed - middle)).toBeLessThan(0.25);

      const end = await waitFor(
        '"ended"',
        async () => {
          const s = await state();
          return s.ended ? s : null;
        },
        (TONE_SECONDS - middle) * 1000 + 10000,
      );
      expect(end.error).toBeNull();
      expect(end.currentTime).toBeGreaterThan(TONE_SECONDS - 0.3);

      await new Promise((resolve) => setTimeout(resolve, 300));
    } finally {
      recording = await recorder.stop();
    }
    // What was heard: about the first second, then the second half.
    const heard = audibleSpan(recording);
    expect(heard.samples.length / heard.rate).toBeGreaterThan(1.5);
    expect(rms(heard.samples)).toBeGreaterThan(0.1);
    const tone = medianTone(heard);
    console.log(
      `${format.name}: ${tone.frequency.toFixed(2)} Hz, purity ${tone.purity.toFixed(3)} over ${tone.blocks} blocks`,
    );
    expect(Math.abs(tone.frequency - TONE_HZ)).toBeLessThan(2);
    // Nearly all the power is the tone: no noise, no garbled decoding.
    expect(tone.purity).toBeGreaterThan(0.8);
  });
});
