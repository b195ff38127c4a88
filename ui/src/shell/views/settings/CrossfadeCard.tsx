// The crossfade and filters card: the crossfade length (0 to 10 s, 0 is off),
// the short-track filter with its threshold (5 to 120 s in steps of 5, shown
// only while the filter is on; the value is kept while it is off), and sound
// check.
import { SlidersHorizontal } from 'lucide-react';
import { pair, t, type Lang } from '../../../kit/strings';
import { useSetting, type SettingsStore, type SoundControls } from '../../../settings';
import { Card, SliderRow } from './Card';
import { sliderName } from './sliderNames';

export function CrossfadeCard({
  lang,
  settings,
  sound,
}: {
  lang: Lang;
  settings: SettingsStore;
  sound: SoundControls;
}) {
  const crossfade = useSetting(settings, 'crossfadeDuration');
  const filterOn = useSetting(settings, 'exclusionEnabled');
  const threshold = useSetting(settings, 'exclusionThreshold');
  const soundCheck = useSetting(settings, 'soundCheck');
  return (
    <Card
      icon={<SlidersHorizontal className="h-4 w-4 text-brand" aria-hidden />}
      title={t(lang, 'crossfadeTitle')}
      testId="crossfade-card"
    >
      <div className="flex flex-col gap-4">
        <SliderRow
          label={
            <>
              {t(lang, 'crossfadeDurationText')}{' '}
              <span className="font-semibold text-brand">
                {crossfade > 0 ? t(lang, 'crossfadeSeconds', { count: crossfade }) : t(lang, 'crossfadeOff')}
              </span>
            </>
          }
        >
          <input
            type="range"
            aria-label={sliderName(lang, 'crossfade')}
            min={0}
            max={10}
            step={1}
            value={crossfade}
            onChange={(e) => sound.setCrossfadeDuration(Math.round(Number(e.target.value)))}
          />
        </SliderRow>

        <div className="flex flex-col gap-3 border-t border-line pt-4">
          <label className="flex cursor-pointer items-center gap-2 text-sm text-primary">
            <input
              type="checkbox"
              className="h-4 w-4 accent-brand"
              checked={filterOn}
              onChange={(e) => settings.set('exclusionEnabled', e.target.checked)}
            />
            {t(lang, 'filterShortTracks')}
            {filterOn && (
              <span className="rounded-full bg-brand/15 px-2 py-0.5 text-[11px] font-semibold text-brand">
                {pair(lang, `פחות מ-${threshold} שנ'`, `less than ${threshold}s`)}
              </span>
            )}
          </label>
          {filterOn && (
            <div className="flex items-center gap-3">
              <input
                type="range"
                aria-label={sliderName(lang, 'threshold')}
                className="flex-1"
                min={5}
                max={120}
                step={5}
                value={threshold}
                onChange={(e) => settings.set('exclusionThreshold', Math.round(Number(e.target.value)))}
              />
              <span className="w-10 text-xs font-semibold text-secondary [font-variant-numeric:tabular-nums]">
                {threshold}s
              </span>
            </div>
          )}
        </div>

        <label className="flex cursor-pointer items-center gap-2 border-t border-line pt-4 text-sm text-primary">
          <input
            type="checkbox"
            className="h-4 w-4 accent-brand"
            checked={soundCheck}
            onChange={(e) => sound.setSoundCheck(e.target.checked)}
          />
          {pair(lang, 'נרמול עוצמה (Sound Check)', 'Volume Normalization (Sound Check)')}
        </label>
      </div>
    </Card>
  );
}
