// Whether the host can serve an audio file at a path, learned by asking the
// local-file address with a HEAD request: the host answers only for regular
// files with an audio name and fails the request for anything else, so no
// command has to read the file. XHR, because fetch() cannot read the app's
// scheme in this engine.
import { getHost } from './index';

/** The part of XMLHttpRequest the probe uses. */
export interface ProbeRequest {
  status: number;
  timeout: number;
  onload: (() => void) | null;
  onerror: (() => void) | null;
  ontimeout: (() => void) | null;
  open(method: string, url: string): void;
  send(): void;
}

export interface FileProbeDeps {
  fileUrl?: (path: string) => string;
  createRequest?: () => ProbeRequest;
  timeoutMs?: number;
}

/** Resolves true when the host serves `path` as a playable file; never rejects. */
export function audioFileExists(path: string, deps: FileProbeDeps = {}): Promise<boolean> {
  const fileUrl = deps.fileUrl ?? ((p: string) => getHost().fileUrl(p));
  const createRequest = deps.createRequest ?? (() => new XMLHttpRequest() as unknown as ProbeRequest);
  return new Promise((resolve) => {
    try {
      const request = createRequest();
      request.timeout = deps.timeoutMs ?? 10000;
      // A served file loads with status 200; a refused one fails as a network error.
      request.onload = () => resolve(request.status === 200);
      request.onerror = () => resolve(false);
      request.ontimeout = () => resolve(false);
      request.open('HEAD', fileUrl(path));
      request.send();
    } catch {
      resolve(false);
    }
  });
}

/**
 * Probes many paths, a few at a time so a long playlist does not open
 * hundreds of requests at once; gives the set of those that exist.
 */
export async function existingAudioFiles(
  paths: readonly string[],
  exists: (path: string) => Promise<boolean> = audioFileExists,
  parallel = 8,
): Promise<Set<string>> {
  const unique = [...new Set(paths)];
  const found = new Set<string>();
  let next = 0;
  const worker = async () => {
    while (next < unique.length) {
      const path = unique[next];
      next += 1;
      if (await exists(path)) found.add(path);
    }
  };
  await Promise.all(Array.from({ length: Math.min(parallel, unique.length) }, worker));
  return found;
}
