// The crossfade and filters card: the crossfade length (0 is off) and
// whether it overlaps the ends of the tracks, the
// short-track filter with its threshold (shown only while the filter is on;
// the value is kept while it is off), and sound check. The sliders' ranges
// are the settings' own (settings/settings.ts).
import { SlidersHorizontal } from 'lucide-react';
import { ct, pair, t, type Lang } from '../../../kit/strings';
import { useSetting, type SettingsStore, type SoundControls } from '../../../settings';
import { Card, SettingSlider, SliderRow } from './Card';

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
  const overlap = useSetting(settings, 'crossfadeOverlap');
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
                {crossfade > 0 ? ct(lang, 'seconds', crossfade) : t(lang, 'crossfadeOff')}
              </span>
            </>
          }
        >
          <SettingSlider
            lang={lang}
            setting="crossfadeDuration"
            value={crossfade}
            onChange={sound.setCrossfadeDuration}
          />
        </SliderRow>
        <label className="flex cursor-pointer items-start gap-2 text-sm text-primary">
          <input
            type="checkbox"
            className="mt-0.5 h-4 w-4 accent-brand"
            checked={overlap}
            onChange={(e) => settings.set('crossfadeOverlap', e.target.checked)}
          />
          <span className="flex flex-col gap-0.5">
            {t(lang, 'crossfadeOverlap')}
            <span className="text-xs text-secondary">{t(lang, 'crossfadeOverlapHint')}</span>
          </span>
        </label>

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
              <SettingSlider
                lang={lang}
                setting="exclusionThreshold"
                className="flex-1"
                value={threshold}
                onChange={(seconds) => settings.set('exclusionThreshold', seconds)}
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
