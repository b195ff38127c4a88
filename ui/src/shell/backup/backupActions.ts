// The backup card's two actions: write a backup of the page's state to a file
// the user picks, and restore one. A restore reads and checks the whole file
// first (backupFile.ts) and only then applies it, so a file that cannot be
// used changes nothing; the sound settings reach the engine through the
// settings store's binding, so it plays at the restored volume and pitch.
import { readTextFile, writeTextFile } from '../../bridge';
import { getHost, type DialogFilter, type MessageOptions } from '../../host';
import type { Lang } from '../../kit/strings';
import type { PlaybackSession } from '../../playback/session';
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
export type BackupSession = Pick<PlaybackSession, 'queues' | 'stats' | 'bookmarks' | 'settings' | 'sound'>;

/** What the page holds now, as a backup writes it. */
export function backupStateOf(session: BackupSession): BackupState {
  const s = session.settings.getSnapshot();
  return {
    queues: session.queues.getSnapshot().queues,
    trackStats: session.stats.getSnapshot(),
    bookmarks: session.bookmarks.getSnapshot(),
    eqSettings: s.eqSettings,
    general: {
      volume: s.volume,
      isMuted: s.isMuted,
      speed: s.speed,
      pitch: s.pitch,
      exclusionEnabled: s.exclusionEnabled,
      exclusionThreshold: s.exclusionThreshold,
      crossfadeDuration: s.crossfadeDuration,
      theme: s.theme,
      lang: s.lang,
      soundCheck: s.soundCheck,
    },
  };
}

/** The stores' operations a restore goes through; each stores its part at once. */
export function restoreTargetsOf(session: BackupSession): RestoreTargets {
  const { settings } = session;
  return {
    replaceAllQueues: session.queues.replaceAllQueues,
    setTrackStats: (map) => session.stats.set(map),
    setBookmarks: (map) => session.bookmarks.set(map),
    applySettings: session.sound.applySettings,
    setExclusionEnabled: (on) => settings.set('exclusionEnabled', on),
    setExclusionThreshold: (seconds) => settings.set('exclusionThreshold', seconds),
    setTheme: (theme) => settings.set('theme', theme),
    setLang: (lang) => settings.set('lang', lang),
  };
}

const FILTERS: DialogFilter[] = [{ name: BACKUP_FILTER.name, extensions: [...BACKUP_FILTER.extensions] }];

export interface BackupDeps {
  /** The language of the messages; read when a message is shown, since a restore may change it. */
  lang: () => Lang;
  openFileDialog?: (filters: DialogFilter[]) => Promise<unknown>;
  saveFileDialog?: (filters: DialogFilter[], suggestedName: string) => Promise<unknown>;
  readText?: (path: string) => Promise<string>;
  writeText?: (path: string, content: string) => Promise<unknown>;
  message?: (text: string, options?: MessageOptions) => void;
  log?: (prefix: string, error: unknown) => void;
  now?: () => number;
}

function resolved(deps: BackupDeps) {
  return {
    openFileDialog: deps.openFileDialog ?? ((filters) => getHost().openFileDialog({ filters })),
    saveFileDialog: deps.saveFileDialog ?? ((filters, suggestedName) => getHost().saveFileDialog({ filters, suggestedName })),
    readText: deps.readText ?? readTextFile,
    writeText: deps.writeText ?? writeTextFile,
    message: deps.message ?? ((text, options) => void getHost().message(text, options)),
    log: deps.log ?? ((prefix, error) => console.error(prefix, error)),
    now: deps.now ?? Date.now,
  };
}

function onePath(answer: unknown): string | null {
  return typeof answer === 'string' && answer !== '' ? answer : null;
}

/** "Full Backup": writes everything to a file the user picks; a cancel does nothing. */
export async function createBackup(session: BackupSession, deps: BackupDeps): Promise<void> {
  const io = resolved(deps);
  try {
    const path = onePath(await io.saveFileDialog(FILTERS, BACKUP_FILE_NAME));
    if (path === null) return;
    await io.writeText(path, serializeBackup(backupStateOf(session), io.now()));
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
  const io = resolved(deps);
  let text: string;
  try {
    const path = onePath(await io.openFileDialog(FILTERS));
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
  applyRestorePlan(result.plan, restoreTargetsOf(session));
  // In the language the file brought, as the rest of the page now speaks it.
  io.message(backupText(deps.lang(), 'restored'));
}
