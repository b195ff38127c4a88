/** A number with a plus sign before a positive value, as gains and transpositions read: +4, 0, -3. */
export function signed(value: number): string {
  return value > 0 ? `+${value}` : String(value);
}
