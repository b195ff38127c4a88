import fc from 'fast-check';
import { describe, expect, it, vi } from 'vitest';
import { defaultEqSettings } from '../../audio/eq';
import type { Track } from '../../domain/track';
import { BookmarkStore } from '../../playback/bookmarks';
import { TrackStatsStore } from '../../playback/stats';
import { createDefaultQueues, defaultQueueName, type Queue } from '../../queues/queueOps';
import { QueueStore, readStoredSummaries } from '../../queues/queueStore';
import {
  applyRestorePlan,
  backupText,
  parseBackup,
  serializeBackup,
  validateBackup,
  type BackupState,
  type GeneralSettings,
  type RestorePlan,
  type RestoreTargets,
} from './backupFile';

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

function track(id: string, extra: Partial<Track> = {}): Track {
  return { id, name: `n ${id}`, artist: 'Art', album: 'Alb', duration: 90, size: 5, path: id, ...extra };
}

const general: GeneralSettings = {
  volume: 0.3,
  isMuted: false,
  speed: 1.25,
  pitch: -2,
  exclusionEnabled: true,
  exclusionThreshold: 45,
  crossfadeDuration: 0,
  theme: 'light',
  lang: 'en',
  soundCheck: true,
  resumeSession: true,
};

function state(): BackupState {
  const queues: Queue[] = createDefaultQueues().map((q) =>
    q.id === 0
      ? { ...q, name: 'Mix', currentIndex: 1, tracks: [track('/m/a.mp3'), track('drop-1', { path: '/d/b.mp3' })] }
      : q,
  );
  return {
    queues: [...queues].reverse(),
    trackStats: { '/m/a.mp3': { rating: 4, playCount: 2, lastPlayed: 1000 } },
    bookmarks: { '/m/a.mp3': [{ id: 'bookmark-1-0.5', timestamp: 12.5, note: 'No note', date: 1 }] },
    eqSettings: { ...defaultEqSettings(), bands: [6, 5, 4, 2, 0, 0, 0, 0, 0, 0], bassBoost: 70, enabled: false },
    general,
    ruleLists: [
      {
        id: 'r1',
        name: 'Rock',
        match: 'all',
        rules: [{ field: 'genre', op: 'contains', value: 'rock' }],
        order: { field: 'year', descending: true },
        limit: 25,
      },
    ],
  };
}

function defaultQueueBlock(id: number, last: boolean): string {
  return [
    '    {',
    `      "id": ${id},`,
    `      "name": "${defaultQueueName(id)}",`,
    '      "currentIndex": -1,',
    '      "trackMeta": []',
    last ? '    }' : '    },',
  ].join('\n');
}

