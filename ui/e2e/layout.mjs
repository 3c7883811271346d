// What every screen must hold in the real window, at the default size and at the smallest: nothing visible
// lies outside the viewport or its scroll container, no two controls overlap, no element lies over a control,
// every text is set in one of the theme's fonts, and axe-core finds no serious or critical accessibility fault.
// A screenshot of each screen at each size goes to build/screens/. A screen is added with one `checkScreen` call.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { PATIENCE_MS } from './harness.mjs';

export const SIZES = [
  [380, 520],
  [320, 400],
];
export const screensDir = resolve(import.meta.dirname, '../../build/screens');
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Runs in the page: the faults of the layout and the fonts, as sentences naming the element. Controls of
// different layers (a floating widget over the page) are compared only when `acrossLayers`: the page's
// controls under it count only once the page is scrolled to its end.
function pageFaults(acrossLayers) {
  const THEME_FONTS = ['Outfit', 'JetBrains Mono', 'Ravoline Emoji'];
  const CONTROLS = 'button, input, select, textarea, a[href], [role="switch"], [role="tab"]';
  const faults = [];
  const describe = (el) => {
    const text = (el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent || '').trim().slice(0, 30);
    return `<${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? '.' + el.className.split(' ')[0] : ''}> "${text}"`;
  };
  const visible = (el) => {
    const style = getComputedStyle(el);
    const rect = el.getBoundingClientRect();
    return style.visibility !== 'hidden' && style.display !== 'none' && Number(style.opacity) > 0 && rect.width > 0 && rect.height > 0;
  };
  const scrolls = (style) => /(auto|scroll)/.test(style.overflowX + style.overflowY);
  const clips = (style) => style.overflowX !== 'visible' || style.overflowY !== 'visible';
  const slack = 1;

  // 1. Everything visible can be seen: inside its nearest clipping box (the whole scroll area of a scroll
  // container), else inside the window; and every scroll container inside the window.
  const all = [...document.body.querySelectorAll('*')].filter(visible);
  const inside = (rect, left, top, width, height) =>
    rect.left >= left - slack && rect.top >= top - slack && rect.right <= left + width + slack && rect.bottom <= top + height + slack;
  const inWindow = (rect) => inside(rect, 0, 0, innerWidth, innerHeight);
  const hasText = (el) => [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
  for (const el of all.filter((el) => el.matches(CONTROLS) || hasText(el))) {
    const rect = el.getBoundingClientRect();
    let clip = null;
    for (let a = el.parentElement; a && a !== document.body && !clip; a = a.parentElement) if (clips(getComputedStyle(a))) clip = a;
    if (!clip) {
      if (!inWindow(rect)) faults.push(`${describe(el)} lies outside the window`);
      continue;
    }
    const box = clip.getBoundingClientRect();
    const scrolling = scrolls(getComputedStyle(clip));
    const fits = scrolling
      ? inside(rect, box.left - clip.scrollLeft, box.top - clip.scrollTop, clip.scrollWidth, clip.scrollHeight)
      : inside(rect, box.left, box.top, box.width, box.height);
    if (!fits) faults.push(`${describe(el)} is cut off by ${describe(clip)}`);
  }
  // A scroll container inside another (a row of chips in a scrolling screen) needs only to lie within the outer one's
  // scroll area; the outermost ones lie inside the window.
  for (const el of all.filter((el) => scrolls(getComputedStyle(el)))) {
    const rect = el.getBoundingClientRect();
    let outer = null;
    for (let a = el.parentElement; a && a !== document.body && !outer; a = a.parentElement) if (scrolls(getComputedStyle(a))) outer = a;
    if (!outer) {
      if (!inWindow(rect)) faults.push(`${describe(el)} (scrolls) lies outside the window`);
      continue;
    }
    const box = outer.getBoundingClientRect();
    if (!inside(rect, box.left - outer.scrollLeft, box.top - outer.scrollTop, outer.scrollWidth, outer.scrollHeight)) {
      faults.push(`${describe(el)} (scrolls) is cut off by ${describe(outer)}`);
    }
  }

  // 2. No two controls overlap. A layer is the page or a box pinned over it (fixed, or sticky over its scroll
  // area); a fixed box that covers the whole window (a dialog's backdrop) hides the page under it.
  const layerOf = (el) => {
    for (let a = el; a && a !== document.body; a = a.parentElement) if (['fixed', 'sticky'].includes(getComputedStyle(a).position)) return a;
    return document.body;
  };
  const coversWindow = (layer) => {
    if (layer === document.body) return false;
    const r = layer.getBoundingClientRect();
    return r.left <= 0 && r.top <= 0 && r.right >= innerWidth && r.bottom >= innerHeight;
  };
  /** The part of an element its clipping ancestors let through (null when none): a control scrolled out of
   * its scroll area overlaps nothing. */
  const shownRect = (el) => {
    let { left, top, right, bottom } = el.getBoundingClientRect();
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      if (!clips(getComputedStyle(a))) continue;
      const box = a.getBoundingClientRect();
      left = Math.max(left, box.left);
      top = Math.max(top, box.top);
      right = Math.min(right, box.right);
      bottom = Math.min(bottom, box.bottom);
    }
    return right - left > slack && bottom - top > slack ? { left, top, right, bottom } : null;
  };
  const controls = all.filter((el) => el.matches(CONTROLS) && !el.closest('[aria-hidden="true"]'));
  const blockingLayers = new Set(controls.map(layerOf).filter(coversWindow));
  const top = [...blockingLayers].pop();
  const shown = top ? controls.filter((el) => top.contains(el)) : controls;
  for (let i = 0; i < shown.length; i++) {
    for (let j = i + 1; j < shown.length; j++) {
      const [a, b] = [shown[i], shown[j]];
      if (a.contains(b) || b.contains(a) || (!acrossLayers && layerOf(a) !== layerOf(b))) continue;
      const ra = shownRect(a);
      const rb = shownRect(b);
      if (!ra || !rb) continue;
      // A button drawn inside a field (the password's eye) is part of it.
      const within = (r, o) => r.left >= o.left && r.right <= o.right && r.top >= o.top && r.bottom <= o.bottom;
      if ((a.tagName === 'INPUT' && within(rb, ra)) || (b.tagName === 'INPUT' && within(ra, rb))) continue;
      const w = Math.min(ra.right, rb.right) - Math.max(ra.left, rb.left);
      const h = Math.min(ra.bottom, rb.bottom) - Math.max(ra.top, rb.top);
      if (w > slack && h > slack) faults.push(`${describe(a)} overlaps ${describe(b)}`);
    }
  }

  // 3. No control lies under another element (a box pinned over a scroll area, a banner, a widget): the topmost
  // element at its centre and near its corners is the control itself or a part of it. Every element takes part
  // in the hit test meanwhile, so a box that lets clicks through but is drawn over the control counts too.
  // (Inline, not a style sheet: a new sheet makes the web view build its font faces again, unloaded.)
  const passThrough = all.filter((el) => getComputedStyle(el).pointerEvents === 'none');
  for (const el of passThrough) el.style.setProperty('pointer-events', 'auto', 'important');
  try {
    for (const el of shown) {
      const r = shownRect(el);
      if (!r) continue;
      const left = Math.max(r.left, 0);
      const right = Math.min(r.right, innerWidth);
      const top = Math.max(r.top, 0);
      const bottom = Math.min(r.bottom, innerHeight);
      if (right - left <= 2 * slack || bottom - top <= 2 * slack) continue;
      const inset = Math.min(3, (right - left) / 4, (bottom - top) / 4);
      const points = [
        [(left + right) / 2, (top + bottom) / 2],
        [left + inset, top + inset],
        [right - inset, top + inset],
        [left + inset, bottom - inset],
        [right - inset, bottom - inset],
      ];
      for (const [x, y] of points) {
        const over = document.elementFromPoint(x, y);
        if (over && !el.contains(over) && !over.contains(el)) {
          faults.push(`${describe(el)} is covered by ${describe(over)}`);
          break;
        }
      }
    }
  } finally {
    for (const el of passThrough) el.style.removeProperty('pointer-events');
  }

  // 4. Every text in a theme font whose face is loaded.
  const loaded = new Set([...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, '')));
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || !el || !visible(el) || el.closest('svg')) continue;
    const first = getComputedStyle(el).fontFamily.split(',')[0].trim().replace(/["']/g, '');
    if (!THEME_FONTS.includes(first)) faults.push(`${describe(el)} is set in ${first}`);
    else if (!loaded.has(first)) faults.push(`${describe(el)}: ${first} is not loaded`);
  }
  return [...new Set(faults)];
}

