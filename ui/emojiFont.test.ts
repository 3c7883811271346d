import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { cutEmojiFont, emojiCodePoints, pageSources } from './emojiFont';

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

  // Cut at two different times (fontTools reads the time of the cut from SOURCE_DATE_EPOCH) and with
  // different hash seeds, the font is the same bytes: the page's asset names do not change between builds.
  // The source is a small cut of the pinned font (⚠ and 🔔): the whole font takes seconds to read. Two runs
  // of Python and fontTools still take seconds on a loaded machine.
  it('is the same bytes for the same emoji, whenever it is cut', () => {
    const dir = mkdtempSync(join(tmpdir(), 'emoji-font-'));
    const saved = { epoch: process.env.SOURCE_DATE_EPOCH, seed: process.env.PYTHONHASHSEED };
    try {
      const cut = (name: string, epoch: string, seed: string) => {
        process.env.SOURCE_DATE_EPOCH = epoch;
        process.env.PYTHONHASHSEED = seed;
        cutEmojiFont(import.meta.dirname, join(import.meta.dirname, 'fixtures/emoji-sample.woff2'), join(dir, name), [0x26a0]);
        return readFileSync(join(dir, name));
      };
      expect(cut('b.woff2', '2000000000', '2').equals(cut('a.woff2', '1000000000', '1'))).toBe(true);
    } finally {
      for (const [key, value] of [['SOURCE_DATE_EPOCH', saved.epoch], ['PYTHONHASHSEED', saved.seed]] as const) {
        if (value === undefined) delete process.env[key];
        else process.env[key] = value;
      }
      rmSync(dir, { recursive: true, force: true });
    }
  }, 30_000);
});
