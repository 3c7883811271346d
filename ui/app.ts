import '@fontsource/outfit/300.css';
import '@fontsource/outfit/400.css';
import '@fontsource/outfit/500.css';
import '@fontsource/outfit/600.css';
import '@fontsource/outfit/700.css';
import '@fontsource/outfit/800.css';
import '@fontsource/outfit/900.css';
import '@fontsource/jetbrains-mono/400.css';
import '@fontsource/jetbrains-mono/700.css';
// The emoji font cut from the page's own emoji at build time (emojiFont.ts).
import './.generated/emoji-font.css';
import './theme.css';
// The bridge installs the shell's event entry point and the test handle as soon as the page runs.
import './bridge';
import { mount } from 'svelte';
import App from './App.svelte';
import { setDebugLogging } from './log';

// The per-spin detail of the log is for developers: page storage key "rv_debug_log" set to "1" shows it.
setDebugLogging(window.localStorage.getItem('rv_debug_log') === '1');

// The first screen is drawn in the theme's fonts, never in a fallback: mounting waits for them (briefly:
// a font that fails to load must not keep the app from starting).
const THEME_FACES = ['400 1em Outfit', '700 1em Outfit', '800 1em Outfit', '400 1em "JetBrains Mono"'];
await Promise.race([
  Promise.all([...THEME_FACES.map((face) => document.fonts.load(face)), document.fonts.load('1em "Ravoline Emoji"', '⚠️')]),
  new Promise((done) => setTimeout(done, 1500)),
]);

mount(App, { target: document.getElementById('app')! });
