// The equalizer card of the settings view: the on/off switch, the presets
// (the built-in ones and the user's own), ten band sliders, the pre-amplifier
// and the bass and treble boosts. It shows the record it is given and hands
// every change to `onChange` as a new record (the settings store passes it on
// to the engine). The highlighted preset is the one whose bands the record
// holds, or none.
import { useState, type ReactNode } from 'react';
import { SlidersHorizontal } from 'lucide-react';
import type { EqSettings } from '../audio/eq';
import { dirProps } from '../kit/direction';
import { signed } from '../kit/signed';
import { pair, type Lang } from '../kit/strings';
import type { EqUserPreset } from '../settings';
import { BAND_LABELS, EQ_PRESETS, EQ_RANGES, preampReadout, presetLabel, withBand, withPreset } from './equalizer';
import { OwnPresets } from './OwnPresets';
import { matchingPreset, withUserPreset, type PresetChoice } from './userPresets';

export interface EqualizerPanelProps {
  settings: EqSettings;
  onChange(next: EqSettings): void;
  lang?: Lang;
  /** The user's own presets, shown after the built-in ones. */
  userPresets?: readonly EqUserPreset[];
  /** Replaces the list of own presets; without it they cannot be saved, renamed or deleted here. */
  onUserPresetsChange?(list: readonly EqUserPreset[]): void;
}

const NO_PRESETS: readonly EqUserPreset[] = [];

const presetButtonClass = (active: boolean) =>
  `shrink-0 whitespace-nowrap rounded-full border px-3 py-1 text-xs font-semibold transition-colors duration-150 disabled:cursor-not-allowed disabled:opacity-40 ${
    active ? 'border-brand bg-brand/15 text-brand' : 'border-line bg-app text-secondary hover:text-primary'
  }`;

export function EqualizerPanel({
  settings,
  onChange,
  lang = 'he',
  userPresets = NO_PRESETS,
  onUserPresetsChange,
}: EqualizerPanelProps) {
  // The preset last chosen here: of two presets with the same bands, it is the one highlighted.
  const [chosen, setChosen] = useState<PresetChoice | null>(null);
  const highlighted = matchingPreset(settings.bands, userPresets, chosen);
  const isHighlighted = (kind: PresetChoice['kind'], name: string) =>
    highlighted !== null && highlighted.kind === kind && highlighted.name === name;
  const { enabled } = settings;
  const region = dirProps(lang);
  const title = pair(lang, 'אקולייזר מרובה ערוצים', 'Multi-band Equalizer');
  // While off, everything but the switch is faded and takes no input.
  const offStyle = enabled ? '' : 'pointer-events-none opacity-[0.35]';

  return (
    <div
      dir={region.dir}
      className={`${region.className} surface-fade rounded-2xl border border-line bg-card`}
      data-testid="equalizer-panel"
    >
      <div className="flex items-center justify-between gap-3 border-b border-line px-4 py-3">
        <h3 className="flex items-center gap-2 text-sm font-semibold text-primary">
          <SlidersHorizontal className="h-4 w-4 text-brand" aria-hidden />
          {title}
        </h3>
        <div className="flex items-center gap-2">
          <span className={`text-xs font-semibold ${enabled ? 'text-brand' : 'text-muted'}`}>
            {enabled ? pair(lang, 'פעיל', 'Active') : pair(lang, 'כבוי', 'Off')}
          </span>
          <EqSwitch on={enabled} label={title} onToggle={() => onChange({ ...settings, enabled: !enabled })} />
        </div>
      </div>

      <div className="flex flex-col gap-5 p-4">
        <div
          className="flex gap-2 overflow-x-auto pb-1 custom-scrollbar"
          role="group"
          aria-label={pair(lang, 'הגדרות מוכנות', 'Presets')}
        >
          {EQ_PRESETS.map((preset) => (
            <button
              key={preset.name}
              type="button"
              disabled={!enabled}
              aria-pressed={isHighlighted('builtIn', preset.name)}
              onClick={() => {
                setChosen({ kind: 'builtIn', name: preset.name });
                onChange(withPreset(settings, preset));
              }}
              className={presetButtonClass(isHighlighted('builtIn', preset.name))}
            >
              {presetLabel(preset, lang)}
            </button>
          ))}
          {userPresets.map((preset) => (
            <button
              key={`own:${preset.name}`}
              type="button"
              disabled={!enabled}
              aria-pressed={isHighlighted('own', preset.name)}
              onClick={() => {
                setChosen({ kind: 'own', name: preset.name });
                onChange(withUserPreset(settings, preset));
              }}
              className={presetButtonClass(isHighlighted('own', preset.name))}
              data-own-preset
            >
              <bdi>{preset.name}</bdi>
            </button>
          ))}
        </div>

        <div className={`grid grid-cols-10 gap-1 ${offStyle}`} data-testid="eq-bands">
          {BAND_LABELS.map((label, i) => {
            const value = settings.bands[i] ?? 0;
            return (
              <div key={label} className="flex flex-col items-center gap-2">
                <span dir="ltr" className="text-[11px] font-semibold text-primary [font-variant-numeric:tabular-nums]">
                  {signed(value)}
                </span>
                <div className="relative h-[120px] w-6">
                  <span className="absolute inset-y-0 left-1/2 w-px -translate-x-1/2 bg-line" aria-hidden />
                  <input
                    type="range"
                    dir="ltr"
                    className="eq-slider eq-band"
                    aria-label={`${label} Hz`}
                    min={EQ_RANGES.band.min}
                    max={EQ_RANGES.band.max}
                    step={EQ_RANGES.band.step}
                    value={value}
                    disabled={!enabled}
                    onChange={(e) => onChange(withBand(settings, i, Math.round(Number(e.target.value))))}
                  />
                </div>
                <span className="text-[10px] text-muted">{label}</span>
              </div>
            );
          })}
        </div>

        <div className={`grid grid-cols-3 gap-4 border-t border-line pt-4 ${offStyle}`}>
          <Knob
            label={pair(lang, 'הגבר ראשוני', 'Preamp')}
            readout={preampReadout(settings.preamp)}
            readoutClass="text-primary"
          >
            <input
              type="range"
              className="eq-slider w-full"
              aria-label={pair(lang, 'הגבר ראשוני', 'Preamp')}
              min={EQ_RANGES.preamp.min}
              max={EQ_RANGES.preamp.max}
              step={EQ_RANGES.preamp.step}
              value={settings.preamp}
              disabled={!enabled}
              onChange={(e) => onChange({ ...settings, preamp: Number(e.target.value) })}
            />
          </Knob>
          <Knob label={pair(lang, 'עוצמת בס', 'Bass Boost')} readout={`${settings.bassBoost}%`}>
            <PercentSlider
              name={pair(lang, 'עוצמת בס', 'Bass Boost')}
              value={settings.bassBoost}
              disabled={!enabled}
              onChange={(bassBoost) => onChange({ ...settings, bassBoost })}
            />
          </Knob>
          <Knob label={pair(lang, 'עוצמת טרבל', 'Treble Boost')} readout={`${settings.trebleBoost}%`}>
            <PercentSlider
              name={pair(lang, 'עוצמת טרבל', 'Treble Boost')}
              value={settings.trebleBoost}
              disabled={!enabled}
              onChange={(trebleBoost) => onChange({ ...settings, trebleBoost })}
            />
          </Knob>
        </div>
        {onUserPresetsChange && (
          <div className="border-t border-line pt-4">
            <OwnPresets lang={lang} presets={userPresets} bands={settings.bands} onChange={onUserPresetsChange} />
          </div>
        )}
      </div>
    </div>
  );
}

