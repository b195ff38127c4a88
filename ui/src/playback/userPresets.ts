// The equalizer panel's work on the user's own presets: saving the current
// bands under a name, renaming, deleting, and which preset the bands match.
// Pure functions: each takes the list and returns a new one, or says why it
// cannot.
import type { EqSettings } from '../audio/eq';
import { cleanPresetName, MAX_EQ_PRESETS, presetNameKey, type EqUserPreset } from '../settings';
import { EQ_PRESETS } from './equalizer';

/** Why a name cannot be used: blank, a built-in preset's, another own preset's, or no room left. */
export type PresetProblem = 'empty' | 'builtIn' | 'taken' | 'full';

export type PresetListChange =
  | { readonly ok: true; readonly list: readonly EqUserPreset[] }
  | { readonly ok: false; readonly problem: PresetProblem };

const BUILT_IN_KEYS = new Set(EQ_PRESETS.flatMap((p) => [presetNameKey(p.name), presetNameKey(p.english)]));

/** Whether the name is a built-in preset's, in either language ("rock" is Rock's). */
export function isBuiltInPresetName(name: string): boolean {
  return BUILT_IN_KEYS.has(presetNameKey(name));
}

function indexOfName(list: readonly EqUserPreset[], name: string): number {
  const key = presetNameKey(name);
  return list.findIndex((p) => presetNameKey(p.name) === key);
}

/**
 * The list with the bands saved under `name`: a preset of that name (in any
 * letter case) takes the new bands and the name as now typed, in its place;
 * otherwise a new preset goes at the end.
 */
export function savePreset(list: readonly EqUserPreset[], name: string, bands: readonly number[]): PresetListChange {
  const clean = cleanPresetName(name);
  if (clean === '') return { ok: false, problem: 'empty' };
  if (isBuiltInPresetName(clean)) return { ok: false, problem: 'builtIn' };
  const preset: EqUserPreset = { name: clean, bands: bands.slice() };
  const at = indexOfName(list, clean);
  if (at !== -1) return { ok: true, list: list.map((p, i) => (i === at ? preset : p)) };
  if (list.length >= MAX_EQ_PRESETS) return { ok: false, problem: 'full' };
  return { ok: true, list: [...list, preset] };
}

/** The list with the preset `from` named `to`; the new name may differ from the old in letter case only. */
export function renamePreset(list: readonly EqUserPreset[], from: string, to: string): PresetListChange {
  const at = indexOfName(list, from);
  const clean = cleanPresetName(to);
  if (clean === '') return { ok: false, problem: 'empty' };
  if (isBuiltInPresetName(clean)) return { ok: false, problem: 'builtIn' };
  const other = indexOfName(list, clean);
  if (other !== -1 && other !== at) return { ok: false, problem: 'taken' };
  if (at === -1) return { ok: true, list };
  return { ok: true, list: list.map((p, i) => (i === at ? { name: clean, bands: p.bands } : p)) };
}

export function deletePreset(list: readonly EqUserPreset[], name: string): readonly EqUserPreset[] {
  const at = indexOfName(list, name);
  return at === -1 ? list : list.filter((_, i) => i !== at);
}

/** The record with an own preset's bands (a copy); the boosts and the pre-amplifier stay. */
export function withUserPreset(eq: EqSettings, preset: EqUserPreset): EqSettings {
  return { ...eq, bands: preset.bands.slice() };
}

function sameBands(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((gain, i) => gain === b[i]);
}

/** A preset of either kind, by the name its button goes by. */
export type PresetChoice = { readonly kind: 'builtIn' | 'own'; readonly name: string };

/**
 * The preset whose button is highlighted for these bands: the one last chosen
 * while its bands are still the current ones (two presets may hold the same
 * gains), else the first whose bands they are, built-in presets first; null
 * when no preset has these bands.
 */
export function matchingPreset(
  bands: readonly number[],
  own: readonly EqUserPreset[],
  chosen: PresetChoice | null,
): PresetChoice | null {
  const candidates: { choice: PresetChoice; gains: readonly number[] }[] = [
    ...EQ_PRESETS.map((p) => ({ choice: { kind: 'builtIn' as const, name: p.name }, gains: p.gains })),
    ...own.map((p) => ({ choice: { kind: 'own' as const, name: p.name }, gains: p.bands })),
  ];
  const matches = candidates.filter((c) => sameBands(c.gains, bands));
  const again = chosen && matches.find((c) => c.choice.kind === chosen.kind && c.choice.name === chosen.name);
  return (again ?? matches[0])?.choice ?? null;
}
