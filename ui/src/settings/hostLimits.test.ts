// The host's MPRIS side holds the desktop's rate and volume requests to its own
// limits (src/shell/mpris.h) before the page holds them to the settings'
// ranges; both must be the same, or a request the host lets through would be
// cut again here, and the desktop would show limits the player does not have.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { SETTINGS } from './settings';

const MPRIS_H = readFileSync(path.resolve(__dirname, '../../../src/shell/mpris.h'), 'utf8');

/** The value of `inline constexpr double NAME = VALUE;` in the header. */
function hostConstant(name: string): number {
  const match = new RegExp(`inline constexpr double ${name} = ([-0-9.]+);`).exec(MPRIS_H);
  if (!match) throw new Error(`${name} is not a double constant of mpris.h`);
  return Number(match[1]);
}

describe("the host's media-control limits", () => {
  it.each([
    ['kMinimumRate', SETTINGS.speed.range.min],
    ['kMaximumRate', SETTINGS.speed.range.max],
    ['kMinimumVolume', SETTINGS.volume.range.min],
    ['kMaximumVolume', SETTINGS.volume.range.max],
  ])('%s is the setting range’s end, %s', (name, end) => {
    expect(hostConstant(name)).toBe(end);
  });
});
