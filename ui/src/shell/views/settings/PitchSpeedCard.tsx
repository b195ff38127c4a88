// The pitch and speed card: the playback speed (0.5 to 2.5 in steps of 0.05)
// and the transposition (−6 to +6 semitones), each with a reset button.
import { Gauge } from 'lucide-react';
import { signed } from '../../../kit/signed';
import { t, type Lang } from '../../../kit/strings';
import {
  roundSpeed,
  SPEED_MAX,
  SPEED_MIN,
  SPEED_STEP,
  useSetting,
  type SettingsStore,
  type SoundControls,
} from '../../../settings';
import { Card, resetButtonClass, SliderRow } from './Card';
import { sliderName } from './sliderNames';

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
            <button type="button" className={resetButtonClass} onClick={() => sound.setSpeed(1)}>
              {t(lang, 'speedReset')}
            </button>
          }
        >
          <input
            type="range"
            aria-label={sliderName(lang, 'speed')}
            min={SPEED_MIN}
            max={SPEED_MAX}
            step={SPEED_STEP}
            value={speed}
            onChange={(e) => sound.setSpeed(roundSpeed(Number(e.target.value)))}
          />
        </SliderRow>
        <SliderRow
          label={t(lang, 'pitchLabel', { value: signed(pitch) })}
          action={
            <button type="button" className={resetButtonClass} onClick={() => sound.setPitch(0)}>
              {t(lang, 'pitchReset')}
            </button>
          }
        >
          <input
            type="range"
            aria-label={sliderName(lang, 'pitch')}
            min={-6}
            max={6}
            step={1}
            value={pitch}
            onChange={(e) => sound.setPitch(Math.round(Number(e.target.value)))}
          />
        </SliderRow>
      </div>
    </Card>
  );
}
