// The page's folder rules, checked by `make test` (dependency-cruiser; run it here with
// `npx depcruise --config .dependency-cruiser.cjs .`). A broken rule is reported with the import that
// breaks it. Type-only imports count for every rule: a type is a dependency too.

/** The test files: they may build their fixtures from any folder. */
const TESTS = '\\.test\\.ts$';
/** A feature folder of the main screen: every folder of ui/main but the game core, its parts and the test helpers. */
const FEATURE = '^main/(?!game/|components/|testing/)([^/]+)/';

module.exports = {
  forbidden: [
    {
      name: 'no-circle',
      comment:
        'Modules import one another in a circle. Type-only imports are left out of this rule: they are gone once ' +
        'compiled and cannot make a module run before the module it needs.',
      severity: 'error',
      from: {},
      to: { circular: true },
    },
    {
      name: 'cloud-not-main',
      comment: 'ui/cloud imports nothing from ui/main: what the cloud needs of the game, the game hands in.',
      severity: 'error',
      from: { path: '^cloud/', pathNot: TESTS },
      to: { path: '^main/' },
    },
    {
      name: 'game-not-features',
      comment: 'ui/main/game is the game core: it imports nothing else of ui/main (no feature, no screen part, no wiring).',
      severity: 'error',
      from: { path: '^main/game/', pathNot: TESTS },
      to: { path: '^main/(?!game/)' },
    },
    {
      name: 'feature-not-main',
      comment:
        'Of ui/main, a feature folder imports its own folder, the game core and the predictors only: never another ' +
        "feature, the main screen's parts (ui/main/components) or the wiring root.",
      severity: 'error',
      from: { path: FEATURE, pathNot: TESTS },
      to: { path: '^main/', pathNot: ['^main/$1/', '^main/game/', '^main/predictors/'] },
    },
    {
      name: 'feature-shared-only',
      comment:
        'Outside ui/main, a feature folder imports the shared modules at the root of ui/ (the typed native client, ' +
        'log, stores, wheel, dialogs…), the shared components and charts, and of the cloud its interface alone ' +
        '(the wiring hands in the service itself); no other screen.',
      severity: 'error',
      from: { path: FEATURE, pathNot: TESTS },
      to: { dependencyTypes: ['local'], path: '^(?!main/|components/|charts/)[^/]+/', pathNot: '^cloud/service\\.ts$' },
    },
    {
      name: 'feature-native-through-client',
      comment: 'A feature calls the native side through the typed client (ui/native.ts), never the bridge itself.',
      severity: 'error',
      from: { path: FEATURE, pathNot: TESTS },
      to: { path: '^bridge\\.ts$' },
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
