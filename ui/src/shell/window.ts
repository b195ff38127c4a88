// The mini-player's window request, through the host's window interface.
import { getHost } from '../host';

/**
 * Asks for the mini-player (small, always on top, where the window stands) or
 * the full window (its size and place from before); the host keeps the same
 * native window and each layout's size.
 */
export async function requestWindowLayout(mini: boolean): Promise<void> {
  await getHost().setMiniPlayer(mini);
}
