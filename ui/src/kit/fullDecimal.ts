/**
 * A number in plain decimal digits. String() writes numbers below 1e-6 with
 * an exponent ("1e-7"); ids that carry a random fraction are written without
 * one, so every id has the same form.
 */
export function fullDecimal(value: number): string {
  const text = String(value);
  const m = /^(\d)(?:\.(\d+))?e-(\d+)$/.exec(text);
  if (!m) return text;
  return `0.${'0'.repeat(Number(m[3]) - 1)}${m[1]}${m[2] ?? ''}`;
}
