// The page's folder rules, checked by `make test` (dependency-cruiser; run it here with
// `npx depcruise --config .dependency-cruiser.cjs .`). A broken rule is reported with the import
// that breaks it. Type-only imports count for the folder rules: a type is a dependency too.

/** The test files: they may build their fixtures from any folder. */
const TESTS = '\\.test\\.ts$';

module.exports = {
  forbidden: [
    {
      name: 'no-circle',
      comment:
        'Modules import one another in a circle. Type-only imports are left out of this rule: they are gone once ' +
        'compiled and cannot make a module run before the module it needs.',
      severity: 'error',
      from: {},
      to: { circular: true, viaOnly: { dependencyTypesNot: ['type-only'] } },
    },
    {
      name: 'cloud-not-main',
      comment: 'ui/cloud imports nothing from ui/main: what the cloud needs of the game, the game hands in.',
      severity: 'error',
      from: { path: '^cloud/', pathNot: TESTS },
      to: { path: '^main/' },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(node_modules|dist)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.mjs', '.js', '.svelte'] },
  },
};
