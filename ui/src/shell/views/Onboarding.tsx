// The first screen of the now-playing view while nothing is current.
import { Music } from 'lucide-react';
import { AUTHOR_HOME_URL, AUTHOR_NAME, pair, t, type Lang } from '../../kit/strings';
import { ExternalLink } from '../../kit/components/ExternalLink';

export interface OnboardingProps {
  lang: Lang;
  onSelectFolder: () => void;
  onOpenLibrary: () => void;
}

export function Onboarding({ lang, onSelectFolder, onOpenLibrary }: OnboardingProps) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-5 p-8 text-center" data-testid="onboarding">
      <div className="flex h-24 w-24 items-center justify-center rounded-3xl bg-gradient-to-br from-amber-400 to-amber-600 shadow-lg shadow-brand/20">
        <Music className="h-10 w-10 text-black" aria-hidden />
      </div>
      <div>
        <h1 className="text-2xl font-bold text-primary">{t(lang, 'tunovaDesktop')}</h1>
        <p className="mt-2 max-w-md text-sm text-secondary">{t(lang, 'nowPlayingOnboardingSub')}</p>
      </div>
      <div className="flex gap-3">
        <button
          type="button"
          onClick={onSelectFolder}
          className="rounded-xl bg-brand px-5 py-2.5 text-sm font-semibold text-black transition-colors duration-150 hover:bg-brand-bright"
        >
          {t(lang, 'selectFolder')}
        </button>
        <button
          type="button"
          onClick={onOpenLibrary}
          className="rounded-xl border border-line bg-card px-5 py-2.5 text-sm font-semibold text-secondary transition-colors duration-150 hover:bg-card-hover hover:text-primary"
        >
          {t(lang, 'library')}
        </button>
      </div>
      <p className="text-xs text-muted">{pair(lang, 'או גרור קבצים ישירות לחלון', 'Or drag files directly here')}</p>
      <p className="text-[10px] text-muted">
        {pair(lang, 'נוצר על ידי', 'Created by')}{' '}
        <ExternalLink href={AUTHOR_HOME_URL} className="text-brand hover:text-brand-bright">
          {AUTHOR_NAME}
        </ExternalLink>
      </p>
    </div>
  );
}