describe('writing a backup', () => {
  it('writes every part with two-space indentation and fields in their order', () => {
    const head = [
      '{',
      '  "version": "1.0.0",',
      '  "timestamp": 1700000000000,',
      '  "queues": [',
      '    {',
      '      "id": 0,',
      '      "name": "Mix",',
      '      "currentIndex": 1,',
      '      "trackMeta": [',
      '        {',
      '          "id": "/m/a.mp3",',
      '          "name": "n /m/a.mp3",',
      '          "artist": "Art",',
      '          "album": "Alb"',
      '        },',
      '        {',
      '          "id": "drop-1",',
      '          "name": "n drop-1",',
      '          "artist": "Art",',
      '          "album": "Alb",',
      '          "path": "/d/b.mp3"',
      '        }',
      '      ]',
      '    },',
    ];
    const middle = Array.from({ length: 19 }, (_, k) => defaultQueueBlock(k + 1, k === 18));
    const tail = [
      '  ],',
      '  "trackStats": {',
      '    "/m/a.mp3": {',
      '      "rating": 4,',
      '      "playCount": 2,',
      '      "lastPlayed": 1000',
      '    }',
      '  },',
      '  "bookmarks": {',
      '    "/m/a.mp3": [',
      '      {',
      '        "id": "bookmark-1-0.5",',
      '        "timestamp": 12.5,',
      '        "note": "No note",',
      '        "date": 1',
      '      }',
      '    ]',
      '  },',
      '  "eqSettings": {',
      '    "enabled": false,',
      '    "bands": [',
      ...[6, 5, 4, 2, 0, 0, 0, 0, 0].map((g) => `      ${g},`),
      '      0',
      '    ],',
      '    "bassBoost": 70,',
      '    "trebleBoost": 0,',
      '    "preamp": 0',
      '  },',
      '  "general": {',
      '    "volume": 0.3,',
      '    "isMuted": false,',
      '    "speed": 1.25,',
      '    "pitch": -2,',
      '    "exclusionEnabled": true,',
      '    "exclusionThreshold": 45,',
      '    "crossfadeDuration": 0,',
      '    "theme": "light",',
      '    "lang": "en",',
      '    "soundCheck": true,',
      '    "resumeSession": true',
      '  },',
      '  "ruleLists": [',
      '    {',
      '      "id": "r1",',
      '      "name": "Rock",',
      '      "match": "all",',
      '      "rules": [',
      '        {',
      '          "field": "genre",',
      '          "op": "contains",',
      '          "value": "rock"',
      '        }',
      '      ],',
      '      "order": {',
      '        "field": "year",',
      '        "descending": true',
      '      },',
      '      "limit": 25',
      '    }',
      '  ]',
      '}',
    ];
    expect(serializeBackup(state(), 1700000000000)).toBe([...head, ...middle, ...tail].join('\n'));
  });

  it('keeps the field order when the records were built in another order', () => {
    const s = state();
    const shuffledGeneral = Object.fromEntries(Object.entries(general).reverse()) as unknown as GeneralSettings;
    const eq = s.eqSettings;
    const text = serializeBackup(
      {
        ...s,
        general: shuffledGeneral,
        eqSettings: { preamp: eq.preamp, bands: eq.bands, enabled: eq.enabled, trebleBoost: 0, bassBoost: 70 },
      },
      5,
    );
    const parsed = JSON.parse(text);
    expect(Object.keys(parsed)).toEqual([
      'version',
      'timestamp',
      'queues',
      'trackStats',
      'bookmarks',
      'eqSettings',
      'general',
      'ruleLists',
    ]);
    expect(Object.keys(parsed.general)).toEqual(Object.keys(general));
    expect(Object.keys(parsed.eqSettings)).toEqual(['enabled', 'bands', 'bassBoost', 'trebleBoost', 'preamp']);
  });

  it('restoring what was written gives back every part', () => {
    const s = state();
    const result = parseBackup(serializeBackup(s, 1));
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    const { plan } = result;
    expect(plan.queues).toEqual(JSON.parse(serializeBackup(s, 1)).queues);
    expect(plan.trackStats).toEqual(s.trackStats);
    expect(plan.bookmarks).toEqual(s.bookmarks);
    expect(plan.eqSettings).toEqual(s.eqSettings);
    expect(plan.general).toEqual(general);
    expect(plan.ruleLists).toEqual(s.ruleLists);
  });
});

function file(extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { version: '1.0.0', timestamp: 1, queues: [], ...extra };
}

function planOf(value: unknown): RestorePlan {
  const result = validateBackup(value);
  if (!result.ok) throw new Error(`refused: ${result.error}`);
  return result.plan;
}

