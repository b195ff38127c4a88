import { describe, expect, it } from 'vitest';
import { MAX_EQ_PRESETS, type EqUserPreset } from '../settings';
import { EQ_PRESETS } from './equalizer';
import { deletePreset, matchingPreset, renamePreset, savePreset, type PresetListChange } from './userPresets';

const ones = new Array(10).fill(1);
const twos = new Array(10).fill(2);
const list: readonly EqUserPreset[] = [
  { name: 'Car', bands: ones },
  { name: 'לילה', bands: twos },
];

const names = (change: PresetListChange) => (change.ok ? change.list.map((p) => p.name) : change.problem);

describe('saving, renaming and deleting own presets', () => {
  it.each<[string, PresetListChange, string[] | string]>([
    ['a new name goes at the end, trimmed', savePreset(list, '  Gym  ', twos), ['Car', 'לילה', 'Gym']],
    [
      'a name of any letter case takes the new bands and spelling in place',
      savePreset(list, 'CAR', twos),
      ['CAR', 'לילה'],
    ],
    ['a blank name', savePreset(list, '   ', twos), 'empty'],
    ['a built-in preset’s English label', savePreset(list, 'rock', twos), 'builtIn'],
    ['a built-in preset’s Hebrew name', savePreset(list, EQ_PRESETS[2].name, twos), 'builtIn'],
    [
      'a new name once the list is full',
      savePreset(
        Array.from({ length: MAX_EQ_PRESETS }, (_, i) => ({ name: `p${i}`, bands: ones })),
        'one more',
        twos,
      ),
      'full',
    ],
    ['a rename keeps the place', renamePreset(list, 'Car', 'Van'), ['Van', 'לילה']],
    ['a rename in letter case only', renamePreset(list, 'Car', 'CAR'), ['CAR', 'לילה']],
    ['a rename to another preset’s name', renamePreset(list, 'Car', ' לילה '), 'taken'],
    ['a rename to a built-in name', renamePreset(list, 'Car', 'Jazz'), 'builtIn'],
    ['a rename to nothing', renamePreset(list, 'Car', ''), 'empty'],
  ])('%s', (_label, change, expected) => {
    expect(names(change)).toEqual(expected);
  });

  it('a saved preset holds its own copy of the bands, and a rename keeps them', () => {
    const bands = [3, 3, 3, 3, 3, 3, 3, 3, 3, 3];
    const saved = savePreset([], 'Mine', bands);
    bands[0] = 9;
    expect(saved.ok && saved.list[0].bands[0]).toBe(3);
    const renamed = renamePreset(list, 'לילה', 'Night');
    expect(renamed.ok && renamed.list[1]).toEqual({ name: 'Night', bands: twos });
  });

  it('deletes by name in any letter case, and leaves the list alone for a name it does not hold', () => {
    expect(deletePreset(list, 'car')).toEqual([list[1]]);
    expect(deletePreset(list, 'gone')).toBe(list);
  });
});

describe('which preset the bands match', () => {
  const rock = EQ_PRESETS[1];
  const sameAsRock: EqUserPreset = { name: 'My rock', bands: rock.gains.slice() };
  it.each([
    ['an own preset’s bands', twos, null, { kind: 'own', name: 'לילה' }],
    ['bands of no preset', [0, 0, 0, 0, 0, 0, 0, 0, 0, 1], null, null],
    ['two presets alike, none chosen: the built-in one', rock.gains, null, { kind: 'builtIn', name: rock.name }],
    [
      'two presets alike, the own one chosen: that one',
      rock.gains,
      { kind: 'own', name: 'My rock' },
      { kind: 'own', name: 'My rock' },
    ],
    ['the chosen preset no longer matching: none', ones.map(() => 5), { kind: 'own', name: 'My rock' }, null],
  ] as const)('%s', (_label, bands, chosen, expected) => {
    expect(matchingPreset(bands, [...list, sameAsRock], chosen)).toEqual(expected);
  });
});
