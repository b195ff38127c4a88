// The two overlays of the full layout: files dragged over the window, and a
// folder scan in progress (over the main region only).
import { Download, Music } from 'lucide-react';
import { dirProps } from '../kit/direction';
import { ct, t, type Lang } from '../kit/strings';

export function DropOverlay({ lang }: { lang: Lang }) {
  const region = dirProps(lang);
  return (
    <div
      dir={region.dir}
      data-testid="drop-overlay"
      className={`${region.className} pointer-events-none fixed inset-0 z-50 flex items-center justify-center bg-black/85 [backdrop-filter:blur(4px)]`}
    >
      <div className="absolute inset-4 rounded-3xl border-2 border-dashed border-brand" aria-hidden />
      <div className="flex flex-col items-center gap-4 text-center">
        <Download className="h-16 w-16 animate-bounce text-brand" aria-hidden />
        <h2 className="text-2xl font-bold text-white">{t(lang, 'dragAndDropTitle')}</h2>
        <p className="text-sm text-gray-300">{t(lang, 'dragAndDropSub')}</p>
      </div>
    </div>
  );
}

export function ScanOverlay({ lang, scanned, found }: { lang: Lang; scanned: number; found: number }) {
  const region = dirProps(lang);
  return (
    <div
      dir={region.dir}
      data-testid="scan-overlay"
      role="status"
      aria-live="polite"
      className={`${region.className} absolute inset-0 z-40 flex items-center justify-center bg-main-veil [backdrop-filter:blur(12px)]`}
    >
      <div className="flex max-w-md flex-col items-center gap-5 p-8 text-center">
        <div className="relative flex h-24 w-24 items-center justify-center">
          <div
            className="absolute inset-0 animate-spin rounded-full border-4 border-brand/20 border-t-brand"
            aria-hidden
          />
          <Music className="h-8 w-8 animate-pulse text-brand" aria-hidden />
        </div>
        <h2 className="text-lg font-bold text-primary">{t(lang, 'scanningMusic')}</h2>
        <p className="text-sm text-secondary">{t(lang, 'scanningWait')}</p>
        <div className="flex items-center gap-3 rounded-2xl border border-line bg-card px-5 py-3 text-xs text-secondary">
          <span className="scan-dot" aria-hidden />
          <div className="flex flex-col gap-1.5">
            <span data-testid="scan-scanned">{ct(lang, 'scannedFiles', scanned)}</span>
            <span data-testid="scan-found">{ct(lang, 'foundTracks', found)}</span>
          </div>
        </div>
      </div>
    </div>
  );
}
