// The part of chrome-remote-interface the harness uses (the package ships no types).
declare module 'chrome-remote-interface' {
  export interface Target {
    id: string;
    type: string;
    title: string;
    url: string;
    webSocketDebuggerUrl?: string;
  }
  export interface Client {
    send(method: string, params?: Record<string, unknown>): Promise<Record<string, unknown>>;
    on(event: string, handler: (params: Record<string, unknown>) => void): void;
    close(): Promise<void>;
  }
  interface Options {
    host?: string;
    port?: number;
    target?: string | ((targets: Target[]) => Target | number);
    local?: boolean;
  }
  interface CDP {
    (options: Options): Promise<Client>;
    List(options: { host?: string; port?: number }): Promise<Target[]>;
  }
  const CDP: CDP;
  export default CDP;
}
