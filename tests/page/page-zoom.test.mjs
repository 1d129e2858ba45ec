// The page zoom: the level picked in the select is remembered under vantZoomChoice, a page that does not
// fit its window steps down (never up, and never remembered), and storage that fails never breaks the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, nextFrames } from './harness.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const KEY = 'vantZoomChoice';
const LARGE = { width: 2000, height: 1700 };   // the whole page fits even at 120%

// A page in a window of the given size; stored (when not undefined) is what local storage holds at load.
async function openAt(size, stored, extra = {}) {
  return openPage(env, {
    observe: false,
    prepare: (page) => page.setViewportSize(size),
    init: ({ key, value, keep }) => {
      if (keep) return;
      if (value === null) localStorage.removeItem(key);
      else localStorage.setItem(key, value);
    },
    initArg: { key: KEY, value: stored === undefined ? null : stored, keep: stored === undefined },
    ...extra,
  });
}

const zoomOf = (page) => page.evaluate(() => {
  const root = document.documentElement;
  return {
    select: document.getElementById('zoomSelect').value,
    zoom: root.style.zoom,
    factor: root.style.getPropertyValue('--ui-zoom'),
  };
});
const level = (n) => ({ select: String(n), zoom: n + '%', factor: String(n / 100) });
const storedChoice = (page) => page.evaluate((key) => localStorage.getItem(key), KEY);

test('the page opens at the stored level when it is one of the offered ones, else at 100%', async () => {
  for (const [stored, expected] of [['80', 80], ['120', 120], ['60', 60], ['100', 100], ['90', 100], ['0', 100],
    ['abc', 100], ['-80', 100], [null, 100]]) {
    const { page, errors } = await openAt(LARGE, stored);
    assert.deepEqual(await zoomOf(page), level(expected), `stored ${stored}`);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('a level picked in the select is applied, stored and restored at the next load', async () => {
  let { page } = await openAt(LARGE, null);
  await page.locator('#zoomSelect').selectOption('80');
  assert.deepEqual(await zoomOf(page), level(80));
  assert.equal(await storedChoice(page), '80');
  await page.locator('#zoomSelect').selectOption('120');
  assert.equal(await storedChoice(page), '120');
  await page.close();
  ({ page } = await openAt(LARGE));
  assert.deepEqual(await zoomOf(page), level(120));
  await page.close();
});

test('a window too small for the page opens one or two levels down, without storing the fitted level', async () => {
  // The page is 1568 x 1360 at 100%: 80% fits 1400 x 1200, only 60% fits 1300 x 1000.
  for (const [size, expected] of [[{ width: 1400, height: 1200 }, 80], [{ width: 1300, height: 1000 }, 60],
    [{ width: 1700, height: 1000 }, 60], [{ width: 800, height: 600 }, 60]]) {
    const { page, errors } = await openAt(size, '100');
    assert.deepEqual(await zoomOf(page), level(expected), `${size.width} x ${size.height}`);
    assert.equal(await storedChoice(page), '100');
    assert.deepEqual(errors, []);
    await page.close();
  }
  // Reopened in a large window, the stored choice comes back.
  const { page } = await openAt(LARGE);
  assert.deepEqual(await zoomOf(page), level(100));
  await page.close();
});

test('a window that shrinks steps the zoom down; growing again never steps it up', async () => {
  const { page } = await openAt({ width: 1600, height: 1400 }, '100');
  assert.deepEqual(await zoomOf(page), level(100));
  await page.setViewportSize({ width: 1400, height: 1200 });
  await page.waitForFunction(() => document.getElementById('zoomSelect').value === '80');
  assert.deepEqual(await zoomOf(page), level(80));
  await page.setViewportSize(LARGE);
  // The page has seen the new size (its fit runs on the resize event) and drawn a frame after it.
  await page.waitForFunction(({ width, height }) => window.innerWidth === width && window.innerHeight === height, LARGE);
  await nextFrames(page);
  assert.deepEqual(await zoomOf(page), level(80));
  assert.equal(await storedChoice(page), '100');
  await page.close();
});

test('storage that is disabled or full never breaks the page: the zoom falls back to 100% and still works', async () => {
  const disabled = () => {
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() { throw new DOMException('storage is disabled', 'SecurityError'); },
    });
  };
  const failing = () => {
    Storage.prototype.getItem = () => { throw new DOMException('unreadable', 'SecurityError'); };
    Storage.prototype.setItem = () => { throw new DOMException('storage is full', 'QuotaExceededError'); };
  };
  for (const [what, breakStorage] of [['disabled', disabled], ['failing', failing]]) {
    const { page, errors } = await openPage(env, {
      observe: false, prepare: (p) => p.setViewportSize(LARGE), init: breakStorage,
    });
    assert.deepEqual(await zoomOf(page), level(100), what);
    await page.locator('#zoomSelect').selectOption('80');
    assert.deepEqual(await zoomOf(page), level(80), what);
    // The rest of the page was built: the graphs are there.
    assert.equal(await page.locator('#eqGraph svg.eq-svg').count(), 1, what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('at every level the menu\'s backdrop covers the window and its dialog keeps its size', async () => {
  const sizes = [];
  for (const stored of ['100', '60', '120']) {
    const { page } = await openAt(LARGE, stored);
    await page.locator('#btnMenu').click();
    const box = await page.evaluate(() => {
      const o = document.querySelector('.overlay').getBoundingClientRect();
      const d = document.querySelector('.dialog').getBoundingClientRect();
      return { overlay: [o.left, o.top, o.width, o.height], dialog: [Math.round(d.width), Math.round(d.height)] };
    });
    assert.deepEqual(box.overlay, [0, 0, LARGE.width, LARGE.height], `at ${stored}%`);
    sizes.push(box.dialog);
    await page.close();
  }
  assert.deepEqual(sizes[1], sizes[0]);
  assert.deepEqual(sizes[2], sizes[0]);
});
