import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { emojiFont } from './emojiFont.ts';
import { webFonts } from './webFonts.ts';

// Build-time settings of the hosted cloud: read from the environment, never committed.
const firebaseKeys = ['API_KEY', 'AUTH_DOMAIN', 'PROJECT_ID', 'STORAGE_BUCKET', 'MESSAGING_SENDER_ID', 'APP_ID'];
const buildSettings = {
  firebase: Object.fromEntries(firebaseKeys.map((k) => [k, process.env[`RAVOLINE_FIREBASE_${k}`] ?? ''])),
  siteUrl: process.env.RAVOLINE_SITE_URL ?? '',
};

export default defineConfig({
  plugins: [svelte(), emojiFont(), webFonts()],
  define: { __RAVOLINE_SETTINGS__: JSON.stringify(buildSettings) },
  // The page is served from inside the executable, never downloaded: one large script (the
  // Firebase SDK is most of it) costs nothing, so the size warning is set above it.
  build: { outDir: 'dist', emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 1024 },
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  test: {
    // The Cloud Functions' pure logic is tested here too, so CI needs no install of their SDKs.
    include: ['**/*.test.ts', '../firebase/functions/src/**/*.test.ts'],
    exclude: ['node_modules/**', 'e2e/**', 'dist/**'],
    environment: 'node',
    // Component tests mount the whole main screen; the first mount of a file compiles its components, which
    // takes more than vitest's 5 s default on a machine busy with a native build beside the tests.
    testTimeout: 30_000,
  },
});
