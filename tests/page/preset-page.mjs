// Shared fixture of the preset, history and A/B tests: the page against the recording stand-in, with a
// pushAllParams that keeps a copy of every whole setting the page loads (so a test sees the store), and
// the preset storage of a fresh page set to what the test asks (kept across reloads of that page).
import { openPage } from './harness.mjs';
import { loadPageTables } from '../support/factory-presets.mjs';

export const STORAGE_KEY = 'vantaro_presets';
export const tables = loadPageTables();
export const DEFAULTS = tables.PARAM_DEFAULTS;
export const FACTORY = tables.PRESETS;

function recordLoads(stored) {
  window.__loads = [];
  window.__vantBridge.pushAllParams = (obj) => window.__loads.push(JSON.parse(JSON.stringify(obj)));
  if (!sessionStorage.getItem('__presetFixture')) {
    sessionStorage.setItem('__presetFixture', '1');
    localStorage.clear();
    if (stored !== null) localStorage.setItem('vantaro_presets', stored);
  }
}

// `stored`: the text under the storage key at the first load, or null for none. With stillClock the
// page's time stands still from before the load until the test moves it (settleHistory).
export async function openPresetPage(env, { stored = null, stillClock = false } = {}) {
  const opened = await openPage(env, { init: recordLoads, initArg: stored, prepare: stillClock ? stopClock : null });
  return opened;
}

export async function stopClock(page) {
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
}

export async function reload(page) {
  await page.reload();
  await page.waitForSelector('.knob-readout');
}

// The whole setting as the page last loaded it.
export async function lastLoad(page) {
  return page.evaluate(() => window.__loads[window.__loads.length - 1]);
}

export async function loadCount(page) {
  return page.evaluate(() => window.__loads.length);
}

export const presetName = (page) => page.locator('#presetName').textContent();

export async function listRows(page) {
  return page.evaluate(() => [...document.querySelectorAll('#presetListOverlay .preset-list-items > *')].map((el) => (
    el.classList.contains('preset-divider') ? ['divider', el.textContent]
      : el.classList.contains('preset-item') ? [el.classList.contains('current') ? 'current' : 'row', el.textContent]
        : [el.className, el.textContent])));
}

export async function storedList(page) {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key)), STORAGE_KEY);
}

// One history entry's worth of the page's time, on a page whose clock stands still: past the 150 ms
// debounce, so the pending entry is taken, and the edits before this call count as one burst.
export const settleHistory = (page) => page.clock.runFor(220);

export async function dimmed(page) {
  return page.evaluate(() => ({
    undo: document.getElementById('btnUndo').classList.contains('dimmed'),
    redo: document.getElementById('btnRedo').classList.contains('dimmed'),
  }));
}
