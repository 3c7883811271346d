import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { woff2Only } from './webFonts';

const fontImports = readFileSync(join(import.meta.dirname, 'app.ts'), 'utf8').match(/@fontsource\/[^']+\.css/g)!;

describe('the text fonts of the page', () => {
  it('leaves the WOFF fallback out of a face and keeps the rest of it', () => {
    const face =
      "@font-face {\n  font-family: 'Outfit';\n  src: url(./files/outfit-latin-400-normal.woff2) format('woff2'), " +
      "url(./files/outfit-latin-400-normal.woff) format('woff');\n  unicode-range: U+0000-00FF;\n}";
    expect(woff2Only(face)).toBe(
      "@font-face {\n  font-family: 'Outfit';\n  src: url(./files/outfit-latin-400-normal.woff2) format('woff2');\n  unicode-range: U+0000-00FF;\n}",
    );
  });

  it.each(fontImports)('%s names WOFF2 files only, every face still with one', (sheet) => {
    const css = readFileSync(join(import.meta.dirname, 'node_modules', sheet), 'utf8');
    const faces = css.match(/@font-face/g)!.length;
    const kept = woff2Only(css);
    expect(kept).not.toMatch(/\.woff\)/);
    expect(kept.match(/\.woff2\) format\('woff2'\)/g)).toHaveLength(faces);
  });
});
