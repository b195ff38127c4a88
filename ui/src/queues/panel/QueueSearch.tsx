// The search field over the queue's entries, with a × that empties it while
// it holds text. Its background is dark in both looks.
import { Search, X } from 'lucide-react';
import { qpt, type Lang } from '../../kit/strings';

export interface QueueSearchProps {
  value: string;
  lang: Lang;
  onChange: (value: string) => void;
}

export function QueueSearch({ value, lang, onChange }: QueueSearchProps) {
  return (
    <div className="px-3 pt-2">
      <label className="relative block">
        <Search
          className="pointer-events-none absolute top-1/2 h-3.5 w-3.5 -translate-y-1/2 text-muted"
          style={{ insetInlineStart: 10 }}
          aria-hidden
        />
        <input
          type="text"
          value={value}
          onChange={(event) => onChange(event.target.value)}
          onKeyDown={(event) => {
            // Escape empties a field that holds text, as the × does.
            if (event.key === 'Escape' && value !== '') {
              event.preventDefault();
              onChange('');
            }
          }}
          placeholder={qpt(lang, 'searchPlaceholder')}
          aria-label={qpt(lang, 'searchPlaceholder')}
          className="field-dark w-full rounded-lg border border-line py-1.5 pe-8 ps-8 text-xs focus:border-brand/40 focus:outline-none"
        />
        {value !== '' && (
          <button
            type="button"
            title={qpt(lang, 'clearSearch')}
            aria-label={qpt(lang, 'clearSearch')}
            onClick={() => onChange('')}
            className="absolute top-1/2 flex h-5 w-5 -translate-y-1/2 items-center justify-center rounded-full bg-card-hover text-muted hover:text-primary focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60"
            style={{ insetInlineEnd: 6 }}
          >
            <X className="h-3 w-3" aria-hidden />
          </button>
        )}
      </label>
    </div>
  );
}
