// Says so while the page's records cannot be written (a full disk): the
// changes live on in memory and are written once the host accepts them, when
// this goes away by itself.
import { useSyncExternalStore } from 'react';
import { AlertTriangle } from 'lucide-react';
import { fillIsolated } from '../kit/components/Isolated';
import { dirProps } from '../kit/direction';
import type { PageRecords } from '../kit/pageRecords';
import { hostErrorText, t, type Lang } from '../kit/strings';

export function RecordsAlert({ records, lang }: { records: PageRecords; lang: Lang }) {
  const status = useSyncExternalStore(records.subscribe, records.getSnapshot);
  if (status.kept) return null;
  const region = dirProps(lang);
  return (
    <div
      role="alert"
      dir={region.dir}
      data-testid="records-alert"
      className={`${region.className} flex items-center gap-2 border-b border-red-500/40 bg-red-500/15 px-4 py-2 text-xs text-primary`}
    >
      <AlertTriangle className="h-4 w-4 shrink-0 text-red-400" aria-hidden />
      <span>
        {fillIsolated(t(lang, 'recordsRefused'), { reason: hostErrorText(lang, status.reason) ?? status.reason }, [
          'reason',
        ])}
      </span>
    </div>
  );
}
