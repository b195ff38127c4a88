import { expect, it } from 'vitest';
import { generatedCover } from './cover';

it.each([
  ['Alpha', 'linear-gradient(135deg, hsl(245, 40%, 18%) 0%, hsl(305, 30%, 10%) 100%)'],
  [
    'שיר',
    `linear-gradient(135deg, hsl(${(0x05e9 * 37) % 360}, 40%, 18%) 0%, hsl(${(0x05e9 * 37 + 60) % 360}, 30%, 10%) 100%)`,
  ],
  ['', undefined],
])('cover for %j', (name, expected) => {
  expect(generatedCover(name)).toBe(expected);
});
