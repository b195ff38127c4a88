// The backup file: all twenty queues, the track statistics, the bookmarks,
// the equalizer and the general settings in one JSON text with two-space
// indentation. Writing builds the text from the current state; restoring
// checks the whole file first and, only when all of it can be used, hands
// back one plan of every change, so applying it never leaves the page half
// restored. Nothing here touches storage, the engine or the host.
import { defaultEqSettings, type EqSettings } from '../../audio/eq';
import { BOOKMARKS_KEY, bookmarksFromJson, type Bookmark, type BookmarksMap } from '../../playback/bookmarks';
import { TRACK_STATS_KEY, trackStatsFromJson, type TrackStats, type TrackStatsMap } from '../../playback/stats';
import {
  initialQueuesState,
  replaceAllQueues,
  summarizeQueues,
  type Queue,
  type QueueSummary,
} from '../../queues/queueOps';
import { QUEUES_STORAGE_KEY } from '../../queues/queueStore';
import { createLookup, type Lang, type StringTable } from '../../kit/strings';
import { STORED_FORMS } from '../../settings';
import type { ThemeSetting } from '../theme';
import { isRecord } from '../../kit/isRecord';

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

/** The general settings, in the order the file holds them. */
export interface GeneralSettings {
  volume: number;
  isMuted: boolean;
  speed: number;
  pitch: number;
  exclusionEnabled: boolean;
  exclusionThreshold: number;
  crossfadeDuration: number;
  theme: ThemeSetting;
  lang: Lang;
  soundCheck: boolean;
}

/** Everything a backup holds, as the page has it. */
export interface BackupState {
  queues: readonly Queue[];
  trackStats: TrackStatsMap;
  bookmarks: BookmarksMap;
  eqSettings: EqSettings;
  general: GeneralSettings;
}

export interface BackupFile {
  version: string;
  timestamp: number;
  queues: QueueSummary[];
  trackStats: TrackStatsMap;
  bookmarks: BookmarksMap;
  eqSettings: EqSettings;
  general: GeneralSettings;
}

// ---- writing -----------------------------------------------------------------------

/** The file's object; every level is built field by field, so the order is fixed. */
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
    general: {
      volume: g.volume,
      isMuted: g.isMuted,
      speed: g.speed,
      pitch: g.pitch,
      exclusionEnabled: g.exclusionEnabled,
      exclusionThreshold: g.exclusionThreshold,
      crossfadeDuration: g.crossfadeDuration,
      theme: g.theme,
      lang: g.lang,
      soundCheck: g.soundCheck,
    },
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

/** A member of an object, with null read as absent. */
function member(object: Record<string, unknown>, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(object, key) && object[key] !== null ? object[key] : undefined;
}

function numberIn(value: unknown, where: string, min: number, max: number, whole = false): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) throw new InvalidBackup(`${where} is not a number`);
  const n = whole ? Math.round(value) : value;
  // A value past its control's range is brought to the nearest end rather than refusing the file.
  return Math.min(max, Math.max(min, n));
}

function flag(value: unknown, where: string): boolean {
  if (typeof value !== 'boolean') throw new InvalidBackup(`${where} is not true or false`);
  return value;
}

function eqFrom(value: unknown): EqSettings {
  if (!isRecord(value)) throw new InvalidBackup('eqSettings is not an object');
  // Walk the defaults: a field the file leaves out keeps its default.
  const eq = defaultEqSettings();
  const enabled = member(value, 'enabled');
  if (enabled !== undefined) eq.enabled = flag(enabled, 'eqSettings.enabled');
  const bands = member(value, 'bands');
  if (bands !== undefined) {
    if (!Array.isArray(bands) || bands.length !== eq.bands.length) {
      throw new InvalidBackup(`eqSettings.bands is not a list of ${eq.bands.length} numbers`);
    }
    eq.bands = bands.map((gain, i) => numberIn(gain, `eqSettings.bands[${i}]`, -12, 12));
  }
  const bass = member(value, 'bassBoost');
  if (bass !== undefined) eq.bassBoost = numberIn(bass, 'eqSettings.bassBoost', 0, 100);
  const treble = member(value, 'trebleBoost');
  if (treble !== undefined) eq.trebleBoost = numberIn(treble, 'eqSettings.trebleBoost', 0, 100);
  const preamp = member(value, 'preamp');
  if (preamp !== undefined) eq.preamp = numberIn(preamp, 'eqSettings.preamp', -12, 12);
  return eq;
}

function themeFrom(value: unknown): ThemeSetting {
  if (value === 'dark' || value === 'light' || value === 'system') return value;
  throw new InvalidBackup('general.theme is not dark, light or system');
}

/**
 * A language code from the file: Hebrew and English as they are, the empty
 * code as Hebrew (the default), and any other code as English, which is how
 * the string tables would read it anyway.
 */