describe('checking a backup before anything changes', () => {
  it.each([
    ['version 1.0', file({ version: '1.0' })],
    ['version 1.0.1', file({ version: '1.0.1' })],
    ['a version that is a number', file({ version: 1 })],
    ['no version', { queues: [] }],
    ['no queues', { version: '1.0.0' }],
    ['queues not a list', file({ queues: {} })],
    ['a list', [file()]],
    ['null', null],
    ['text', '1.0.0'],
    // Parts present but of the wrong kind: the whole file is refused, nothing is half restored.
    ['statistics that are a list', file({ trackStats: [] })],
    ['bookmarks that are text', file({ bookmarks: 'x' })],
    ['equalizer bands of the wrong length', file({ eqSettings: { bands: [1, 2, 3] } })],
    ['an equalizer switch that is text', file({ eqSettings: { enabled: 'yes' } })],
    ['general that is a list', file({ general: [] })],
    ['a volume that is text', file({ general: { volume: '0.5' } })],
    ['a mute that is a number', file({ general: { isMuted: 1 } })],
    ['an unknown theme', file({ general: { theme: 'blue' } })],
    ['a language that is a number', file({ general: { lang: 1 } })],
  ])('refuses %s with the invalid-format message', (_, value) => {
    const result = validateBackup(value);
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.message).toBe('invalidFormat');
  });

  it('text that is not JSON is a failed restore, not an invalid format', () => {
    const result = parseBackup('{"version":');
    expect(result).toMatchObject({ ok: false, message: 'restoreFailed' });
  });

  it('rebuilds all twenty queues: those in the file as stored, the others empty defaults', () => {
    const plan = planOf(
      file({
        queues: [
          { id: 5, currentIndex: 0, trackMeta: [{ id: '/m/x.mp3', name: 'X' }] },
          { id: 0, name: 'Zero', currentIndex: 3, trackMeta: 'broken' },
          { id: 42, name: 'ignored' },
          'junk',
        ],
      }),
    );
    expect(plan.queues).toHaveLength(20);
    expect(plan.queues[0]).toEqual({ id: 0, name: 'Zero', currentIndex: 3, trackMeta: [] });
    // No name in the file: an empty name (the panel labels it); artist and album placeholders stand in.
    expect(plan.queues[5]).toEqual({
      id: 5,
      name: '',
      currentIndex: 0,
      trackMeta: [{ id: '/m/x.mp3', name: 'X', artist: 'Unknown Artist', album: 'Unknown Album' }],
    });
    const others = plan.queues.filter((q) => q.id !== 0 && q.id !== 5);
    expect(others).toEqual(
      others.map((q) => ({ id: q.id, name: defaultQueueName(q.id), currentIndex: -1, trackMeta: [] })),
    );
  });

  it('a file without the optional parts leaves them alone; null counts as absent', () => {
    expect(planOf(file())).toMatchObject({
      trackStats: null,
      bookmarks: null,
      eqSettings: null,
      general: {},
      ruleLists: null,
    });
    expect(planOf(file({ trackStats: null, general: null }))).toMatchObject({ trackStats: null, general: {} });
  });

  it('a general part holding only the language changes only the language', () => {
    expect(planOf(file({ general: { lang: 'he', unknown: 5 } })).general).toEqual({ lang: 'he' });
  });

  it.each([
    ['volume', 1.7, 1],
    ['volume', -0.2, 0],
    ['speed', 9, 2.5],
    ['pitch', 3.6, 4],
    ['pitch', -10, -6],
    ['exclusionThreshold', 2, 5],
    ['crossfadeDuration', 11, 10],
    ['lang', 'fr', 'en'],
    ['lang', '', 'he'],
  ])('brings %s %s to %s', (field, value, expected) => {
    expect(planOf(file({ general: { [field]: value } })).general).toEqual({ [field]: expected });
  });

  it('an equalizer part fills what it leaves out from the defaults and keeps gains in range', () => {
    expect(planOf(file({ eqSettings: { preamp: 30, trebleBoost: 40 } })).eqSettings).toEqual({
      ...defaultEqSettings(),
      preamp: 12,
      trebleBoost: 40,
    });
  });

  it('statistics and bookmarks keep their readable records only', () => {
    const plan = planOf(
      file({
        trackStats: { '/a': { rating: 5, playCount: 'x' }, '/b': 7 },
        bookmarks: {
          '/a': [{ id: 'b', timestamp: 9, note: 'n', date: 2 }, { id: 'a', timestamp: 3, note: 'n', date: 1 }, 4],
        },
      }),
    );
    expect(plan.trackStats).toEqual({ '/a': { rating: 5 } });
    expect(plan.bookmarks).toEqual({
      '/a': [
        { id: 'a', timestamp: 3, note: 'n', date: 1 },
        { id: 'b', timestamp: 9, note: 'n', date: 2 },
      ],
    });
  });

  it('lists by rules keep the readable lists only; a part that is not a list refuses the file', () => {
    const good = { id: 'a', name: 'Mine', match: 'any', rules: [], order: null, limit: null };
    const lists = planOf(
      file({ ruleLists: [good, { id: 'b', name: '' }, { ...good, id: 'c', rules: [{}] }] }),
    ).ruleLists;
    expect(lists).toEqual([good]);
    expect(validateBackup(file({ ruleLists: { a: good } }))).toMatchObject({ ok: false, message: 'invalidFormat' });
  });

  it('never throws, whatever JSON the file holds', () => {
    const section = fc.oneof(fc.jsonValue(), fc.dictionary(fc.string(), fc.jsonValue()));
    const nearlyValid = fc.record(
      {
        version: fc.constantFrom('1.0.0', '1.0', 1),
        queues: fc.array(
          fc.oneof(
            fc.jsonValue(),
            fc.record({
              id: fc.integer({ min: -1, max: 21 }),
              name: fc.jsonValue(),
              currentIndex: fc.jsonValue(),
              trackMeta: fc.jsonValue(),
            }),
          ),
        ),
        trackStats: section,
        bookmarks: fc.dictionary(fc.string(), fc.array(fc.jsonValue())),
        eqSettings: fc.oneof(section, fc.record({ bands: fc.array(fc.jsonValue(), { maxLength: 11 }) })),
        general: fc.oneof(
          section,
          fc.dictionary(
            fc.constantFrom('volume', 'isMuted', 'speed', 'pitch', 'theme', 'lang', '__proto__'),
            fc.jsonValue(),
          ),
        ),
      },
      { requiredKeys: ['version', 'queues'] },
    );
    fc.assert(
      fc.property(fc.oneof(fc.jsonValue(), nearlyValid), (value) => {
        const result = validateBackup(value);
        expect(typeof result.ok).toBe('boolean');
      }),
      { numRuns: 500 },
    );
    // Five hundred generated files take a few seconds on a loaded machine.
  }, 60_000);
});

