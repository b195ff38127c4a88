// The codes the host sends beside its error texts. A failed call rejects with
// the host's text alone, as every caller expects; the code of the kind of
// failure (see src/commands/result.h) is kept here by that text, which the
// host builds the same way each time for one kind (its fixed texts, or the
// system's message with its number), so the text finds its code again.
const codes = new Map<string, string>();

/** Few texts ever come up in a run; more than this drops the oldest. */
const LIMIT = 256;

/** Keeps the code the host sent with a failure's text (an empty code keeps nothing). */
export function noteErrorCode(text: string, code: string | undefined): void {
  if (!code) return;
  codes.delete(text);
  codes.set(text, code);
  if (codes.size > LIMIT) codes.delete(codes.keys().next().value as string);
}

/** The code the host sent with this error's text, or null (no host code, or not a host text). */
export function errorCodeOf(error: unknown): string | null {
  return typeof error === 'string' ? (codes.get(error) ?? null) : null;
}

/** Forgets every code (a new host, or a test). */
export function forgetErrorCodes(): void {
  codes.clear();
}
