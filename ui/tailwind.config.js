/** @type {import('tailwindcss').Config} */
// Surfaces and texts come from the palette's custom properties, so a change of
// look repaints everything; the accent is fixed and so takes opacity modifiers.
export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  darkMode: 'class',
  theme: {
    extend: {
      colors: {
        app: 'var(--bg-app)',
        sidebar: 'var(--bg-sidebar)',
        main: 'var(--bg-main)',
        'main-veil': 'var(--bg-main-veil)',
        card: 'var(--bg-card)',
        'card-hover': 'var(--bg-card-hover)',
        input: 'var(--bg-input)',
        drawer: 'var(--bg-drawer)',
        primary: 'var(--text-primary)',
        secondary: 'var(--text-secondary)',
        muted: 'var(--text-muted)',
        line: 'var(--border-color)',
        brand: '#f59e0b',
        'brand-bright': '#fbbf24',
        // Signal colours shared by both looks, as the sRGB values of their
        // OKLCH definitions (the engine does not read oklch()).
        red: { 400: '#ff6467', 500: '#fb2c36' },
        amber: { 400: '#ffb900' },
        blue: { 500: '#2b7fff' },
      },
      // Accent-coloured text follows the look (see --text-brand in index.css);
      // accent surfaces and borders keep the fixed accent above.
      textColor: {
        brand: 'var(--text-brand)',
      },
      fontFamily: {
        sans: ['Outfit', '-apple-system', 'BlinkMacSystemFont', '"Segoe UI"', 'Roboto', 'sans-serif'],
        mono: [
          'ui-monospace',
          'SFMono-Regular',
          'Menlo',
          'Monaco',
          'Consolas',
          '"Liberation Mono"',
          '"Courier New"',
          'monospace',
        ],
      },
      transitionDuration: {
        150: '150ms',
      },
      // Decorative motion moves in a few steps a second instead of on every
      // frame. Without a GPU each drawn frame costs the whole window's
      // composition (about 1 % of a core per frame a second on the reference
      // machine, however small the moving thing), and a running animation,
      // even a stepped one, keeps the compositor ticking besides. The shapes
      // and periods stay: the spinner's turn a second (8 steps), the pulse to
      // half opacity every 2 s and the bounce every second (a few held values
      // each way). The slow turn of discs and covers is no animation: it
      // follows the shown second (index.css, playback/pacing.ts).
      animation: {
        spin: 'spin 1s steps(8) infinite',
        pulse: 'pulse 2s steps(3, jump-none) infinite',
        bounce: 'bounce 1s steps(3, jump-none) infinite',
      },
    },
  },
  // Utilities the page does not use are switched off: Tailwind sets the custom
  // properties each of them relies on (--tw-blur, --tw-pan-x, …) on every
  // element of the page, and inserting a screen of library rows took about
  // twice as long with all of them set as with none (1.6 times with only the
  // ones still on). Blur behind overlays and tabular figures are written as
  // plain properties ([backdrop-filter:…], [font-variant-numeric:…]); turn a
  // plugin back on here when its utilities are wanted.
  corePlugins: {
    borderSpacing: false,
    touchAction: false,
    scrollSnapType: false,
    contain: false,
    fontVariantNumeric: false,
    filter: false,
    blur: false,
    brightness: false,
    contrast: false,
    dropShadow: false,
    grayscale: false,
    hueRotate: false,
    invert: false,
    saturate: false,
    sepia: false,
    backdropFilter: false,
    backdropBlur: false,
    backdropBrightness: false,
    backdropContrast: false,
    backdropGrayscale: false,
    backdropHueRotate: false,
    backdropInvert: false,
    backdropOpacity: false,
    backdropSaturate: false,
    backdropSepia: false,
  },
  plugins: [],
};