describe('applying a restore', () => {
  function fakeTargets(): RestoreTargets & { calls: string[] } {
    const calls: string[] = [];
    const record = (name: string) => vi.fn((arg: unknown) => void calls.push(`${name} ${JSON.stringify(arg)}`));
    return {
      calls,
      replaceAllQueues: vi.fn(() => void calls.push('queues')),
      setTrackStats: record('stats'),
      setBookmarks: record('bookmarks'),
      applySettings: record('settings'),
      setRuleLists: record('lists'),
    };
  }

  it('puts every part into effect in order: queues, statistics, bookmarks, equalizer, general, lists', () => {
    const plan = planOf(JSON.parse(serializeBackup(state(), 1)));
    const targets = fakeTargets();
    applyRestorePlan(plan, targets);
    expect(targets.calls).toEqual([
      'queues',
      `stats ${JSON.stringify(state().trackStats)}`,
      `bookmarks ${JSON.stringify(state().bookmarks)}`,
      `settings ${JSON.stringify({ eqSettings: state().eqSettings })}`,
      `settings ${JSON.stringify(general)}`,
      `lists ${JSON.stringify(state().ruleLists)}`,
    ]);
  });

  it('a file with only queues and a language touches nothing else', () => {
    const targets = fakeTargets();
    applyRestorePlan(planOf(file({ general: { lang: 'he' } })), targets);
    expect(targets.calls).toEqual(['queues', 'settings {"lang":"he"}']);
  });

  it('the stores end up holding the queues, statistics and bookmarks of the plan, in their stored forms', () => {
    const storage = memoryStorage();
    const queues = new QueueStore({ storage });
    queues.restoreQueues();
    queues.onPlayTracks([track('/old.mp3')]);
    const stats = new TrackStatsStore(storage);
    stats.countPlay('/old.mp3', 5);
    const bookmarks = new BookmarkStore(storage);
    const plan = planOf(JSON.parse(serializeBackup(state(), 1)));

    applyRestorePlan(plan, {
      ...fakeTargets(),
      replaceAllQueues: queues.replaceAllQueues,
      setTrackStats: (m) => stats.set(m),
      setBookmarks: (m) => bookmarks.set(m),
    });

    expect(readStoredSummaries(storage)).toEqual(plan.queues);
    expect(storage.data.get('tunova-track-stats')).toBe(JSON.stringify(plan.trackStats));
    expect(storage.data.get('tunova-bookmarks')).toBe(JSON.stringify(plan.bookmarks));
    // The dropped file's entry comes back with its real path.
    expect(queues.getSnapshot().queues[0].tracks[1]).toMatchObject({ id: 'drop-1', path: '/d/b.mp3' });
  });
});

describe('texts', () => {
  it.each([
    ['invalidFormat', 'קובץ הגיבוי אינו תקין או בפורמט לא נתמך.', 'Invalid backup file format.'],
    ['restored', 'הגדרות ושחזור הנתונים בוצעו בהצלחה!', 'Settings and data restored successfully!'],
    ['created', 'הגיבוי נוצר בהצלחה!', 'Backup created successfully!'],
  ] as const)('%s', (key, he, en) => {
    expect([backupText('he', key), backupText('en', key)]).toEqual([he, en]);
  });
});
