// The next start: whether the player continues where it was left (the sound
// settings, the filter, shuffle, repeat and the paused place come back).
import { History } from 'lucide-react';
import { t, type Lang } from '../../../kit/strings';
import { useSetting, type SettingsStore } from '../../../settings';
import { Card } from './Card';

export function ResumeCard({ lang, settings }: { lang: Lang; settings: SettingsStore }) {
  const on = useSetting(settings, 'resumeSession');
  return (
    <Card
      icon={<History className="h-4 w-4 text-brand" aria-hidden />}
      title={t(lang, 'resumeTitle')}
      testId="resume-card"
    >
      <label className="flex cursor-pointer items-center gap-2 text-sm text-primary">
        <input
          type="checkbox"
          className="h-4 w-4 accent-brand"
          checked={on}
          aria-describedby="resume-hint"
          onChange={(e) => settings.set('resumeSession', e.target.checked)}
        />
        {t(lang, 'resumeLabel')}
      </label>
      <p id="resume-hint" className="mt-2 text-xs text-secondary">
        {t(lang, 'resumeHint')}
      </p>
    </Card>
  );
}
