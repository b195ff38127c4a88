import { describe, expect, it, vi } from 'vitest';
import { createQtHost } from './qt';

type Reply = (id: number, ok: boolean, text: string) => void;
type EventFn = (name: string, payload: string) => void;
type AnsweredAt = (id: number, address: string) => void;

/** A window with Qt's WebChannel globals, whose host object answers as a test says. */
function fakeQtWindow(
  answer: (method: string, id: number, args: unknown[], reply: Reply, answerAt: AnsweredAt) => void,
  answers: ReadonlyMap<string, string> = new Map(),
) {
  let reply: Reply = () => {};
  let event: EventFn = () => {};
  let answeredAt: AnsweredAt = () => {};
  const sent: { method: string; args: unknown[] }[] = [];
  const object: Record<string, unknown> = {
    replied: { connect: (fn: Reply) => (reply = fn) },
    answeredAt: { connect: (fn: AnsweredAt) => (answeredAt = fn) },
    hostEvent: { connect: (fn: EventFn) => (event = fn) },
  };
  // Fire-and-forget calls carry no id and get no reply.
  object.reportPlayerState = (...args: unknown[]) => sent.push({ method: 'reportPlayerState', args });
  object.readyToOpen = (...args: unknown[]) => sent.push({ method: 'readyToOpen', args });
  for (const method of ['invoke', 'openFolderDialog', 'openFileDialog', 'saveFileDialog', 'message', 'windowRequest']) {
    object[method] = (id: number, ...args: unknown[]) => {
      sent.push({ method, args });
      answer(
        method,
        id,
        args,
        (...r) => queueMicrotask(() => reply(...r)),
        (...r) => queueMicrotask(() => answeredAt(...r)),
      );
    };
  }
  // Answers kept at addresses, read as XHR reads them (a missing one fails as a network error).
  const requested: string[] = [];
  class FakeRequest {
    status = 0;
    responseText = '';
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    private address = '';
    open(_method: string, address: string) {
      this.address = address;
    }
    send() {
      requested.push(this.address);
      const body = answers.get(this.address);
      setTimeout(() => {
        if (body === undefined) this.onerror?.();
        else {
          this.status = 200;
          this.responseText = body;
          this.onload?.();
        }
      }, 0);
    }
  }
  const win = {
    XMLHttpRequest: FakeRequest,
    qt: { webChannelTransport: {} },
    QWebChannel: class {
      constructor(_transport: unknown, ready: (channel: { objects: { host: unknown } }) => void) {
        setTimeout(() => ready({ objects: { host: object } }), 0);
      }
    },
  };
  return {
    win: win as unknown as Window,
    sent,
    requested,
    emit: (name: string, payload: string) => event(name, payload),
  };
}