/** Scrolls every scroll container of the page to its end (or back to its start). */
function scrollAll(toEnd) {
  for (const el of document.querySelectorAll('*')) {
    const style = getComputedStyle(el);
    if (/(auto|scroll)/.test(style.overflowY) && el.scrollHeight > el.clientHeight) el.scrollTop = toEnd ? el.scrollHeight : 0;
  }
}

async function axeViolations(driver) {
  // Sent once per page: the script is half a megabyte.
  if (!(await driver.executeScript('return Boolean(window.axe)'))) await driver.executeScript(axeSource);
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.axe.run(document, { resultTypes: ['violations'] }).then(
      (r) => done(r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => v.id + ': ' + v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(' | '))),
      (e) => done(['axe failed: ' + e]));`);
}

async function setSize(driver, width, height) {
  await driver.manage().window().setRect({ width, height });
  await driver.wait(async () => {
    const [w, h] = await driver.executeScript('return [innerWidth, innerHeight]');
    return w === width && h === height;
  }, PATIENCE_MS);
  // Two frames for the layout to settle.
  await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
}

/**
 * Checks the screen shown now at both sizes (the window is left at the default size) and saves its
 * screenshots; answers every fault found, each prefixed with the screen and the size.
 */
export async function checkScreen(driver, name) {
  mkdirSync(screensDir, { recursive: true });
  const faults = [];
  for (const [width, height] of SIZES) {
    await setSize(driver, width, height);
    writeFileSync(join(screensDir, `${name}-${width}x${height}.png`), await driver.takeScreenshot(), 'base64');
    const at = `${name} at ${width}×${height}`;
    for (const fault of await driver.executeScript(`return (${pageFaults})(false)`)) faults.push(`${at}: ${fault}`);
    // The last controls of a scrolled screen stay clear of what floats over it.
    await driver.executeScript(`(${scrollAll})(true)`);
    for (const fault of await driver.executeScript(`return (${pageFaults})(true)`)) {
      if (fault.includes('overlaps') || fault.includes('is covered by')) faults.push(`${at}, scrolled to the end: ${fault}`);
    }
    await driver.executeScript(`(${scrollAll})(false)`);
    for (const violation of await axeViolations(driver)) faults.push(`${at}: axe ${violation}`);
  }
  await setSize(driver, ...SIZES[0]);
  return [...new Set(faults)];
}

/**
 * Saves screenshots at both sizes (the window is left at the default size): for each [name, script] shot,
 * `script` (when given) runs in the page first, to scroll to what the shot shows; the file is
 * build/screens/<name>-<width>x<height>.png.
 */
export async function saveScreenshots(driver, shots) {
  mkdirSync(screensDir, { recursive: true });
  for (const [width, height] of SIZES) {
    await setSize(driver, width, height);
    for (const [name, script] of shots) {
      if (script) await driver.executeScript(script);
      await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
      writeFileSync(join(screensDir, `${name}-${width}x${height}.png`), await driver.takeScreenshot(), 'base64');
    }
  }
  await setSize(driver, ...SIZES[0]);
}

/** The page script that scrolls the main screen to its end (the methods panel). */
export const SCROLL_MAIN_TO_END = "const area = document.querySelector('[data-testid=\"main-scroll\"]'); area.scrollTop = area.scrollHeight";
