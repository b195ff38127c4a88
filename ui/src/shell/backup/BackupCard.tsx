// The settings view's backup card: a short text and the two buttons, "Full
// Backup" and "Full Restore". While one of them works (a dialog is open, a
// file is read or written) both are disabled, so a second click cannot start
// a second restore over the first.
import { useState } from 'react';
import { Download } from 'lucide-react';
import type { Lang } from '../../kit/strings';
import { Card } from '../views/settings/Card';
import { backupText } from './backupFile';

export interface BackupCardProps {
  lang: Lang;
  onBackup: () => Promise<void>;
  onRestore: () => Promise<void>;
}

const buttonClass =
  'flex-1 rounded-xl border px-3 py-2 text-sm font-semibold transition-colors duration-150 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand/60 disabled:cursor-wait disabled:opacity-60';

export function BackupCard({ lang, onBackup, onRestore }: BackupCardProps) {
  const [busy, setBusy] = useState(false);
  const run = (action: () => Promise<void>) => {
    setBusy(true);
    void action().finally(() => setBusy(false));
  };
  return (
    <Card
      icon={<Download className="h-4 w-4 text-brand" aria-hidden />}
      title={backupText(lang, 'title')}
      testId="backup-card"
    >
      <p className="mb-4 text-sm text-secondary">{backupText(lang, 'description')}</p>
      <div className="flex gap-2" aria-busy={busy}>
        <button
          type="button"
          disabled={busy}
          onClick={() => run(onBackup)}
          className={`${buttonClass} border-brand bg-brand text-black enabled:hover:bg-brand-bright`}
        >
          {backupText(lang, 'backupButton')}
        </button>
        <button
          type="button"
          disabled={busy}
          onClick={() => run(onRestore)}
          className={`${buttonClass} border-line bg-app text-primary enabled:hover:bg-card-hover`}
        >
          {backupText(lang, 'restoreButton')}
        </button>
      </div>
    </Card>
  );
}
