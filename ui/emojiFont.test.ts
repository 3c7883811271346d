import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { emojiCodePoints, pageSources } from './emojiFont';

describe('the emoji font of the page', () => {
  it('takes the emoji drawn as emoji, and the others only where a text asks for it', () => {
    expect(emojiCodePoints(['"🔔 Alertes"', '"⚠️" and a plain ↗ or ⚠', 'Écart → 5', '🔔'])).toEqual([0x26a0, 0x1f514]);
    expect(emojiCodePoints(['no emoji here: ✓ ← ↺'])).toEqual([]);
  });

  it('covers the emoji of the screens, and no test or tool', () => {
    const sources = pageSources(import.meta.dirname);
    expect(sources.some((file) => file.endsWith('main/limits/LossPanel.svelte'))).toBe(true);
    expect(sources.some((file) => file.endsWith('.test.ts') || file.includes('/e2e/'))).toBe(false);
    const points = emojiCodePoints(sources.map((file) => readFileSync(file, 'utf8')));
    for (const emoji of ['⚙', '🔔', '👁', '💾', '📜']) expect(points).toContain(emoji.codePointAt(0));
  });
});
