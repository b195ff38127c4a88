import tseslint from 'typescript-eslint';
import compat from 'eslint-plugin-compat';

// eslint-plugin-compat reads the browserslist in package.json (chrome 102), so
// any web API newer than the embedded engine is reported.
export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  ...tseslint.configs.recommended,
  compat.configs['flat/recommended'],
);
