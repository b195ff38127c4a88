import { describe, expect, it } from 'vitest';
import { tabAfterKey } from './tabs';

describe('tabAfterKey', () => {
  it.each([
    // key, from, direction, to
    ['ArrowRight', 0, 'ltr', 1],
    ['ArrowLeft', 0, 'ltr', 3],
    ['ArrowRight', 3, 'ltr', 0],
    // Right to left: the left arrow goes forward.
    ['ArrowLeft', 0, 'rtl', 1],
    ['ArrowRight', 0, 'rtl', 3],
    ['ArrowLeft', 3, 'rtl', 0],
    ['Home', 2, 'rtl', 0],
    ['End', 1, 'ltr', 3],
  ] as const)('%s from tab %i (%s) goes to tab %i', (key, from, dir, to) => {
    expect(tabAfterKey(key, from, 4, dir)).toBe(to);
  });

  it('leaves other keys alone', () => {
    expect(tabAfterKey('ArrowDown', 1, 4, 'ltr')).toBeNull();
    expect(tabAfterKey('Enter', 1, 4, 'rtl')).toBeNull();
  });
});
