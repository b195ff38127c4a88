import tseslint from 'typescript-eslint';
import compat from 'eslint-plugin-compat';
import boundaries from 'eslint-plugin-boundaries';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';

// The page's folders form one stack, top to bottom (DESIGN.md §2):
//   entry (main.tsx) → shell → playback → queues → library → settings →
//   {audio, kit, domain, host, bridge}
// A folder imports only folders below it. Inside the bottom layer, bridge and
// kit may reach the host (its calls and link guard) and kit the bridge (the
// host facade); nothing else there imports a sibling. What a higher folder
// needs is moved down, never imported up.
//
// No module imports itself round a circle either, not even for types alone
// (import-x/no-cycle): what two modules share goes into a third below both.
const LAYERS = ['shell', 'playback', 'queues', 'library', 'settings'];
const BOTTOM = ['audio', 'kit', 'domain', 'host', 'bridge'];
const below = (layer) => [...LAYERS.slice(LAYERS.indexOf(layer) + 1), ...BOTTOM];

const layerRules = [
  { from: 'entry', allow: [...LAYERS, ...BOTTOM] },
  ...LAYERS.map((layer) => ({ from: layer, allow: [layer, ...below(layer)] })),
  { from: 'audio', allow: ['audio'] },
  { from: 'kit', allow: ['kit', 'host', 'bridge'] },
  { from: 'domain', allow: ['domain'] },
  { from: 'host', allow: ['host'] },
  { from: 'bridge', allow: ['bridge', 'host'] },
  // The end-to-end tests drive the real program; they may read the host's types.
  { from: 'e2e', allow: ['e2e', 'host'] },
];

// eslint-plugin-compat reads the browserslist in package.json (chrome 102), so
// any web API newer than the embedded engine is reported.
export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  ...tseslint.configs.recommended,
  compat.configs['flat/recommended'],
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { boundaries, 'import-x': importX },
    settings: {
      'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js'] } },
      'import-x/extensions': ['.ts', '.tsx', '.js'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js'] })],
      'boundaries/include': ['src/**/*'],
      'boundaries/elements': [
        { type: 'entry', pattern: ['src/main.tsx', 'src/test-setup.ts'], mode: 'full' },
        ...[...LAYERS, ...BOTTOM, 'e2e'].map((type) => ({ type, pattern: `src/${type}`, mode: 'folder' })),
      ],
    },
    rules: {
      'import-x/no-cycle': ['error', { includeTypes: true }],
      'boundaries/element-types': [
        'error',
        {
          default: 'disallow',
          message:
            "${file.type} must not import ${dependency.type}: the page's folders import only downwards (DESIGN.md §2)",
          rules: layerRules,
        },
      ],
    },
  },
);
