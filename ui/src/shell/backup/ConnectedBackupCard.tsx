// The backup card fed from the playback session's stores.
import { useCallback } from 'react';
import type { Lang } from '../../kit/strings';
import { BackupCard } from './BackupCard';
import { createBackup, restoreBackup, type BackupSession } from './backupActions';

export function ConnectedBackupCard({ lang, session }: { lang: Lang; session: BackupSession }) {
  // Messages speak the language the page has when they are shown: a restore may have changed it.
  const currentLang = useCallback(() => session.settings.get('lang'), [session]);
  const onBackup = useCallback(() => createBackup(session, { lang: currentLang }), [session, currentLang]);
  const onRestore = useCallback(() => restoreBackup(session, { lang: currentLang }), [session, currentLang]);
  return <BackupCard lang={lang} onBackup={onBackup} onRestore={onRestore} />;
}
