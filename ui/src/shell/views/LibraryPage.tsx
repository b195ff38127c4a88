// The library page: the smart-playlist column beside the folder library (side
// by side from 48 rem, stacked below).
import type { ReactNode } from 'react';
import { dirProps } from '../../kit/direction';
import { pair, type Lang } from '../../kit/strings';

export interface LibraryPageProps {
  lang: Lang;
  /** The smart-playlist buttons. */
  smartPlaylists?: ReactNode;
  /** The library view, or the selected smart playlist. */
  children: ReactNode;
}

export function LibraryPage({ lang, smartPlaylists, children }: LibraryPageProps) {
  const region = dirProps(lang);
  return (
    <div
      dir={region.dir}
      className={`${region.className} flex h-full min-h-0 flex-col gap-4 overflow-y-auto p-4 md:flex-row md:overflow-hidden custom-scrollbar`}
    >
      <aside
        className="surface-fade flex shrink-0 flex-col gap-3 rounded-2xl border border-line bg-card p-4 md:w-64"
        data-testid="smart-playlists"
      >
        <h3 className="text-xs font-semibold uppercase tracking-wider text-muted">
          {pair(lang, 'רשימות השמעה חכמות', 'Smart Playlists')}
        </h3>
        {smartPlaylists}
      </aside>
      <div className="surface-fade flex min-h-[24rem] min-w-0 flex-1 flex-col rounded-2xl border border-line bg-card p-4 md:min-h-0">
        {children}
      </div>
    </div>
  );
}
