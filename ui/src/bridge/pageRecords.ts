// The page's records through the host's two record commands (the shape
// kit/pageRecords.ts calls a `RecordsHost`).
import { getHost } from '../host';

export const hostRecords = {
  load: () => getHost().invoke<Record<string, string>>('page_store_load', {}),
  /** Each key's new text, or null for a removal; one transaction on the host. */
  write: async (changes: Record<string, string | null>): Promise<void> => {
    await getHost().invoke<null>('page_store_write', { changes });
  },
};
