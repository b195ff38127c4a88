// Access to the host for every page module. The real host is created on first
// use; tests call `setHost(createFakeHost())` before rendering.
import type { HostApi } from './types';
import { createQtHost } from './qt';

export type * from './types';

let current: HostApi | null = null;

export function getHost(): HostApi {
  current ??= createQtHost();
  return current;
}

export function setHost(host: HostApi): void {
  current = host;
}
