// Whatever a damaged store, an edited profile or an old backup left under the
// page's keys, reading it never throws and every value falls back cleanly.
import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { QUEUES_STORAGE_KEY, queueEntriesKey, readStoredQueues } from './queueStore';
import { QUEUE_COUNT } from './queueOps';
import { SETTING_KEYS, SETTINGS_DEFAULTS, STORED_SETTING_KEYS, storedFormOf } from '../settings/settings';
import { SettingsStore } from '../settings/store';

const STORED_KEYS = [
  ...STORED_SETTING_KEYS.map((key) => storedFormOf(key)!.key),
  QUEUES_STORAGE_KEY,
  queueEntriesKey(0),
  queueEntriesKey(19),
];

/** Stored texts: any string, or JSON of any value (which the readers parse). */
const storedText = fc.oneof(
  fc.string(),
  fc.json(),
  fc.jsonValue().map((v) => JSON.stringify(v)),
);
const storedMap = fc.dictionary(fc.constantFrom(...STORED_KEYS), storedText);

function storageOf(map: Record<string, string>) {
  return { getItem: (k: string) => (Object.prototype.hasOwnProperty.call(map, k) ? map[k] : null), setItem: () => {} };
}

describe('reading arbitrary stored values', () => {
  it('gives settings of the defaults’ shape', () => {
    fc.assert(
      fc.property(storedMap, (map) => {
        const settings = new SettingsStore(storageOf(map)).getSnapshot();
        expect(Object.keys(settings)).toEqual(SETTING_KEYS);
        for (const key of SETTING_KEYS) {
          const value = settings[key];
          if (key === 'lang') expect(typeof value).toBe('string');
          else if (key === 'libraryPath')
            expect(value === null || (typeof value === 'string' && value !== '')).toBe(true);
          else expect(typeof value).toBe(typeof SETTINGS_DEFAULTS[key]);
        }
        expect(['dark', 'light', 'system']).toContain(settings.theme);
      }),
    );
  });

  it('gives the twenty queues with well-formed entries', () => {
    fc.assert(
      fc.property(storedMap, (map) => {
        const queues = readStoredQueues(storageOf(map));
        expect(queues.map((q) => q.id)).toEqual(Array.from({ length: QUEUE_COUNT }, (_, i) => i));
        for (const q of queues) {
          expect(typeof q.name).toBe('string');
          expect(Number.isInteger(q.currentIndex)).toBe(true);
          for (const t of q.tracks) {
            expect(typeof t.id).toBe('string');
            expect(typeof t.path).toBe('string');
            expect(typeof t.artist).toBe('string');
          }
        }
      }),
    );
  });

  it('reads stored queue summaries with arbitrary fields', () => {
    const summary = fc.record(
      {
        id: fc.oneof(fc.integer({ min: -2, max: 22 }), fc.anything()),
        name: fc.anything(),
        currentIndex: fc.anything(),
        trackMeta: fc.oneof(
          fc.anything(),
          fc.array(fc.dictionary(fc.constantFrom('id', 'name', 'artist', 'album', 'path'), fc.anything())),
        ),
      },
      { requiredKeys: [] },
    );
    fc.assert(
      fc.property(fc.array(summary), (summaries) => {
        let text: string;
        try {
          text = JSON.stringify(summaries);
        } catch {
          return; // a value JSON cannot hold never reaches storage
        }
        const queues = readStoredQueues(storageOf({ [QUEUES_STORAGE_KEY]: text }));
        expect(queues).toHaveLength(QUEUE_COUNT);
      }),
    );
  });
});
