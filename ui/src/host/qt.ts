// The real host: Qt's WebChannel transport to the object "host" of the
// desktop shell. Every call carries an id; the host answers through its
// `replied` signal with that id, JSON text on success or the error string.
import { OGG_PROBE_URL, coverAddress, localAddress, mediaAddress } from './addresses';
import { probeOggPlayback } from './ogg-probe';
import { noteErrorCode } from './errorCodes';
import { createListenerRegistry } from './listeners';
import type { CommandName, DesktopColorScheme, HostApi, HostEventName } from './types';

interface QtSignal<A extends unknown[]> {
  connect(callback: (...args: A) => void): void;
  disconnect(callback: (...args: A) => void): void;
}

/** The C++ object as the channel shows it (slots and signals). */
interface HostObject {
  invoke(id: number, command: string, argsJson: string): void;
  openFolderDialog(id: number, optionsJson: string): void;
  openFileDialog(id: number, optionsJson: string): void;
  saveFileDialog(id: number, optionsJson: string): void;
  message(id: number, text: string, optionsJson: string): void;
  windowRequest(id: number, action: string, argsJson: string): void;
  reportPlayerState(stateJson: string): void;
  readyToOpen(): void;
  /** The answer to a call: JSON text, or the error text and the code of its kind (empty when it has none). */
  replied: QtSignal<[number, boolean, string, string?]>;
  /** A large answer, kept at an address of the app's origin to be fetched once. */
  answeredAt?: QtSignal<[number, string]>;
  hostEvent: QtSignal<[string, string]>;
  /** The desktop's light or dark preference: "dark", "light" or "" (none known). */
  colorScheme?: string;
  colorSchemeChanged?: QtSignal<[string]>;
}

interface QtWindow {
  qt?: { webChannelTransport?: unknown };
  QWebChannel?: new (transport: unknown, ready: (channel: { objects: { host?: HostObject } }) => void) => unknown;
}

/** The live host, with what the start-up probe found. */
export interface QtHost extends HostApi {
  /** Whether the engine plays Ogg Vorbis itself (false until the probe says so). */
  readonly enginePlaysOgg: boolean;
}

const UNAVAILABLE = 'Host transport unavailable';

function waitForTransport(
  win: QtWindow,
  timeoutMs: number,
): Promise<{ transport: unknown; Channel: NonNullable<QtWindow['QWebChannel']> }> {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const check = () => {
      const transport = win.qt?.webChannelTransport;
      const Channel = win.QWebChannel;
      if (transport && Channel) resolve({ transport, Channel });
      else if (Date.now() - started > timeoutMs) reject(UNAVAILABLE);
      else setTimeout(check, 25);
    };
    check();
  });
}

function colorSchemeOf(text: string | undefined): DesktopColorScheme {
  return text === 'dark' || text === 'light' ? text : null;
}

function defineHidden(target: object, name: string, value: unknown): void {
  Object.defineProperty(target, name, { value, enumerable: false, writable: false, configurable: false });
}

