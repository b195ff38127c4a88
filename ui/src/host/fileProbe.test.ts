import { describe, expect, it } from 'vitest';
import { audioFileExists, existingAudioFiles, type ProbeRequest } from './fileProbe';

/** A request that answers as the app's scheme would: 200 for a served file, a network error otherwise. */
function fakeRequest(served: Set<string>, opened: string[][]): () => ProbeRequest {
  return () => {
    const request: ProbeRequest & { url?: string } = {
      status: 0,
      timeout: 0,
      onload: null,
      onerror: null,
      ontimeout: null,
      open(method, url) {
        opened.push([method, url]);
        request.url = url;
      },
      send() {
        queueMicrotask(() => {
          if (request.url === 'hang') return request.ontimeout?.();
          if (served.has(request.url!)) {
            request.status = 200;
            request.onload?.();
          } else request.onerror?.();
        });
      },
    };
    return request;
  };
}

describe('file probe', () => {
  it('asks the file address with HEAD and reads a failed or timed-out request as missing', async () => {
    const opened: string[][] = [];
    const deps = {
      fileUrl: (p: string) => (p === '/slow.mp3' ? 'hang' : `tunova://app/file${p}`),
      createRequest: fakeRequest(new Set(['tunova://app/file/a.mp3']), opened),
    };
    expect(await Promise.all(['/a.mp3', '/b.mp3', '/slow.mp3'].map((p) => audioFileExists(p, deps)))).toEqual([
      true,
      false,
      false,
    ]);
    expect(opened[0]).toEqual(['HEAD', 'tunova://app/file/a.mp3']);
    const throwing = {
      fileUrl: () => 'x',
      createRequest: () => {
        throw new Error('no XHR');
      },
    };
    expect(await audioFileExists('/a.mp3', throwing)).toBe(false);
  });

  it('probes each path once, a few at a time, and gives the set that exists', async () => {
    let running = 0;
    let most = 0;
    const asked: string[] = [];
    const exists = async (path: string) => {
      asked.push(path);
      running += 1;
      most = Math.max(most, running);
      await new Promise((resolve) => setTimeout(resolve, 1));
      running -= 1;
      return path.endsWith('1');
    };
    const paths = Array.from({ length: 40 }, (_, i) => `/p${i % 20}`);
    const found = await existingAudioFiles(paths, exists, 4);
    expect([...found].sort()).toEqual(['/p1', '/p11']);
    expect(asked).toHaveLength(20);
    expect(most).toBe(4);
    expect(await existingAudioFiles([], exists)).toEqual(new Set());
  });
});
