// The settings view: header and the two-column grid of cards (from 64 rem).
// The first column holds the equalizer; the second, top to bottom, theme,
// language, pitch and speed, crossfade and filters, the sleep timer, the next start, the
// backup card (given by the root), credits and product information.
import type { ReactNode } from 'react';
import { Heart, Info, Languages, Monitor, Moon, Settings, Sun } from 'lucide-react';
import { AUTHOR_HOME_URL, t, type Lang, type MainKey } from '../../kit/strings';
import { dirProps } from '../../kit/direction';
import { ExternalLink } from '../../kit/components/ExternalLink';
import { EqualizerPanel } from '../../playback/EqualizerPanel';
import type { PlaybackSession } from '../../playback/session';
import { useSetting } from '../../settings';
import type { ThemeSetting } from '../theme';
import { Card } from './settings/Card';
import { CrossfadeCard } from './settings/CrossfadeCard';
import { PitchSpeedCard } from './settings/PitchSpeedCard';
import { ResumeCard } from './settings/ResumeCard';
import { SleepTimerCard } from './settings/SleepTimerCard';

export interface SettingsViewProps {
  lang: Lang;
  onLangChange: (lang: Lang) => void;
  theme: ThemeSetting;
  onThemeChange: (theme: ThemeSetting) => void;
  /** The settings store, the sound controls and the sleep timer come from the playback session. */
  session: Pick<PlaybackSession, 'settings' | 'sound' | 'sleepTimer'>;
  /** The backup and restore card, between the sleep timer and the credits. */
  backupCard?: ReactNode;
}

const THEMES: { value: ThemeSetting; key: MainKey; Icon: typeof Sun }[] = [
  { value: 'dark', key: 'themeDark', Icon: Moon },
  { value: 'light', key: 'themeLight', Icon: Sun },
  { value: 'system', key: 'themeSystem', Icon: Monitor },
];

export function SettingsView({ lang, onLangChange, theme, onThemeChange, session, backupCard }: SettingsViewProps) {
  const { settings, sound, sleepTimer } = session;
  const eq = useSetting(settings, 'eqSettings');
  const region = dirProps(lang);
  const segment = (active: boolean) =>
    `flex flex-1 items-center justify-center gap-2 rounded-lg px-3 py-2 text-xs font-semibold transition-colors duration-150 ${
      active ? 'bg-brand text-black' : 'text-secondary hover:text-primary'
    }`;
  return (
    <section
      dir={region.dir}
      className={`${region.className} h-full overflow-y-auto p-6 custom-scrollbar`}
      data-testid="settings-view"
    >
      <h2 className="mb-6 flex items-center gap-2 text-lg font-bold text-primary">
        <Settings className="h-5 w-5 text-brand" aria-hidden />
        {t(lang, 'settingsTitle')}
      </h2>
      <div className="grid grid-cols-1 gap-6 lg:grid-cols-2">
        <div className="flex flex-col gap-6">
          <EqualizerPanel settings={eq} onChange={sound.setEqSettings} lang={lang} />
        </div>
        <div className="flex flex-col gap-6">
          <Card icon={<Sun className="h-4 w-4 text-brand" aria-hidden />} title={t(lang, 'themeSection')}>
            <div className="flex gap-1 rounded-xl border border-line bg-app p-1">
              {THEMES.map(({ value, key, Icon }) => (
                <button
                  key={value}
                  type="button"
                  aria-pressed={theme === value}
                  className={segment(theme === value)}
                  onClick={() => onThemeChange(value)}
                >
                  <Icon className="h-3.5 w-3.5" aria-hidden />
                  {t(lang, key)}
                </button>
              ))}
            </div>
          </Card>
          <Card icon={<Languages className="h-4 w-4 text-brand" aria-hidden />} title={t(lang, 'languageSection')}>
            <div className="flex gap-2">
              {(
                [
                  ['he', 'עברית (RTL)'],
                  ['en', 'English (LTR)'],
                ] as const
              ).map(([code, label]) => (
                <button
                  key={code}
                  type="button"
                  aria-pressed={lang === code}
                  onClick={() => onLangChange(code)}
                  className={`flex-1 rounded-xl border px-3 py-2 text-sm font-semibold transition-colors duration-150 ${
                    lang === code
                      ? 'border-brand bg-brand text-black'
                      : 'border-line bg-app text-secondary hover:text-primary'
                  }`}
                >
                  {label}
                </button>
              ))}
            </div>
          </Card>
          <PitchSpeedCard lang={lang} settings={settings} sound={sound} />
          <CrossfadeCard lang={lang} settings={settings} sound={sound} />
          <SleepTimerCard lang={lang} timer={sleepTimer} />
          <ResumeCard lang={lang} settings={settings} />
          {backupCard}
          <Card icon={<Heart className="h-4 w-4 text-red-500" aria-hidden />} title={t(lang, 'creditsSection')}>
            <p className="text-sm text-secondary">{t(lang, 'creditsCreatedBy')}</p>
            <ExternalLink
              href={AUTHOR_HOME_URL}
              className="mt-1 inline-block text-sm font-semibold text-brand hover:text-brand-bright"
            >
              {AUTHOR_HOME_URL}
            </ExternalLink>
          </Card>
          {/* A darker tint than the other cards. */}
          <Card
            icon={<Info className="h-4 w-4 text-brand" aria-hidden />}
            title={t(lang, 'systemInfoTitle')}
            tint="bg-app"
          >
            <div className="flex flex-col gap-1 text-xs text-secondary">
              <p className="font-semibold text-primary">{t(lang, 'systemInfoText1')}</p>
              <p>{t(lang, 'systemInfoText2')}</p>
              <p>{t(lang, 'systemInfoText3')}</p>
            </div>
          </Card>
        </div>
      </div>
    </section>
  );
}