function langFrom(value: unknown): Lang {
  if (typeof value !== 'string') throw new InvalidBackup('general.lang is not text');
  return value === 'he' || value === '' ? 'he' : 'en';
}

/** Readers of the general fields, in the file's order; each throws on a value of the wrong kind. */
const GENERAL_READERS: { readonly [K in keyof GeneralSettings]: (value: unknown) => GeneralSettings[K] } = {
  volume: (v) => numberIn(v, 'general.volume', 0, 1),
  isMuted: (v) => flag(v, 'general.isMuted'),
  speed: (v) => numberIn(v, 'general.speed', 0.5, 2.5),
  pitch: (v) => numberIn(v, 'general.pitch', -6, 6, true),
  exclusionEnabled: (v) => flag(v, 'general.exclusionEnabled'),
  exclusionThreshold: (v) => numberIn(v, 'general.exclusionThreshold', 5, 120, true),
  crossfadeDuration: (v) => numberIn(v, 'general.crossfadeDuration', 0, 10, true),
  theme: themeFrom,
  lang: langFrom,
  soundCheck: (v) => flag(v, 'general.soundCheck'),
};

function generalFrom(value: unknown): Partial<GeneralSettings> {
  if (!isRecord(value)) throw new InvalidBackup('general is not an object');
  const out: Partial<Record<keyof GeneralSettings, unknown>> = {};
  for (const key of Object.keys(GENERAL_READERS) as (keyof GeneralSettings)[]) {
    const field = member(value, key);
    if (field !== undefined) out[key] = GENERAL_READERS[key](field);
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
      eqSettings: section(parsed, 'eqSettings', eqFrom),
      general: member(parsed, 'general') === undefined ? {} : generalFrom(parsed.general),
    };
    return { ok: true, plan };
  } catch (error) {
    // Only InvalidBackup is expected here; anything else is still a file this page cannot use.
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

/**
 * The local-storage values the plan leads to, by key, in the stores' own
 * formats: the queues, statistics and bookmarks as compact JSON, language and
 * theme as plain text, sound check as "true" or "false". The stores write
 * these themselves when the plan is applied; this is the record of it.
 */
export function storedValuesOf(plan: RestorePlan): Array<[key: string, value: string]> {
  const out: Array<[string, string]> = [[QUEUES_STORAGE_KEY, JSON.stringify(plan.queues)]];
  if (plan.trackStats) out.push([TRACK_STATS_KEY, JSON.stringify(plan.trackStats)]);
  if (plan.bookmarks) out.push([BOOKMARKS_KEY, JSON.stringify(plan.bookmarks)]);
  const { lang, theme, soundCheck } = plan.general;
  const forms = STORED_FORMS;
  if (lang !== undefined && forms.lang) out.push([forms.lang.key, forms.lang.write(lang)]);
  if (theme !== undefined && forms.theme) out.push([forms.theme.key, forms.theme.write(theme)]);
  if (soundCheck !== undefined && forms.soundCheck)
    out.push([forms.soundCheck.key, forms.soundCheck.write(soundCheck)]);
  return out;
}

/** The engine-facing settings, as the playback controller's `applySettings` takes them. */
export type EngineSettings = Partial<
  Pick<GeneralSettings, 'volume' | 'isMuted' | 'speed' | 'pitch' | 'crossfadeDuration' | 'soundCheck'> & {
    eqSettings: EqSettings;
  }
>;

/** Where each part of a restore goes; each call takes effect (and stores itself) at once. */
export interface RestoreTargets {
  replaceAllQueues(summaries: QueueSummary[]): void;
  setTrackStats(map: TrackStatsMap): void;
  setBookmarks(map: BookmarksMap): void;
  applySettings(settings: EngineSettings): void;
  setExclusionEnabled(enabled: boolean): void;
  setExclusionThreshold(seconds: number): void;
  setTheme(theme: ThemeSetting): void;
  setLang(lang: Lang): void;
}

/**
 * Puts a checked plan into effect, in the order queues, statistics,
 * bookmarks, equalizer, general settings. The active queue, the current
 * track and playback are not touched.
 */
export function applyRestorePlan(plan: RestorePlan, targets: RestoreTargets): void {
  targets.replaceAllQueues(plan.queues);
  if (plan.trackStats) targets.setTrackStats(plan.trackStats);
  if (plan.bookmarks) targets.setBookmarks(plan.bookmarks);
  if (plan.eqSettings) targets.applySettings({ eqSettings: plan.eqSettings });
  const { exclusionEnabled, exclusionThreshold, theme, lang, ...engine } = plan.general;
  if (Object.keys(engine).length > 0) targets.applySettings(engine);
  if (exclusionEnabled !== undefined) targets.setExclusionEnabled(exclusionEnabled);
  if (exclusionThreshold !== undefined) targets.setExclusionThreshold(exclusionThreshold);
  if (theme !== undefined) targets.setTheme(theme);
  if (lang !== undefined) targets.setLang(lang);
}
