// Watching the page's tag pass from a benchmark: its long tasks (the engine's
// Long Tasks API) and the batch tag requests, counted as they are answered.
import type { DesktopApp, PageWindow } from '../src/e2e/harness/app';

export interface Watch {
  longTasks: { start: number; duration: number }[];
  requests: number;
  answered: number;
  firstAsked: number;
  lastAnswered: number;
}
export type BenchWindow = PageWindow & { __benchWatch: Watch };

/** Watches the page's long tasks and the batch tag requests from now on. */
export function watch(app: DesktopApp): Promise<void> {
  return app.run(() => {
    const w = window as unknown as BenchWindow;
    const seen: Watch = { longTasks: [], requests: 0, answered: 0, firstAsked: 0, lastAnswered: 0 };
    w.__benchWatch = seen;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) seen.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: 'longtask', buffered: false });
    const host = w.__tunovaHost;
    const invoke = host.invoke.bind(host);
    host.invoke = ((command: string, args: Record<string, unknown>) => {
      if (command !== 'parse_metadata_batch') return invoke(command as never, args);
      if (seen.requests === 0) seen.firstAsked = performance.now();
      seen.requests += 1;
      return invoke(command as never, args).then((answers: unknown) => {
        seen.answered += (answers as unknown[]).length;
        seen.lastAnswered = performance.now();
        return answers;
      });
    }) as typeof host.invoke;
  });
}

/** What the watch has seen so far. */
export function watched(app: DesktopApp): Promise<Watch> {
  return app.run(() => (window as unknown as BenchWindow).__benchWatch);
}