export function createQtHost(win: Window = window): QtHost {
  const qtWindow = win as unknown as QtWindow;
  const pending = new Map<number, { resolve: (text: string) => void; reject: (error: string) => void }>();
  const listeners = createListenerRegistry();
  let nextId = 1;
  let enginePlaysOgg = false;

  const connected: Promise<HostObject> = waitForTransport(qtWindow, 10000).then(
    ({ transport, Channel }) =>
      new Promise<HostObject>((resolve, reject) => {
        new Channel(transport, (channel) => {
          const object = channel.objects.host;
          if (!object) {
            reject(UNAVAILABLE);
            return;
          }
          object.replied.connect((id, ok, text, code) => {
            const call = pending.get(id);
            if (!call) return;
            pending.delete(id);
            if (ok) {
              call.resolve(text);
              return;
            }
            noteErrorCode(text, code);
            call.reject(text);
          });
          object.answeredAt?.connect((id, address) => {
            const call = pending.get(id);
            if (!call) return;
            pending.delete(id);
            fetchAnswer(address).then(call.resolve, call.reject);
          });
          object.hostEvent.connect((name, payloadJson) => deliver(name as HostEventName, payloadJson));
          resolve(object);
        });
      }),
  );

  /**
   * The text of an answer the host kept at `address`, read as the bytes it
   * is rather than through the channel. XHR, because fetch() cannot read the
   * app's scheme in this engine.
   */
  function fetchAnswer(address: string): Promise<string> {
    return new Promise((resolve, reject) => {
      const request = new (win as unknown as { XMLHttpRequest: typeof XMLHttpRequest }).XMLHttpRequest();
      // A kept answer loads with status 200; one that is gone fails as a network error.
      request.onload = () =>
        request.status === 200
          ? resolve(request.responseText)
          : reject(`Could not read the host's answer (status ${request.status})`);
      request.onerror = () => reject("Could not read the host's answer");
      request.open('GET', address);
      request.send();
    });
  }

  function deliver(name: HostEventName, payloadJson: string): void {
    const handlers = listeners.listenersOf(name);
    if (handlers.length === 0) return;
    let payload: unknown;
    try {
      payload = JSON.parse(payloadJson);
    } catch {
      console.error(`Host event ${name} carried invalid JSON:`, payloadJson);
      return;
    }
    for (const listener of handlers) {
      try {
        (listener as (p: unknown) => void)(payload);
      } catch (error) {
        console.error(`Listener of host event ${name} failed:`, error);
      }
    }
  }

  /** Sends one call and resolves with the raw reply text. */
  function call(send: (object: HostObject, id: number) => void): Promise<string> {
    return connected.then(
      (object) =>
        new Promise<string>((resolve, reject) => {
          const id = nextId++;
          pending.set(id, { resolve, reject });
          try {
            send(object, id);
          } catch (error) {
            pending.delete(id);
            reject(String(error));
          }
        }),
    );
  }

  function parse<T>(text: string): T {
    try {
      return JSON.parse(text) as T;
    } catch {
      throw `Invalid reply from host: ${text.slice(0, 200)}`;
    }
  }

  const host: QtHost = {
    get enginePlaysOgg() {
      return enginePlaysOgg;
    },
    async invoke<T>(command: CommandName, args: Record<string, unknown>): Promise<T> {
      const text = await call((object, id) => object.invoke(id, command, JSON.stringify(args ?? {})));
      return parse<T>(text);
    },
    listen: listeners.listen,
    async openFolderDialog(options) {
      return parse<string | null>(await call((o, id) => o.openFolderDialog(id, JSON.stringify(options ?? {}))));
    },
    async openFileDialog(options) {
      return parse<string | null>(await call((o, id) => o.openFileDialog(id, JSON.stringify(options ?? {}))));
    },
    async saveFileDialog(options) {
      return parse<string | null>(await call((o, id) => o.saveFileDialog(id, JSON.stringify(options ?? {}))));
    },
    async message(text, options) {
      await call((o, id) => o.message(id, String(text), JSON.stringify(options ?? {})));
    },
    async windowRequest(action, args) {
      await call((o, id) => o.windowRequest(id, action, JSON.stringify(args ?? {})));
    },
    setWindowSize(width, height) {
      return host.windowRequest('setSize', { width, height });
    },
    reportPlayerState(state) {
      const json = JSON.stringify(state);
      connected
        .then((object) => object.reportPlayerState(json))
        .catch(() => {
          // No host, no media controls to tell: nothing to do.
        });
    },
    readyToOpen() {
      connected
        .then((object) => object.readyToOpen())
        .catch(() => {
          // No host, nothing to open.
        });
    },
    watchColorScheme(listener) {
      let watching = true;
      const onChange = (scheme: string) => listener(colorSchemeOf(scheme));
      let signal: QtSignal<[string]> | undefined;
      connected
        .then((object) => {
          if (!watching) return;
          listener(colorSchemeOf(object.colorScheme));
          signal = object.colorSchemeChanged;
          signal?.connect(onChange);
        })
        .catch(() => {
          // No host: the preference stays unknown.
        });
      return () => {
        watching = false;
        signal?.disconnect(onChange);
      };
    },
    setAlwaysOnTop(onTop) {
      return host.windowRequest('setAlwaysOnTop', { onTop });
    },
    setMiniPlayer(mini) {
      return host.windowRequest('setMiniPlayer', { mini });
    },
    fileUrl(path) {
      return localAddress(path, 'file');
    },
    coverUrl(path, version) {
      return coverAddress(path, version);
    },
    mediaUrl(path) {
      return mediaAddress(path, enginePlaysOgg);
    },
  };

  // Ready once the channel is up and the Ogg probe has decided, so that
  // mediaUrl() gives its final answer from then on.
  const ready = connected.then(async () => {
    enginePlaysOgg = await probeOggPlayback(OGG_PROBE_URL);
    defineHidden(win, '__tunovaHost', host);
    return host as HostApi;
  });
  ready.catch((error: unknown) => console.error('Host connection failed:', error));
  defineHidden(win, '__tunovaHostReady', ready);
  return host;
}
