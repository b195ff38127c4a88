// How far a long playlist import is, under the queue's toolbar: the file being
// read, its files being checked, then the tags of its entries being read (the
// queue already holds them). A bar shows the share done where there is one.
import { pit, type Lang } from '../../kit/strings';
import type { ImportProgress } from '../playlistTransfer';

function count(lang: Lang, value: number): string {
  return value.toLocaleString(lang === 'he' ? 'he-IL' : 'en-US');
}

export function ImportProgressLine({ progress, lang }: { progress: ImportProgress; lang: Lang }) {
  if (progress.step === 'reading') {
    return (
      <div className="px-4 pt-2 text-xs text-secondary" data-testid="import-progress">
        <p role="status" aria-live="polite">
          {pit(lang, 'progressReading')}
        </p>
      </div>
    );
  }
  const text = pit(lang, progress.step === 'checking' ? 'progressChecking' : 'progressTags', {
    done: count(lang, progress.done),
    total: count(lang, progress.total),
  });
  const share = progress.total > 0 ? progress.done / progress.total : 0;
  return (
    <div className="flex flex-col gap-1 px-4 pt-2 text-xs text-secondary" data-testid="import-progress">
      <p role="status" aria-live="polite">
        {text}
      </p>
      <div
        className="h-1 w-full overflow-hidden rounded-full bg-line"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={progress.total}
        aria-valuenow={progress.done}
        aria-label={text}
      >
        <div className="h-full bg-brand" style={{ width: `${Math.round(share * 100)}%` }} />
      </div>
    </div>
  );
}
