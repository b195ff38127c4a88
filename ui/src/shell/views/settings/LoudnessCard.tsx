// The loudness card: levelling off, by track or by album (radio buttons, so
// the arrow keys move between them), and the two pre-amplifiers, for tracks
// with loudness tags and for those without. The sliders' ranges are the
// settings' own (settings/settings.ts).
import { Gauge } from 'lucide-react';
import { t, type Lang } from '../../../kit/strings';
import { LOUDNESS_MODES, useSetting, type LoudnessMode, type SettingsStore } from '../../../settings';
import { Card, SettingSlider, SliderRow } from './Card';

const MODE_LABEL = { off: 'loudnessOff', track: 'loudnessTrack', album: 'loudnessAlbum' } as const;

/** A gain read-out: +1.5 dB, 0 dB, -6 dB. */
function formatDb(db: number): string {
  return `${db > 0 ? '+' : ''}${db} dB`;
}

export function LoudnessCard({ lang, settings }: { lang: Lang; settings: SettingsStore }) {
  const mode = useSetting(settings, 'loudnessMode');
  const preamp = useSetting(settings, 'loudnessPreamp');
  const untagged = useSetting(settings, 'loudnessUntaggedPreamp');
  const off = mode === 'off';
  return (
    <Card
      icon={<Gauge className="h-4 w-4 text-brand" aria-hidden />}
      title={t(lang, 'loudnessTitle')}
      testId="loudness-card"
    >
      <div className="flex flex-col gap-4">
        <div role="radiogroup" aria-label={t(lang, 'loudnessModeLabel')} className="flex items-center gap-3 text-sm">
          <span className="text-secondary">{t(lang, 'loudnessModeLabel')}</span>
          {LOUDNESS_MODES.map((m: LoudnessMode) => (
            <label key={m} className="flex cursor-pointer items-center gap-1 text-primary">
              <input
                type="radio"
                name="loudness-mode"
                value={m}
                className="accent-brand"
                checked={mode === m}
                onChange={() => settings.set('loudnessMode', m)}
              />
              {t(lang, MODE_LABEL[m])}
            </label>
          ))}
        </div>
        <div className={`flex flex-col gap-4 ${off ? 'opacity-35' : ''}`}>
          <SliderRow
            label={
              <>
                {t(lang, 'loudnessPreampLabel')}{' '}
                <span className="font-semibold text-brand [font-variant-numeric:tabular-nums]">
                  <bdi>{formatDb(preamp)}</bdi>
                </span>
              </>
            }
          >
            <SettingSlider
              lang={lang}
              setting="loudnessPreamp"
              value={preamp}
              onChange={(db) => settings.set('loudnessPreamp', db)}
            />
          </SliderRow>
          <SliderRow
            label={
              <>
                {t(lang, 'loudnessUntaggedPreampLabel')}{' '}
                <span className="font-semibold text-brand [font-variant-numeric:tabular-nums]">
                  <bdi>{formatDb(untagged)}</bdi>
                </span>
              </>
            }
          >
            <SettingSlider
              lang={lang}
              setting="loudnessUntaggedPreamp"
              value={untagged}
              onChange={(db) => settings.set('loudnessUntaggedPreamp', db)}
            />
          </SliderRow>
        </div>
        <p className="text-xs text-secondary">{t(lang, 'loudnessHint')}</p>
      </div>
    </Card>
  );
}
