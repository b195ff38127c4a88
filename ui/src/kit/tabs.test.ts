import { describe, expect, it } from 'vitest';
import { tabAfterKey } from './tabs';

describe('tabAfterKey', () => {
  it.each([
    ['Home', 0],
    ['End', 3],
  ] as const)('%s goes to tab %i', (key, to) => {
    expect(tabAfterKey(key, 4)).toBe(to);
  });

  it('leaves the arrows to the player and other keys alone', () => {
    for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowDown', 'Enter']) expect(tabAfterKey(key, 4)).toBeNull();
  });
});
