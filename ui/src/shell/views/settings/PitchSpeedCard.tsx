// The pitch and speed card: the playback speed and the transposition in
// semitones, each with a button that resets it to its default. The sliders'
// ranges are the settings' own (settings/settings.ts).
import { Gauge } from 'lucide-react';
import { signed } from '../../../kit/signed';
import { t, type Lang } from '../../../kit/strings';
import { SETTINGS, useSetting, type SettingsStore, type SoundControls } from '../../../settings';
import { Card, resetButtonClass, SettingSlider, SliderRow } from './Card';

export function PitchSpeedCard({
  lang,
  settings,
  sound,
}: {
  lang: Lang;
  settings: SettingsStore;
  sound: SoundControls;
}) {
  const speed = useSetting(settings, 'speed');
  const pitch = useSetting(settings, 'pitch');
  return (
    <Card
      icon={<Gauge className="h-4 w-4 text-brand" aria-hidden />}
      title={t(lang, 'pitchSpeedSection')}
      testId="pitch-speed-card"
    >
      <div className="flex flex-col gap-5">
        <SliderRow
          label={t(lang, 'speedLabel', { value: speed.toFixed(2) })}
          action={
            <button type="button" className={resetButtonClass} onClick={() => sound.setSpeed(SETTINGS.speed.default)}>
              {t(lang, 'speedReset')}
            </button>
          }
        >
          <SettingSlider lang={lang} setting="speed" value={speed} onChange={sound.setSpeed} />
        </SliderRow>
        <SliderRow
          label={t(lang, 'pitchLabel', { value: signed(pitch) })}
          action={
            <button type="button" className={resetButtonClass} onClick={() => sound.setPitch(SETTINGS.pitch.default)}>
              {t(lang, 'pitchReset')}
            </button>
          }
        >
          <SettingSlider lang={lang} setting="pitch" value={pitch} onChange={sound.setPitch} />
        </SliderRow>
      </div>
    </Card>
  );
}
