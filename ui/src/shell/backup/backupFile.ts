// The backup file: all twenty queues, the track statistics, the bookmarks,
// the equalizer and the general settings in one JSON text with two-space
// indentation. Writing builds the text from the current state; restoring
// checks the whole file first and, only when all of it can be used, hands
// back one plan of every change, so applying it never leaves the page half
// restored. Nothing here touches storage, the engine or the host.
//
// The general part holds every setting whose descriptor has a backup field
// (settings/settings.ts), named as the setting and in the descriptors' order;
// each is read by its descriptor's field reader, which holds numbers to the
// setting's range. The equalizer's part is read with the ranges of its
// descriptor's parts.
import type { EqSettings } from '../../audio/eq';
import { bookmarksFromJson, type Bookmark, type BookmarksMap } from '../../playback/bookmarks';
import { trackStatsFromJson, type TrackStats, type TrackStatsMap } from '../../playback/stats';
import {
  initialQueuesState,
  replaceAllQueues,
  summarizeQueues,
  type Queue,
  type QueueSummary,
} from '../../queues/queueOps';
import { ruleListsFromJson, type RuleList } from '../../queues/ruleLists';
import { createLookup, type StringTable } from '../../kit/strings';
import {
  BACKUP_SETTING_KEYS,
  descriptorOf,
  eqSettingsFromJson,
  type BackupSettingKey,
  type RestoredSettings,
  type Settings,
} from '../../settings';
import { isRecord, member } from '../../kit/isRecord';

export const BACKUP_VERSION = '1.0.0';
export const BACKUP_FILE_NAME = 'tunova_backup.json';
/** The one dialog filter, for saving and for opening. */
export const BACKUP_FILTER = { name: 'JSON Backup', extensions: ['json'] } as const;

/** Log prefixes; the error follows them. */
export const EXPORT_LOG_PREFIX = 'Failed to export settings:';
export const IMPORT_LOG_PREFIX = 'Failed to import settings:';

type BackupKey =
  | 'title'
  | 'description'
  | 'backupButton'
  | 'restoreButton'
  | 'created'
  | 'createFailed'
  | 'restored'
  | 'restoreFailed'
  | 'invalidFormat';

/** The backup card's texts and the messages of both directions. */
export const backupStrings: StringTable<BackupKey> = {
  he: {
    title: 'גיבוי ושחזור הגדרות נגן',
    description:
      'תוכל לייצא את כל 20 התורים, שמותיהם, דירוגי השירים והסימניות לקובץ גיבוי אחד, או לשחזר אותם מקובץ קיים.',
    backupButton: 'גיבוי מלא',
    restoreButton: 'שחזור מלא',
    created: 'הגיבוי נוצר בהצלחה!',
    createFailed: 'יצירת הגיבוי נכשלה.',
    restored: 'הגדרות ושחזור הנתונים בוצעו בהצלחה!',
    restoreFailed: 'שחזור הגיבוי נכשל.',
    invalidFormat: 'קובץ הגיבוי אינו תקין או בפורמט לא נתמך.',
  },
  en: {
    title: 'Settings Backup & Restore',
    description:
      'You can export all 20 queues, their names, song ratings, and bookmarks to a single backup file, or restore them.',
    backupButton: 'Full Backup',
    restoreButton: 'Full Restore',
    created: 'Backup created successfully!',
    createFailed: 'Failed to create backup.',
    restored: 'Settings and data restored successfully!',
    restoreFailed: 'Failed to restore backup.',
    invalidFormat: 'Invalid backup file format.',
  },
};

export const backupText = createLookup(backupStrings, 'own-column');

/** The general settings: those whose descriptor has a backup field. */
export type GeneralSettings = Pick<Settings, BackupSettingKey>;

/** Everything a backup holds, as the page has it. */
export interface BackupState {
  queues: readonly Queue[];
  trackStats: TrackStatsMap;
  bookmarks: BookmarksMap;
  eqSettings: EqSettings;
  general: GeneralSettings;
  ruleLists: readonly RuleList[];
}

export interface BackupFile {
  version: string;
  timestamp: number;
  queues: QueueSummary[];
  trackStats: TrackStatsMap;
  bookmarks: BookmarksMap;
  eqSettings: EqSettings;
  general: GeneralSettings;
  /** The user's lists by rules; a file written before they existed has none. */
  ruleLists: readonly RuleList[];
}

// ---- writing -----------------------------------------------------------------------

/**
 * The file's object. Every level is built in a fixed order: the parts and the
 * equalizer field by field, the general part in the descriptors' order.
 */
export function backupOf(state: BackupState, now: number): BackupFile {
  const { eqSettings: eq, general: g } = state;
  return {
    version: BACKUP_VERSION,
    timestamp: now,
    queues: summarizeQueues(state.queues),
    trackStats: state.trackStats,
    bookmarks: state.bookmarks,
    eqSettings: {
      enabled: eq.enabled,
      bands: eq.bands.slice(),
      bassBoost: eq.bassBoost,
      trebleBoost: eq.trebleBoost,
      preamp: eq.preamp,
    },
    general: Object.fromEntries(BACKUP_SETTING_KEYS.map((key) => [key, g[key]])) as GeneralSettings,
    ruleLists: state.ruleLists,
  };
}

/** The file's text, with two-space indentation. */
export function serializeBackup(state: BackupState, now: number = Date.now()): string {
  return JSON.stringify(backupOf(state, now), null, 2);
}

