// Navigation inside the page: the path lives in the address (so a reload keeps the screen; the
// shell serves the page for every extension-less path) and in the `currentPath` store.
import { writable } from 'svelte/store';

export const routePaths = ['/', '/auth', '/calibration', '/settings'] as const;
export type RoutePath = (typeof routePaths)[number];

function locationPath(): string {
  return typeof location === 'undefined' ? '/' : location.pathname;
}

export const currentPath = writable<string>(locationPath());

/** Shows the screen of `path` without reloading the page. */
export function navigate(path: RoutePath): void {
  if (locationPath() !== path) history.pushState(null, '', path);
  currentPath.set(path);
}

if (typeof window !== 'undefined') {
  window.addEventListener('popstate', () => currentPath.set(locationPath()));
}
