// The two window requests of the mini-player, through the host's window interface.
import { getHost } from '../host';

export const MINI_SIZE = { width: 320, height: 370 } as const;
export const FULL_SIZE = { width: 1250, height: 800 } as const;

/** Asks for the mini (small, always on top) or the full (normal) window. */
export async function requestWindowLayout(mini: boolean): Promise<void> {
  const host = getHost();
  const size = mini ? MINI_SIZE : FULL_SIZE;
  await host.setWindowSize(size.width, size.height);
  await host.setAlwaysOnTop(mini);
}