describe('createQtHost', () => {
  it('resolves commands with parsed JSON and rejects with the error string', async () => {
    const { win, sent } = fakeQtWindow((_m, id, args, reply) => {
      if (args[0] === 'read_text_file') reply(id, false, 'No such file or directory (os error 2)');
      else reply(id, true, '{"name":"m","path":"/m","subfolders":[],"tracks":[]}');
    });
    const host = createQtHost(win);
    await expect(host.invoke('scan_directory_native', { dirPath: '/m' })).resolves.toEqual({
      name: 'm',
      path: '/m',
      subfolders: [],
      tracks: [],
    });
    await expect(host.invoke('read_text_file', { filePath: '/x' })).rejects.toBe(
      'No such file or directory (os error 2)',
    );
    expect(sent[0]).toEqual({ method: 'invoke', args: ['scan_directory_native', '{"dirPath":"/m"}'] });
  });

  it('fetches a large answer from the address the host kept it at', async () => {
    const { win, requested } = fakeQtWindow(
      (_m, id, args, _reply, answerAt) => {
        if (args[0] === 'scan_directory_native') answerAt(id, 'tunova://app/answer/1');
        else answerAt(id, 'tunova://app/answer/gone');
      },
      new Map([['tunova://app/answer/1', '{"tracks":[1,2]}']]),
    );
    const host = createQtHost(win);
    await expect(host.invoke('scan_directory_native', { dirPath: '/m' })).resolves.toEqual({ tracks: [1, 2] });
    await expect(host.invoke('parse_metadata_batch', { filePaths: [] })).rejects.toBe(
      "Could not read the host's answer",
    );
    expect(requested).toEqual(['tunova://app/answer/1', 'tunova://app/answer/gone']);
  });

  it('matches replies to calls by id, whatever order they come in', async () => {
    const waiting: (() => void)[] = [];
    const { win } = fakeQtWindow((_m, id, args, reply) => {
      waiting.push(() => reply(id, true, JSON.stringify(args[1])));
    });
    const host = createQtHost(win);
    const first = host.invoke('read_text_file', { filePath: '/1' });
    const second = host.invoke('read_text_file', { filePath: '/2' });
    await vi.waitFor(() => expect(waiting).toHaveLength(2));
    waiting[1]();
    waiting[0]();
    await expect(first).resolves.toBe('{"filePath":"/1"}');
    await expect(second).resolves.toBe('{"filePath":"/2"}');
  });

  it('passes dialogs and window requests through, with their refusals', async () => {
    const { win, sent } = fakeQtWindow((method, id, args, reply) => {
      if (method === 'windowRequest' && !['setSize', 'setMiniPlayer'].includes(String(args[0])))
        reply(id, false, 'not allowed');
      else if (method === 'saveFileDialog') reply(id, true, '"/home/u/q.json"');
      else reply(id, true, 'null');
    });
    const host = createQtHost(win);
    await expect(host.saveFileDialog({ suggestedName: 'q.json' })).resolves.toBe('/home/u/q.json');
    await expect(host.openFolderDialog()).resolves.toBeNull();
    await expect(host.setWindowSize(320, 370)).resolves.toBeUndefined();
    await expect(host.setAlwaysOnTop(true)).rejects.toBe('not allowed');
    await expect(host.setMiniPlayer(false)).resolves.toBeUndefined();
    await expect(host.windowRequest('minimize')).rejects.toBe('not allowed');
    expect(sent.map((s) => [s.method, ...s.args])).toEqual([
      ['saveFileDialog', '{"suggestedName":"q.json"}'],
      ['openFolderDialog', '{}'],
      ['windowRequest', 'setSize', '{"width":320,"height":370}'],
      ['windowRequest', 'setAlwaysOnTop', '{"onTop":true}'],
      ['windowRequest', 'setMiniPlayer', '{"mini":false}'],
      ['windowRequest', 'minimize', '{}'],
    ]);
  });

  it('sends player state reports as JSON text, without waiting for an answer', async () => {
    const { win, sent } = fakeQtWindow(() => {});
    const host = createQtHost(win);
    const result: unknown = host.reportPlayerState({
      status: 'paused',
      track: { id: '/m/a.mp3', title: 'א' },
      position: 3,
    });
    expect(result).toBeUndefined();
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({
      method: 'reportPlayerState',
      args: ['{"status":"paused","track":{"id":"/m/a.mp3","title":"א"},"position":3}'],
    });
    host.readyToOpen();
    await vi.waitFor(() => expect(sent).toHaveLength(2));
    expect(sent[1]).toEqual({ method: 'readyToOpen', args: [] });
  });

  it('delivers events to every listener until it unsubscribes, and survives a throwing one', async () => {
    const { win, emit } = fakeQtWindow((_m, id, _a, reply) => reply(id, true, 'null'));
    const host = createQtHost(win);
    const seen: unknown[] = [];
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    host.listen('media-action', () => {
      throw new Error('bad listener');
    });
    const off = host.listen('media-action', (action) => seen.push(action));
    await (win as unknown as { __tunovaHostReady: Promise<unknown> }).__tunovaHostReady;
    emit('media-action', '"next"');
    off();
    emit('media-action', '"prev"');
    expect(seen).toEqual(['next']);
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });

  it('publishes itself on the window, hidden and read-only, once connected', async () => {
    const { win } = fakeQtWindow((_m, id, _a, reply) => reply(id, true, 'null'));
    const host = createQtHost(win);
    const ready = (win as unknown as { __tunovaHostReady: Promise<unknown> }).__tunovaHostReady;
    expect(ready).toBeInstanceOf(Promise);
    await expect(ready).resolves.toBe(host);
    const descriptor = Object.getOwnPropertyDescriptor(win, '__tunovaHost')!;
    expect(descriptor.value).toBe(host);
    expect(descriptor.enumerable).toBe(false);
    expect(descriptor.writable).toBe(false);
    expect(Object.keys(win)).not.toContain('__tunovaHost');
    // jsdom cannot play Ogg, so media addresses of Ogg files are the decoded ones.
    expect(host.mediaUrl('/m/a.ogg')).toBe('tunova://app/decoded/m/a.ogg');
    expect(host.mediaUrl('/m/a.mp3')).toBe('tunova://app/file/m/a.mp3');
  });

  it('rejects calls with a plain string when there is no transport', async () => {
    vi.useFakeTimers();
    const host = createQtHost({} as Window);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const call = host.invoke('read_text_file', { filePath: '/x' });
    const outcome = expect(call).rejects.toBe('Host transport unavailable');
    await vi.advanceTimersByTimeAsync(11000);
    await outcome;
    vi.useRealTimers();
    error.mockRestore();
  });
});
