import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { defaultEqSettings, type EqSettings } from '../audio/eq';
import { AudioEngine } from '../audio/engine';
import { createFakeAudio, type FakeAudio, type FakeNode, type FakeParam } from '../audio/testing/fakeAudio';
import { bindSoundSettings, SettingsStore, SoundControls, useSetting } from '../settings';
import { signed } from '../kit/signed';
import type { StorageLike } from '../kit/storage';
import { EQ_PRESETS, preampReadout, withBand, withPreset } from './equalizer';
import { EqualizerPanel } from './EqualizerPanel';

type BiquadFake = FakeNode & { type: string; gain: FakeParam };

/** The panel as the settings view shows it: its record from the store, its changes into it. */
function Connected({ store, sound, lang }: { store: SettingsStore; sound: SoundControls; lang?: string }) {
  const eq = useSetting(store, 'eqSettings');
  const presets = useSetting(store, 'eqPresets');
  return (
    <EqualizerPanel
      settings={eq}
      onChange={sound.setEqSettings}
      lang={lang}
      userPresets={presets}
      onUserPresetsChange={(list) => store.set('eqPresets', list)}
    />
  );
}

let audio: FakeAudio;
let engine: AudioEngine;
let unbind: () => void = () => {};

async function setup(lang?: string, storage: StorageLike | null = null) {
  audio = createFakeAudio();
  engine = new AudioEngine(audio.deps);
  const store = new SettingsStore(storage);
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

  it('highlights the preset whose bands the record holds, or none, also when the panel is made anew', async () => {
    const { store, view } = await setup('en');
    expect(pressed()).toEqual(['Flat']);
    fireEvent.click(presetButton('Rock'));
    view.unmount();
    const again = render(<Connected store={store} sound={new SoundControls(store)} lang="en" />);
    expect(pressed()).toEqual(['Rock']);
    expect(band('16k').value).toBe('5');
    // Moving a band away and back again: none, then Rock once more.
    fireEvent.change(band('31'), { target: { value: '0' } });
    expect(pressed()).toEqual([]);
    fireEvent.change(band('31'), { target: { value: '4' } });
    expect(pressed()).toEqual(['Rock']);
    again.unmount();
    // Bands of no preset (a restored backup, say) highlight nothing.
    store.set('eqSettings', { ...store.get('eqSettings'), bands: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1] });
    render(<Connected store={store} sound={new SoundControls(store)} lang="en" />);
    expect(pressed()).toEqual([]);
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

describe('own presets', () => {
  function memoryStorage() {
    const data = new Map<string, string>();
    return {
      data,
      getItem: (k: string) => data.get(k) ?? null,
      setItem: (k: string, v: string) => void data.set(k, v),
    };
  }
  const nameField = () => screen.getByLabelText('Preset name') as HTMLInputElement;
  const saveAs = (name: string) => {
    fireEvent.change(nameField(), { target: { value: name } });
    fireEvent.click(screen.getByRole('button', { name: 'Save preset' }));
  };

  it('saves the bands under a name, kept in storage, chosen like a built-in preset and highlighted', async () => {
    const storage = memoryStorage();
    const { store, biquads } = await setup('en', storage);
    fireEvent.change(band('1k'), { target: { value: '5' } });
    fireEvent.change(band('16k'), { target: { value: '-3' } });
    saveAs('  Night שקט ');
    expect(nameField().value).toBe('');
    const mine = [0, 0, 0, 0, 0, 5, 0, 0, 0, -3];
    expect(JSON.parse(storage.data.get('tunova-eq-presets')!)).toEqual([{ name: 'Night שקט', bands: mine }]);
    // The new button shows the name in its own direction and is the highlighted one.
    const button = presetButton('Night שקט');
    expect(button.querySelector('bdi')?.textContent).toBe('Night שקט');
    expect(pressed()).toEqual(['Night שקט']);

    fireEvent.click(presetButton('Jazz'));
    expect(pressed()).toEqual(['Jazz']);
    fireEvent.click(presetButton('Night שקט'));
    expect(store.get('eqSettings').bands).toEqual(mine);
    expect(
      biquads()
        .slice(0, 10)
        .map((f) => f.gain.value),
    ).toEqual(mine);
    expect(pressed()).toEqual(['Night שקט']);
  });

  it('refuses a built-in name with a message, and a blank one by its disabled button', async () => {
    await setup('en');
    expect((screen.getByRole('button', { name: 'Save preset' }) as HTMLButtonElement).disabled).toBe(true);
    saveAs('rock');
    expect(screen.getByRole('alert').textContent).toBe('That name belongs to a built-in preset.');
    expect(screen.queryAllByRole('listitem')).toEqual([]);
    // Typing again clears the message.
    fireEvent.change(nameField(), { target: { value: 'rock 2' } });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('renames by keyboard (Enter keeps, Escape cancels) and deletes; the preset buttons follow', async () => {
    const { store } = await setup('en');
    saveAs('First');
    fireEvent.click(presetButton('Flat'));
    saveAs('Second');
    fireEvent.click(screen.getByRole('button', { name: 'Rename First' }));
    const field = screen.getByLabelText('New name for First') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: 'second' } });
    fireEvent.submit(field);
    expect(screen.getByRole('alert').textContent).toBe('A preset with that name already exists.');
    fireEvent.change(field, { target: { value: 'Renamed' } });
    fireEvent.submit(field);
    expect(store.get('eqPresets').map((p) => p.name)).toEqual(['Renamed', 'Second']);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Rename Renamed' }));

    fireEvent.click(screen.getByRole('button', { name: 'Rename Second' }));
    const other = screen.getByLabelText('New name for Second');
    fireEvent.change(other, { target: { value: 'Never' } });
    fireEvent.keyDown(other, { key: 'Escape' });
    expect(store.get('eqPresets').map((p) => p.name)).toEqual(['Renamed', 'Second']);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Rename Second' }));

    fireEvent.click(screen.getByRole('button', { name: 'Delete Renamed' }));
    expect(store.get('eqPresets').map((p) => p.name)).toEqual(['Second']);
    expect(screen.queryByRole('button', { name: 'Renamed' })).toBeNull();
    expect(document.activeElement).toBe(nameField());
  });

  it('speaks Hebrew in Hebrew', async () => {
    await setup('he');
    expect(screen.getByText('ההגדרות שלי')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('שם להגדרה'), { target: { value: 'ג׳אז שלי' } });
    fireEvent.click(screen.getByRole('button', { name: 'שמור הגדרה' }));
    expect(screen.getByRole('button', { name: 'שנה שם: ג׳אז שלי' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'מחק: ג׳אז שלי' })).toBeTruthy();
  });
});
