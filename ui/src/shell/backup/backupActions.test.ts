import { describe, expect, it } from 'vitest';
import { defaultEqSettings, type EqSettings } from '../../audio/eq';
import type { MessageOptions } from '../../host';
import { RuleListStore } from '../../queues/ruleListStore';
import { BookmarkStore } from '../../playback/bookmarks';
import { TrackStatsStore } from '../../playback/stats';
import { QueueStore } from '../../queues/queueStore';
import { bindSoundSettings, SettingsStore, SoundControls, type SoundEngine } from '../../settings';
import { createBackup, restoreBackup, type BackupDeps, type BackupSession } from './backupActions';
import { PageRecords, type RecordChanges } from '../../kit/pageRecords';
import type { StorageLike } from '../../kit/storage';
import { noteErrorCode } from '../../host/errorCodes';

function memoryStorage() {
  const data = new Map<string, string>();
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

/** The engine's sound side, recording the last value of each setting it was given. */
function recordingEngine() {
  const heard: {
    volume?: number;
    muted?: boolean;
    speed?: number;
    pitch?: number;
    soundCheck?: boolean;
    eq?: EqSettings;
  } = {};
  const engine: SoundEngine = {
    setVolume: (v) => void (heard.volume = v),
    setMute: (m) => void (heard.muted = m),
    setSpeed: (r) => void (heard.speed = r),
    setPitch: async (p) => void (heard.pitch = p),
    setSoundCheck: (on) => void (heard.soundCheck = on),
    setEqSettings: (eq) => void (heard.eq = eq),
  };
  return { engine, heard };
}

/** A page with its real stores over `storage`, its engine bound to the settings. */
function pageOn(storage: StorageLike) {
  const settings = new SettingsStore(storage);
  const session: BackupSession = {
    settings,
    sound: new SoundControls(settings),
    queues: new QueueStore({ storage }),
    stats: new TrackStatsStore(storage),
    bookmarks: new BookmarkStore(storage),
    ruleLists: new RuleListStore(storage),
  };
  session.queues.restoreQueues();
  const { engine, heard } = recordingEngine();
  bindSoundSettings(settings, engine);
  return { session, heard };
}

/** A page over one memory storage. */
function page() {
  const storage = memoryStorage();
  return { storage, ...pageOn(storage) };
}

function io(files: Record<string, string>, answer: unknown, lang: () => string = () => 'en') {
  const messages: { text: string; kind?: MessageOptions['kind'] }[] = [];
  const logs: unknown[][] = [];
  const deps: BackupDeps = {
    lang,
    openFileDialog: async () => answer,
    saveFileDialog: async () => answer,
    readText: async (path) => {
      if (!(path in files)) throw 'File not found';
      return files[path];
    },
    writeText: async (path, content) => void (files[path] = content),
    message: (text, options) => messages.push({ text, kind: options?.kind }),
    log: (...args) => logs.push(args),
    now: () => 42,
  };
  return { deps, messages, logs, files };
}

const track = (path: string) => ({ id: path, name: 'n', artist: 'a', album: 'b', duration: 9, size: 1, path });

describe('backup and restore through the stores', () => {
  it('a backup restored onto changed settings brings back every part, and the engine follows', async () => {
    const source = page();
    const s = source.session;
    s.queues.onAddTracks([track('/m/a.mp3'), track('/m/b.mp3')]);
    s.queues.onRenameQueue(0, 'Mine');
    s.stats.countPlay('/m/a.mp3', 1000);
    s.stats.setRating('/m/a.mp3', 5);
    s.bookmarks.add('/m/a.mp3', { id: 'bm', timestamp: 3, note: 'here', date: 7 });
    s.sound.setEqSettings({ ...defaultEqSettings(), bands: [3, 0, 0, 0, 0, 0, 0, 0, 0, -3], preamp: -2 });
    s.settings.update({
      volume: 0.3,
      pitch: 2,
      speed: 1.5,
      exclusionThreshold: 50,
      theme: 'light',
      lang: 'en',
      soundCheck: true,
    });
    const files: Record<string, string> = {};
    const write = io(files, '/b/tunova_backup.json');
    await createBackup(s, write.deps);
    expect(write.messages).toEqual([{ text: 'Backup created successfully!', kind: undefined }]);
    expect(JSON.parse(files['/b/tunova_backup.json']).timestamp).toBe(42);

    const target = page();
    const t = target.session;
    t.settings.update({ volume: 0.9, pitch: -4, speed: 0.75, theme: 'dark', lang: 'he' });
    t.queues.onAddTracks([track('/other.mp3')]);
    const read = io(files, '/b/tunova_backup.json', () => t.settings.get('lang'));
    await restoreBackup(t, read.deps);

    expect(t.queues.getSnapshot().queues[0]).toMatchObject({
      name: 'Mine',
      tracks: [{ path: '/m/a.mp3' }, { path: '/m/b.mp3' }],
    });
    expect(t.stats.getSnapshot()).toEqual(s.stats.getSnapshot());
    expect(t.bookmarks.getSnapshot()).toEqual(s.bookmarks.getSnapshot());
    const restored = t.settings.getSnapshot();
    expect([
      restored.volume,
      restored.pitch,
      restored.speed,
      restored.exclusionThreshold,
      restored.theme,
      restored.lang,
    ]).toEqual([0.3, 2, 1.5, 50, 'light', 'en']);
    expect(target.heard).toMatchObject({
      volume: 0.3,
      pitch: 2,
      speed: 1.5,
      soundCheck: true,
      eq: { bands: [3, 0, 0, 0, 0, 0, 0, 0, 0, -3], preamp: -2 },
    });
    // Every store wrote its part at once, as after any change.
    const keys = [
      'tunova-queues',
      'tunova-track-stats',
      'tunova-bookmarks',
      'tunova-lang',
      'theme',
      'tunova-sound-check',
    ];
    for (const key of keys) {
      expect(target.storage.data.get(key)).toBe(source.storage.data.get(key));
    }
    // The message speaks the restored language.
    expect(read.messages).toEqual([{ text: 'Settings and data restored successfully!', kind: undefined }]);
  });

  it.each([
    ['a cancelled dialog', null, undefined, [], []],
    [
      'a file that cannot be read',
      '/gone.json',
      undefined,
      [['Failed to import settings:', 'File not found']],
      ['Failed to restore backup.'],
    ],
    [
      'text that is not JSON',
      '/b.json',
      '{"version":',
      [['Failed to import settings:', expect.stringContaining('SyntaxError')]],
      ['Failed to restore backup.'],
    ],
    ['another version', '/b.json', '{"version":"1.0.1","queues":[]}', [], ['Invalid backup file format.']],
    ['no queue list', '/b.json', '{"version":"1.0.0"}', [], ['Invalid backup file format.']],
    // Valid to the first fault only: the queues come before the broken part, and still nothing changes.
    [
      'a part of the wrong kind',
      '/b.json',
      '{"version":"1.0.0","queues":[{"id":0,"name":"X","trackMeta":[]}],"general":{"volume":"loud"}}',
      [],
      ['Invalid backup file format.'],
    ],
  ])('%s changes nothing', async (_what, answer, text, logs, messages) => {
    const { storage, session, heard } = page();
    session.settings.update({ volume: 0.6 });
    session.queues.onAddTracks([track('/keep.mp3')]);
    const before = new Map(storage.data);
    const heardBefore = { ...heard };
    const run = io(text === undefined ? {} : { '/b.json': text }, answer);
    await restoreBackup(session, run.deps);
    expect(storage.data).toEqual(before);
    expect(heard).toEqual(heardBefore);
    expect(session.queues.getSnapshot().queues[0].tracks.map((x) => x.path)).toEqual(['/keep.mp3']);
    expect(run.logs).toEqual(logs);
    expect(run.messages.map((m) => m.text)).toEqual(messages);
  });

  it('a failed write is logged and reported', async () => {
    const { session } = page();
    const run = io({}, '/ro/b.json');
    run.deps.writeText = async () => {
      throw 'Permission denied (os error 13)';
    };
    await createBackup(session, { ...run.deps, lang: () => 'he' });
    expect(run.logs).toEqual([['Failed to export settings:', 'Permission denied (os error 13)']]);
    expect(run.messages).toEqual([{ text: 'יצירת הגיבוי נכשלה.', kind: 'error' }]);
  });
});

describe('a restore the disk cannot take', () => {
  it('leaves every part as it was, in memory and on disk, says why, and works once there is room', async () => {
    const source = page();
    source.session.queues.onRenameQueue(0, 'From the file');
    source.session.stats.setRating('/m/a.mp3', 5);
    source.session.settings.update({ volume: 0.2, lang: 'en' });
    const files: Record<string, string> = {};
    await createBackup(source.session, io(files, '/b.json').deps);

    const disk = new Map<string, string>();
    const host = {
      refuse: null as string | null,
      load: async () => Object.fromEntries(disk),
      write: async (changes: RecordChanges) => {
        if (host.refuse) throw host.refuse;
        for (const [k, v] of Object.entries(changes)) {
          if (v === null) disk.delete(k);
          else disk.set(k, v);
        }
      },
    };
    const records = new PageRecords(host, []);
    const target = pageOn(records);
    const t = target.session;
    t.queues.onRenameQueue(0, 'Mine');
    t.stats.setRating('/m/b.mp3', 3);
    t.settings.update({ volume: 0.9 });
    await records.flush();
    const diskBefore = new Map(disk);
    const heardBefore = { ...target.heard };
    const stateBefore = [t.queues.getSnapshot().queues[0].name, t.stats.getSnapshot(), t.settings.get('volume')];

    host.refuse = 'No space left on device (os error 28)';
    noteErrorCode(host.refuse, 'no-space');
    const read = io(files, '/b.json', () => t.settings.get('lang'));
    read.deps.changeWhole = (apply, undo) => records.whole(apply, undo);
    await restoreBackup(t, read.deps);
    expect(read.messages).toEqual([{ text: 'שחזור הגיבוי נכשל.\nאין מספיק מקום פנוי בדיסק.', kind: 'error' }]);
    expect([t.queues.getSnapshot().queues[0].name, t.stats.getSnapshot(), t.settings.get('volume')]).toEqual(
      stateBefore,
    );
    expect(target.heard).toMatchObject(heardBefore);
    expect(disk).toEqual(diskBefore);
    expect([...diskBefore].every(([k, v]) => records.getItem(k) === v)).toBe(true);
    expect(records.takeUnsaved()).toBeNull();

    host.refuse = null;
    await restoreBackup(t, read.deps);
    expect(t.queues.getSnapshot().queues[0].name).toBe('From the file');
    expect(JSON.parse(disk.get('tunova-queues')!)[0].name).toBe('From the file');
  });
});
