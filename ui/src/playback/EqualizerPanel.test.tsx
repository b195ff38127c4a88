import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { defaultEqSettings, type EqSettings } from '../audio/eq';
import { AudioEngine } from '../audio/engine';
import { createFakeAudio, type FakeAudio, type FakeNode, type FakeParam } from '../audio/testing/fakeAudio';
import { bindSoundSettings, SettingsStore, SoundControls, useSetting } from '../settings';
import { signed } from '../kit/signed';
import { EQ_PRESETS, preampReadout, withBand, withPreset } from './equalizer';
import { EqualizerPanel } from './EqualizerPanel';

type BiquadFake = FakeNode & { type: string; gain: FakeParam };

/** The panel as the settings view shows it: its record from the store, its changes into it. */
function Connected({ store, sound, lang }: { store: SettingsStore; sound: SoundControls; lang?: string }) {
  const eq = useSetting(store, 'eqSettings');
  return <EqualizerPanel settings={eq} onChange={sound.setEqSettings} lang={lang} />;
}

let audio: FakeAudio;
let engine: AudioEngine;
let unbind: () => void = () => {};

async function setup(lang?: string) {
  audio = createFakeAudio();
  engine = new AudioEngine(audio.deps);
  const store = new SettingsStore(null);
  const sound = new SoundControls(store);
  unbind = bindSoundSettings(store, engine);
  await engine.initContext();
  const view = render(<Connected store={store} sound={sound} lang={lang} />);
  const biquads = () => audio.ctx.created.filter((n) => n.kind === 'biquad') as BiquadFake[];
  return { store, view, biquads };
}

afterEach(() => {
  unbind();
  engine?.dispose();
});

const presetButton = (label: string) => screen.getByRole('button', { name: label });
const pressed = () => screen.queryAllByRole('button', { pressed: true }).map((b) => b.textContent);
const band = (label: string) => screen.getByLabelText(`${label} Hz`) as HTMLInputElement;

describe('equalizer records', () => {
  it('a preset takes its ten gains; only the bass preset sets the bass boost, to 70', () => {
    const start: EqSettings = {
      enabled: true,
      bands: new Array(10).fill(1),
      bassBoost: 20,
      trebleBoost: 30,
      preamp: -2,
    };
    const bass = withPreset(start, EQ_PRESETS[5]);
    expect(bass).toEqual({
      enabled: true,
      bands: [6, 5, 4, 2, 0, 0, 0, 0, 0, 0],
      bassBoost: 70,
      trebleBoost: 30,
      preamp: -2,
    });
    const rock = withPreset(bass, EQ_PRESETS[1]);
    expect(rock).toEqual({ ...bass, bands: [4, 3, 2, -2, -3, -1, 2, 4, 5, 5] });
    // The record holds its own copy of the gains.
    rock.bands[0] = 99;
    expect(EQ_PRESETS[1].gains[0]).toBe(4);
  });

  it('a band change leaves the other nine bands and the input record alone', () => {
    const start = defaultEqSettings();
    const next = withBand(start, 3, -7);
    expect(next.bands).toEqual([0, 0, 0, -7, 0, 0, 0, 0, 0, 0]);
    expect(start.bands[3]).toBe(0);
  });

  it.each([
    [4, '+4', '+4 dB'],
    [0, '0', '0 dB'],
    [-3, '-3', '-3 dB'],
    [0.5, '+0.5', '+0.5 dB'],
    [-12, '-12', '-12 dB'],
  ])('%d reads %s and, on the pre-amplifier, %s', (value, band, preamp) => {
    expect(signed(value)).toBe(band);
    expect(preampReadout(value)).toBe(preamp);
  });
});

