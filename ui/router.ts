// Navigation inside the page: the path lives in the address (so a reload keeps the screen; the
// shell serves the page for every extension-less path) and in the `currentPath` store.
import { writable } from 'svelte/store';

export const routePaths = ['/', '/auth', '/calibration', '/settings'] as const;
export type RoutePath = (typeof routePaths)[number];

function locationPath(): string {
  return typeof location === 'undefined' ? '/' : location.pathname;
}

export const currentPath = writable<string>(locationPath());

let previous: RoutePath | null = null;

/** Shows the screen of `path` without reloading the page. */
export function navigate(path: RoutePath): void {
  const from = locationPath();
  if (from !== path) {
    history.pushState(null, '', path);
    if ((routePaths as readonly string[]).includes(from)) previous = from as RoutePath;
  }
  currentPath.set(path);
}

/** The screen shown before this one, for the screens reached from several others; null after a reload. */
export function previousPath(): RoutePath | null {
  return previous;
}

if (typeof window !== 'undefined') {
  window.addEventListener('popstate', () => currentPath.set(locationPath()));
}
