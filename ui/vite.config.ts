import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The page runs inside Qt WebEngine 6.4, which is Chromium 102: everything we
// ship must be built for that engine.
export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    target: 'chrome102',
    cssTarget: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    globals: true,
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    exclude: ['src/e2e/**'],
    setupFiles: ['src/test-setup.ts'],
  },
});
