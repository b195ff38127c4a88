// When the page reached one of its moments (a paint, or a mark the page sets),
// counted from a time outside it, such as the program's spawn.
import { waitFor, type DesktopApp } from '../src/e2e/harness/app';

/** Milliseconds from `since` (a Date.now() time) to the page's first entry `name` of `kind`; waits for it. */
export async function pageMoment(
  app: DesktopApp,
  since: number,
  kind: 'paint' | 'mark',
  name: string,
): Promise<number> {
  const at = await waitFor(
    name,
    () =>
      app.run(
        (k: string, n: string) => {
          const entry = performance.getEntriesByName(n, k)[0];
          return entry ? performance.timeOrigin + entry.startTime : null;
        },
        kind,
        name,
      ),
    600_000,
    100,
  );
  return at - since;
}
