// Writing direction of the interface language, and the props that give a
// region its direction and text alignment.
import type { Lang } from './strings/lookup';

export type Direction = 'rtl' | 'ltr';

/** Writing direction of a language: right to left for Hebrew only. */
export function directionOf(lang: Lang): Direction {
  return lang === 'he' ? 'rtl' : 'ltr';
}

/**
 * Props that give a region its direction and text alignment. Every view,
 * panel, dialog and bar spreads these on its outermost element.
 */
export function dirProps(lang: Lang): { dir: Direction; className: string } {
  const dir = directionOf(lang);
  return { dir, className: dir === 'rtl' ? 'text-right' : 'text-left' };
}
