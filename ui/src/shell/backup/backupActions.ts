// The backup card's two actions: write a backup of the page's state to a file
// the user picks, and restore one. A restore reads and checks the whole file
// first (backupFile.ts) and only then applies it, so a file that cannot be
// used changes nothing; the sound settings reach the engine through the
// settings store's binding, so it plays at the restored volume and pitch.
// Which settings a backup holds is said by their descriptors (settings/).
import { userFiles, type UserFilesOverrides } from '../../bridge';
import type { DialogFilter } from '../../host';
import { changeWhole } from '../../kit/storage';
import { hostErrorText, isKnownHostError, type Lang } from '../../kit/strings';
import type { PlaybackSession } from '../../playback/session';
import { backupSettingsOf } from '../../settings';
import {
  BACKUP_FILE_NAME,
  BACKUP_FILTER,
  EXPORT_LOG_PREFIX,
  IMPORT_LOG_PREFIX,
  applyRestorePlan,
  backupText,
  parseBackup,
  serializeBackup,
  type BackupState,
  type RestoreTargets,
} from './backupFile';

/** The stores a backup reads and a restore writes. */
export type BackupSession = Pick<
  PlaybackSession,
  'queues' | 'stats' | 'bookmarks' | 'settings' | 'sound' | 'ruleLists'
>;

/** What the page holds now, as a backup writes it. */
export function backupStateOf(session: BackupSession): BackupState {
  const s = session.settings.getSnapshot();
  return {
    queues: session.queues.getSnapshot().queues,
    trackStats: session.stats.getSnapshot(),
    bookmarks: session.bookmarks.getSnapshot(),
    eqSettings: s.eqSettings,
    general: backupSettingsOf(s),
    ruleLists: session.ruleLists.getSnapshot(),
  };
}

/** The stores' operations a restore goes through; each stores its part at once. */
export function restoreTargetsOf(session: BackupSession): RestoreTargets {
  return {
    replaceAllQueues: session.queues.replaceAllQueues,
    setTrackStats: (map) => session.stats.set(map),
    setBookmarks: (map) => session.bookmarks.set(map),
    applySettings: session.sound.applySettings,
    setRuleLists: session.ruleLists.set,
  };
}

const FILTERS: DialogFilter[] = [{ name: BACKUP_FILTER.name, extensions: [...BACKUP_FILTER.extensions] }];

export type BackupDeps = UserFilesOverrides & {
  /** The language of the messages; read when a message is shown, since a restore may change it. */
  lang: () => Lang;
  now?: () => number;
  /** Keeps a restore's writes whole or not at all; the page's storage by default. */
  changeWhole?: typeof changeWhole;
};

/** "Full Backup": writes everything to a file the user picks; a cancel does nothing. */
export async function createBackup(session: BackupSession, deps: BackupDeps): Promise<void> {
  const io = userFiles(deps);
  try {
    const path = await io.saveFileDialog(FILTERS, BACKUP_FILE_NAME);
    if (path === null) return;
    await io.writeText(path, serializeBackup(backupStateOf(session), (deps.now ?? Date.now)()));
    io.message(backupText(deps.lang(), 'created'));
  } catch (error) {
    io.log(EXPORT_LOG_PREFIX, error);
    io.message(backupText(deps.lang(), 'createFailed'), { kind: 'error' });
  }
}

/**
 * "Full Restore": reads a file the user picks and, when all of it can be
 * used, puts it into effect. The active queue, the current track and
 * playback are left alone.
 */
export async function restoreBackup(session: BackupSession, deps: BackupDeps): Promise<void> {
  const io = userFiles(deps);
  let text: string;
  try {
    const path = await io.openFileDialog(FILTERS);
    if (path === null) return;
    text = await io.readText(path);
  } catch (error) {
    io.log(IMPORT_LOG_PREFIX, error);
    io.message(backupText(deps.lang(), 'restoreFailed'), { kind: 'error' });
    return;
  }
  const result = parseBackup(text);
  if (!result.ok) {
    // Text that is not JSON is a failed read and logged; a file of the wrong form is only reported.
    if (result.message === 'restoreFailed') io.log(IMPORT_LOG_PREFIX, result.error);
    io.message(backupText(deps.lang(), result.message), { kind: 'error' });
    return;
  }
  // Kept whole or not at all: a restore that cannot be written leaves every
  // part as it was, in memory and on disk, and says why.
  const targets = restoreTargetsOf(session);
  const before = backupStateOf(session);
  const queuesBefore = session.queues.getSnapshot();
  try {
    await (deps.changeWhole ?? changeWhole)(
      () => applyRestorePlan(result.plan, targets),
      () => {
        session.queues.putBack(queuesBefore);
        targets.setTrackStats(before.trackStats);
        targets.setBookmarks(before.bookmarks);
        targets.applySettings({ ...before.general, eqSettings: before.eqSettings });
        targets.setRuleLists(before.ruleLists);
      },
    );
  } catch (error) {
    io.log(IMPORT_LOG_PREFIX, error);
    const failed = backupText(deps.lang(), 'restoreFailed');
    const reason = isKnownHostError(error) ? hostErrorText(deps.lang(), error) : null;
    io.message(reason ? `${failed}\n${reason}` : failed, { kind: 'error' });
    return;
  }
  // In the language the file brought, as the rest of the page now speaks it.
  io.message(backupText(deps.lang(), 'restored'));
}
