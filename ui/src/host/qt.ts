// Placeholder until the Qt WebChannel transport lands (desktop shell work).
import type { HostApi } from './types';

export function createQtHost(): HostApi {
  throw new Error('Qt host transport is not available yet');
}
