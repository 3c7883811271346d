// The text fonts of the page are the @fontsource faces in WOFF2 only. Each face's style sheet also names a
// WOFF copy as a fallback that the web view never reads (it reads WOFF2); left in, those copies were built
// into the page all the same (300 KB). The fallback is taken out of the style sheets before they are built.

import type { Plugin } from 'vite';

/** A @fontsource style sheet with each face's WOFF fallback left out of its `src`. */
export function woff2Only(css: string): string {
  return css.replace(/,\s*url\([^)]*\.woff\)\s*format\(['"]woff['"]\)/g, '');
}

export function webFonts(): Plugin {
  return {
    name: 'ravoline-web-fonts',
    // Before the style sheets' addresses are resolved into built files.
    enforce: 'pre',
    transform(code, id) {
      if (!/\/node_modules\/@fontsource\/[^?]*\.css(\?|$)/.test(id)) return null;
      return { code: woff2Only(code), map: null };
    },
  };
}