// ---- restoring ---------------------------------------------------------------------

/**
 * Every change a restore makes. A part the file does not hold is null (or,
 * in `general`, absent) and stays as it is on the page.
 */
export interface RestorePlan {
  /** All twenty queues as rebuilt: the file's, and empty defaults for those it lacks. */
  readonly queues: QueueSummary[];
  readonly trackStats: Record<string, TrackStats> | null;
  readonly bookmarks: Record<string, Bookmark[]> | null;
  readonly eqSettings: EqSettings | null;
  readonly general: Partial<GeneralSettings>;
  /** The lists by rules the file holds (those that can be read), or null for a file without them. */
  readonly ruleLists: RuleList[] | null;
}

export type RestoreResult =
  | { readonly ok: true; readonly plan: RestorePlan }
  | {
      readonly ok: false;
      /** `restoreFailed` when the text is not JSON (logged after IMPORT_LOG_PREFIX); `invalidFormat` otherwise. */
      readonly message: 'restoreFailed' | 'invalidFormat';
      /** What was wrong, in English. */
      readonly error: string;
    };

class InvalidBackup extends Error {}

/** The general part: each field the file holds, read by its setting's descriptor; the others are left out. */
function generalFrom(value: unknown): Partial<GeneralSettings> {
  if (!isRecord(value)) throw new InvalidBackup('general is not an object');
  const out: Partial<Record<BackupSettingKey, unknown>> = {};
  for (const key of BACKUP_SETTING_KEYS) {
    const field = member(value, key);
    const read = descriptorOf(key).backup;
    if (field !== undefined && read) out[key] = read(field, `general.${key}`);
  }
  return out as Partial<GeneralSettings>;
}

/** An optional part of the file: null when absent; present, it must be an object its reader accepts. */
function section<T>(file: Record<string, unknown>, key: string, read: (value: unknown) => T | null): T | null {
  const value = member(file, key);
  if (value === undefined) return null;
  const result = read(value);
  if (result === null) throw new InvalidBackup(`${key} is not an object`);
  return result;
}

/** The lists by rules: null when absent; present, it must be a list, of which the readable lists are kept. */
function listSection(file: Record<string, unknown>): RuleList[] | null {
  const value = member(file, 'ruleLists');
  if (value === undefined) return null;
  const lists = ruleListsFromJson(value);
  if (lists === null) throw new InvalidBackup('ruleLists is not a list');
  return lists;
}

/**
 * Checks a parsed backup file as a whole and returns the plan of its
 * changes, or why it cannot be used. The file must be an object with the
 * version "1.0.0" and a `queues` list; every other part it holds must be of
 * its kind (statistics and bookmarks keep their readable records). Never
 * throws, whatever the value.
 */
export function validateBackup(parsed: unknown): RestoreResult {
  if (!isRecord(parsed) || parsed.version !== BACKUP_VERSION || !Array.isArray(parsed.queues)) {
    return {
      ok: false,
      message: 'invalidFormat',
      error: `not a backup of version ${BACKUP_VERSION} with a queue list`,
    };
  }
  try {
    const plan: RestorePlan = {
      // Entries that are not queues, or name no queue id, are ignored as the queue store ignores them.
      queues: summarizeQueues(replaceAllQueues(initialQueuesState(), parsed.queues).queues),
      trackStats: section(parsed, 'trackStats', trackStatsFromJson),
      bookmarks: section(parsed, 'bookmarks', bookmarksFromJson),
      eqSettings: section(parsed, 'eqSettings', (value) => eqSettingsFromJson(value)),
      general: member(parsed, 'general') === undefined ? {} : generalFrom(parsed.general),
      ruleLists: listSection(parsed),
    };
    return { ok: true, plan };
  } catch (error) {
    // InvalidBackup and a setting's InvalidSettingValue are expected here;
    // anything else is still a file this page cannot use.
    return { ok: false, message: 'invalidFormat', error: error instanceof Error ? error.message : String(error) };
  }
}

/** Parses and checks a backup file's text. Never throws. */
export function parseBackup(text: string): RestoreResult {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { ok: false, message: 'restoreFailed', error: String(error) };
  }
  return validateBackup(parsed);
}

/** Where each part of a restore goes; each call takes effect (and stores itself) at once. */
export interface RestoreTargets {
  replaceAllQueues(summaries: QueueSummary[]): void;
  setTrackStats(map: TrackStatsMap): void;
  setBookmarks(map: BookmarksMap): void;
  /** Applies restored settings as one change (the equalizer, or the general part). */
  applySettings(settings: RestoredSettings): void;
  setRuleLists(lists: readonly RuleList[]): void;
}

/**
 * Puts a checked plan into effect, in the order queues, statistics,
 * bookmarks, equalizer, general settings, lists by rules. The active queue, the current
 * track and playback are not touched.
 */
export function applyRestorePlan(plan: RestorePlan, targets: RestoreTargets): void {
  targets.replaceAllQueues(plan.queues);
  if (plan.trackStats) targets.setTrackStats(plan.trackStats);
  if (plan.bookmarks) targets.setBookmarks(plan.bookmarks);
  if (plan.eqSettings) targets.applySettings({ eqSettings: plan.eqSettings });
  if (Object.keys(plan.general).length > 0) targets.applySettings(plan.general);
  if (plan.ruleLists) targets.setRuleLists(plan.ruleLists);
}
