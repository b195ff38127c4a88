// User text inside a sentence of the interface: a Latin search query in a
// Hebrew heading (or a Hebrew name in an English one) would otherwise be
// reordered by the surrounding direction ("a" (0) read as `a a" (0)"`). Each
// named value is put in a <bdi>, which lays it out in its own direction.
import { Fragment, type ReactNode } from 'react';
import type { PlaceholderValues } from '../strings/lookup';

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/**
 * A text's `{name}` placeholders filled from `values`, with the values named
 * in `isolate` each set apart in a <bdi>. Placeholders without a value stay
 * as written, as in the plain lookup.
 */
export function fillIsolated(template: string, values: PlaceholderValues, isolate: readonly string[]): ReactNode {
  const parts: ReactNode[] = [];
  let last = 0;
  for (const match of template.matchAll(PLACEHOLDER)) {
    const [whole, name] = match;
    const at = match.index ?? 0;
    if (!Object.prototype.hasOwnProperty.call(values, name)) continue;
    if (at > last) parts.push(template.slice(last, at));
    const text = String(values[name]);
    parts.push(isolate.includes(name) ? <bdi key={parts.length}>{text}</bdi> : text);
    last = at + whole.length;
  }
  if (last < template.length) parts.push(template.slice(last));
  return (
    <Fragment>
      {parts.map((part, i) => (typeof part === 'string' ? <Fragment key={i}>{part}</Fragment> : part))}
    </Fragment>
  );
}
