// The live radio view's frame; the station list comes with the radio player.
import { Radio } from 'lucide-react';
import { dirProps } from '../../kit/direction';
import { t, type Lang } from '../../kit/strings';

export function RadioView({ lang }: { lang: Lang }) {
  const region = dirProps(lang);
  return (
    <section dir={region.dir} className={`${region.className} flex h-full flex-col gap-4 p-6`} data-testid="radio-view">
      <h2 className="flex items-center gap-2 text-lg font-bold text-primary">
        <Radio className="h-5 w-5 text-brand" aria-hidden />
        {t(lang, 'radio')}
      </h2>
      <p className="text-sm text-secondary">{t(lang, 'radioHeader')}</p>
    </section>
  );
}
