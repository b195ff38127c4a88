import { defineConfig } from 'vitest/config';

// End-to-end tests: the real desktop program under Xvfb, driven over the
// DevTools protocol. Run them through scripts/e2e, which starts the X server,
// the sound server, the session bus and the tray watcher they need. Files run
// one after another: they share one sound sink and one session bus.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['src/e2e/**/*.e2e.test.ts'],
    fileParallelism: false,
    sequence: { concurrent: false },
    testTimeout: 60_000,
    hookTimeout: 90_000,
    teardownTimeout: 30_000,
    reporters: ['verbose'],
  },
});
