import '@fontsource/outfit/300.css';
import '@fontsource/outfit/400.css';
import '@fontsource/outfit/500.css';
import '@fontsource/outfit/600.css';
import '@fontsource/outfit/700.css';
import '@fontsource/outfit/800.css';
import '@fontsource/outfit/900.css';
import '@fontsource/jetbrains-mono/400.css';
import '@fontsource/jetbrains-mono/700.css';
import './theme.css';
// The bridge installs the shell's event entry point and the test handle as soon as the page runs.
import './bridge';
import { mount } from 'svelte';
import App from './App.svelte';
import { setDebugLogging } from './log';

// The per-spin detail of the log is for developers: page storage key "rv_debug_log" set to "1" shows it.
setDebugLogging(window.localStorage.getItem('rv_debug_log') === '1');

mount(App, { target: document.getElementById('app')! });