describe('equalizer panel', () => {
  it('Bass Boost sets the bands and 70 % bass, heard as a +8.4 dB low shelf; Rock then keeps the 70 %', async () => {
    const { store, biquads } = await setup('en');
    expect(pressed()).toEqual(['Flat']);
    fireEvent.click(presetButton('Bass Boost'));
    expect(store.get('eqSettings')).toMatchObject({ bands: [6, 5, 4, 2, 0, 0, 0, 0, 0, 0], bassBoost: 70 });
    expect(
      biquads()
        .slice(0, 10)
        .map((f) => f.gain.value),
    ).toEqual([6, 5, 4, 2, 0, 0, 0, 0, 0, 0]);
    expect(biquads()[10].type).toBe('lowshelf');
    expect(biquads()[10].gain.value).toBeCloseTo(8.4, 9);
    expect(screen.getByText('70%')).toBeTruthy();
    fireEvent.click(presetButton('Rock'));
    expect(store.get('eqSettings')).toMatchObject({ bands: [4, 3, 2, -2, -3, -1, 2, 4, 5, 5], bassBoost: 70 });
    expect(pressed()).toEqual(['Rock']);
    expect(band('250').value).toBe('-2');
    expect(screen.getAllByText('+5')).toHaveLength(2);
  });

  it('moving a band un-highlights every preset and keeps the other bands', async () => {
    const { store, biquads } = await setup('en');
    fireEvent.click(presetButton('Pop'));
    fireEvent.change(band('1k'), { target: { value: '7' } });
    expect(pressed()).toEqual([]);
    expect(store.get('eqSettings').bands).toEqual([-1, 2, 3, 4, 2, 7, -2, -2, -1, 0]);
    expect(biquads()[5].gain.value).toBe(7);
  });

  it('sets the pre-amplifier, bass and treble, each with its read-out', async () => {
    const { store } = await setup('en');
    fireEvent.change(screen.getByLabelText('Preamp'), { target: { value: '1.5' } });
    fireEvent.change(screen.getByLabelText('Bass Boost'), { target: { value: '40' } });
    fireEvent.change(screen.getByLabelText('Treble Boost'), { target: { value: '25' } });
    expect(store.get('eqSettings')).toMatchObject({
      preamp: 1.5,
      bassBoost: 40,
      trebleBoost: 25,
      bands: new Array(10).fill(0),
    });
    for (const text of ['+1.5 dB', '40%', '25%']) expect(screen.getByText(text)).toBeTruthy();
  });

  it('switched off: neutral filters, presets and sliders disabled, the switch still works and brings the values back', async () => {
    const { store, biquads } = await setup('en');
    fireEvent.click(presetButton('Jazz'));
    const toggle = screen.getByRole('switch');
    fireEvent.click(toggle);
    expect(store.get('eqSettings').enabled).toBe(false);
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    expect(screen.getByText('Off')).toBeTruthy();
    expect(biquads().map((f) => f.gain.value)).toEqual(new Array(12).fill(0));
    expect(EQ_PRESETS.every((p) => (presetButton(p.english) as HTMLButtonElement).disabled)).toBe(true);
    expect(screen.getAllByRole('slider').every((s) => (s as HTMLInputElement).disabled)).toBe(true);
    expect(screen.getByTestId('eq-bands').className).toContain('opacity-[0.35]');
    fireEvent.click(toggle);
    expect(screen.getByText('Active')).toBeTruthy();
    expect(
      biquads()
        .slice(0, 10)
        .map((f) => f.gain.value),
    ).toEqual([3, 2, 1, 2, -1, -1, 0, 1, 2, 3]);
  });

  it('opens with Flat highlighted whatever the bands hold, each time it is made', async () => {
    const { store, view } = await setup('en');
    fireEvent.click(presetButton('Rock'));
    view.unmount();
    render(<Connected store={store} sound={new SoundControls(store)} lang="en" />);
    expect(pressed()).toEqual(['Flat']);
    expect(band('16k').value).toBe('5');
  });

  it('shows the full Hebrew names, right to left, and the Hebrew texts', async () => {
    await setup();
    const panel = screen.getByTestId('equalizer-panel');
    expect(panel.getAttribute('dir')).toBe('rtl');
    const names = within(panel)
      .getAllByRole('button')
      .filter((b) => b.getAttribute('aria-pressed') !== null)
      .map((b) => b.textContent);
    expect(names).toEqual(EQ_PRESETS.map((p) => p.name));
    expect(names).toContain('מגביר באס (Bass)');
    for (const text of ['אקולייזר מרובה ערוצים', 'פעיל', 'הגבר ראשוני', 'עוצמת בס', 'עוצמת טרבל'])
      expect(within(panel).getByText(text)).toBeTruthy();
    expect(
      within(panel)
        .getAllByText(/^(31|62|125|250|500|1k|2k|4k|8k|16k)$/)
        .map((e) => e.textContent),
    ).toEqual(['31', '62', '125', '250', '500', '1k', '2k', '4k', '8k', '16k']);
  });
});