/** A 36 × 20 px pill; its 14 px knob sits 2 px from the reading start when off, 18 px when on. */
function EqSwitch({ on, label, onToggle }: { on: boolean; label: string; onToggle(): void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      onClick={onToggle}
      className={`relative h-5 w-9 shrink-0 rounded-full transition-colors duration-150 ${on ? 'bg-brand' : 'bg-line'}`}
    >
      <span
        className="absolute top-[3px] h-3.5 w-3.5 rounded-full bg-white shadow transition-[inset-inline-start] duration-150"
        style={{ insetInlineStart: on ? 18 : 2 }}
      />
    </button>
  );
}

function Knob({
  label,
  readout,
  readoutClass = 'text-brand',
  children,
}: {
  label: string;
  readout: string;
  readoutClass?: string;
  children: ReactNode;
}) {
  return (
    <div className="flex min-w-0 flex-col gap-2">
      <div className="flex items-center justify-between gap-2 text-xs">
        <span className="truncate text-secondary">{label}</span>
        {/* Signs and units read left to right in both languages: +1.5 dB, not dB 1.5+. */}
        <span dir="ltr" className={`font-semibold [font-variant-numeric:tabular-nums] ${readoutClass}`}>
          {readout}
        </span>
      </div>
      {children}
    </div>
  );
}

function PercentSlider({
  name,
  value,
  disabled,
  onChange,
}: {
  name: string;
  value: number;
  disabled: boolean;
  onChange(value: number): void;
}) {
  return (
    <input
      type="range"
      className="eq-slider w-full"
      aria-label={name}
      min={EQ_RANGES.boost.min}
      max={EQ_RANGES.boost.max}
      step={EQ_RANGES.boost.step}
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(Math.round(Number(e.target.value)))}
    />
  );
}
