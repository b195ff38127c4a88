// An in-memory stand-in for the desktop host, for page tests. Commands are
// answered by handlers the test registers; events are emitted by the test.
import { coverAddress, localAddress } from './addresses';
import { createListenerRegistry } from './listeners';
import type { CommandName, DesktopColorScheme, HostApi, HostEventName, HostEvents, PlayerStateReport } from './types';

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeHost extends HostApi {
  /** Registers the answer of a command; a thrown string becomes the rejection. */
  handle(command: CommandName, handler: Handler): void;
  /** Delivers an event to every listener, as the host would. */
  emit<E extends HostEventName>(event: E, payload: HostEvents[E]): void;
  /** Every invocation so far, in order. */
  readonly calls: { command: CommandName; args: Record<string, unknown> }[];
  /** What the dialogs answer next (null = cancelled). */
  dialogAnswers: { folder: string | null; open: string | null; save: string | null };
  readonly messages: string[];
  readonly windowRequests: unknown[];
  /** Every player state reported, in order. */
  readonly playerStates: PlayerStateReport[];
  /** How often the page said it listens for "open-files". */
  readyToOpenCalls: number;
  /** Sets the desktop's light or dark preference, as the host hears it change. */
  setColorScheme(scheme: DesktopColorScheme): void;
}

export function createFakeHost(): FakeHost {
  const handlers = new Map<CommandName, Handler>();
  const listeners = createListenerRegistry();
  const calls: FakeHost['calls'] = [];
  const messages: string[] = [];
  let colorScheme: DesktopColorScheme = null;
  const colorSchemeListeners = new Set<(scheme: DesktopColorScheme) => void>();
  const windowRequests: unknown[] = [];
  const playerStates: PlayerStateReport[] = [];

  const host: FakeHost = {
    calls,
    messages,
    windowRequests,
    playerStates,
    dialogAnswers: { folder: null, open: null, save: null },
    handle(command, handler) {
      handlers.set(command, handler);
    },
    emit(event, payload) {
      for (const listener of listeners.listenersOf(event)) listener(payload);
    },
    async invoke<T>(command: CommandName, args: Record<string, unknown>): Promise<T> {
      calls.push({ command, args });
      const handler = handlers.get(command);
      if (!handler) throw `unknown command ${command}`;
      try {
        return (await handler(args)) as T;
      } catch (error) {
        throw typeof error === 'string' ? error : String(error);
      }
    },
    listen: listeners.listen,
    async openFolderDialog() {
      return host.dialogAnswers.folder;
    },
    async openFileDialog() {
      return host.dialogAnswers.open;
    },
    async saveFileDialog() {
      return host.dialogAnswers.save;
    },
    async message(text) {
      messages.push(text);
    },
    async setWindowSize(width, height) {
      windowRequests.push({ size: [width, height] });
    },
    async setAlwaysOnTop(onTop) {
      windowRequests.push({ alwaysOnTop: onTop });
    },
    async setMiniPlayer(mini) {
      windowRequests.push({ miniPlayer: mini });
    },
    async windowRequest(action, args) {
      if (action === 'setSize') return host.setWindowSize(Number(args?.width), Number(args?.height));
      if (action === 'setAlwaysOnTop') return host.setAlwaysOnTop(Boolean(args?.onTop));
      if (action === 'setMiniPlayer') return host.setMiniPlayer(Boolean(args?.mini));
      throw `Window request not allowed: ${action}`;
    },
    reportPlayerState(state) {
      playerStates.push(state);
    },
    readyToOpenCalls: 0,
    readyToOpen() {
      host.readyToOpenCalls += 1;
    },
    watchColorScheme(listener) {
      colorSchemeListeners.add(listener);
      listener(colorScheme);
      return () => colorSchemeListeners.delete(listener);
    },
    setColorScheme(scheme) {
      colorScheme = scheme;
      for (const listener of [...colorSchemeListeners]) listener(scheme);
    },
    fileUrl(path) {
      return localAddress(path, 'file');
    },
    coverUrl(path, version) {
      return coverAddress(path, version);
    },
    mediaUrl(path) {
      return host.fileUrl(path);
    },
  };
  return host;
}
