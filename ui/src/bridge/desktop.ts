// The desktop's preferences the page follows, as the host reads them.
import { getHost, type DesktopColorScheme } from '../host';

export type { DesktopColorScheme };

/**
 * Follows the desktop's light or dark preference (null: none known): the
 * listener hears the current one, then every change, until the returned
 * function is called.
 */
export function watchDesktopColorScheme(listener: (scheme: DesktopColorScheme) => void): () => void {
  return getHost().watchColorScheme(listener);
}
