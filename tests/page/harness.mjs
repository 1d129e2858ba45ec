// Shared fixture of the page tests: a static server for WebUI on 127.0.0.1, Debian's chromium through
// playwright-core, and a stand-in for the native side that records what the page pushes to it.
import { createServer } from 'node:http';
import { readFile, stat, mkdtemp, rm, mkdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const webRoot = path.resolve(here, '..', '..', 'WebUI');

export const artefactDir = process.env.VANTARO_PAGE_ARTEFACTS || path.join(tmpdir(), 'vantaro-page-artefacts');

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.ttf': 'font/ttf',
  '.mp4': 'video/mp4',
};

// Serves the page folder and nothing outside it; remembers which requested files were missing.
export async function startServer() {
  const missing = [];
  const server = createServer(async (req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const rel = urlPath === '/' ? 'index.html' : urlPath.replace(/^\/+/, '');
    const file = path.resolve(webRoot, rel);
    if (!file.startsWith(webRoot + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': MIME[path.extname(file)] || 'application/octet-stream' });
      res.end(body);
    } catch {
      missing.push(urlPath);
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/index.html`,
    missing,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium not found on PATH (Debian package "chromium")');
}

const CHROMIUM_ARGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// One browser (with an empty profile) and one page server per test file; extraArgs for what one file needs.
export async function startBrowser({ extraArgs = [] } = {}) {
  const profile = await mkdtemp(path.join(tmpdir(), 'vantaro-page-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
    // Room for the whole page at 100%, so the page's fit-to-window zoom leaves it there.
    viewport: { width: 1600, height: 1400 },
  });
  const server = await startServer();
  return {
    context,
    server,
    async close() {
      await context.close();
      await server.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// A stand-in native side: the page believes it is hosted and every pushParam lands in window.__pushes.
// The real bridge module is replaced by an empty one so that only the page script under test runs.
const NATIVE_STAND_IN = () => {
  window.__JUCE__ = {};
  window.__pushes = [];
  window.__vantBridge = {
    pushParam(id, value) { window.__pushes.push([id, value]); },
  };
};

// Opens a fresh page. With observe, the page runs against the recording stand-in above. init (with
// initArg) runs in the page after the stand-in and before any page script; prepare(page) runs in the
// test before the page loads (window size, clock).
export async function openPage(env, { observe = true, init = null, initArg = undefined, prepare = null } = {}) {
  const page = await env.context.newPage();
  if (prepare) await prepare(page);
  // Script errors, and apart from them the resources that failed to load (art may not be there yet).
  const errors = [];
  const loadFailures = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('console', (msg) => {
    if (msg.type() !== 'error') return;
    if (/^Failed to load resource: .*404/.test(msg.text())) loadFailures.push(msg.text());
    else errors.push(msg.text());
  });
  if (observe) {
    await page.addInitScript(NATIVE_STAND_IN);
    await page.route('**/juce-bridge.js', (route) =>
      route.fulfill({ status: 200, contentType: 'text/javascript', body: '' }));
  }
  if (init) await page.addInitScript(init, initArg);
  await page.goto(env.server.url, { waitUntil: 'load' });
  await page.waitForSelector('.knob-readout');
  // Measurements of text need the page's own fonts, which a busy machine may still be loading.
  await page.evaluate(() => document.fonts.ready.then(() => true));
  return { page, errors, loadFailures };
}

// How long a test waits for the page to reach a state it expects; only a hang runs into it.
export const PATIENCE_MS = 15000;

// Reads read() until holds(value) or PATIENCE_MS passes, and gives the last value read, for the test's
// assertion to judge: for what the page, or its audio thread, reaches some time after the test's action.
export async function readUntil(page, read, holds) {
  const end = Date.now() + PATIENCE_MS;
  for (;;) {
    const value = await read();
    if (holds(value) || Date.now() >= end) return value;
    await nextFrames(page, 1);
  }
}

// Frames of the page: after two, the input sent before has been handled and what it changed is drawn.
export function nextFrames(page, count = 2) {
  return page.evaluate((n) => new Promise((resolve) => {
    const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(n);
  }), count);
}

// Every value the page pushed for one parameter, in order.
// A number within `tolerance` of `expected`, with a message naming `what`.
export function near(actual, expected, tolerance, what) {
  assert.ok(typeof actual === 'number' && Math.abs(actual - expected) <= tolerance,
    `${what}: ${actual} is not within ${tolerance} of ${expected}`);
}

export async function pushesFor(page, id) {
  return page.evaluate((key) => window.__pushes.filter(([k]) => k === key).map(([, v]) => v), id);
}

export async function lastPush(page, id) {
  const all = await pushesFor(page, id);
  return all.length ? all[all.length - 1] : undefined;
}

export async function centreOf(locator) {
  await locator.scrollIntoViewIfNeeded();
  const box = await locator.boundingBox();
  if (!box) throw new Error('element has no box');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

// Vertical drag with the primary button: dy > 0 moves the pointer up.
export async function dragUp(page, locator, dy, steps = 8) {
  const { x, y } = await centreOf(locator);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y - dy, { steps });
  await page.mouse.up();
}

// Runs fn with the page zoomed to a level picked in its select, then picks 100% again: the choice is
// remembered for every page the browser opens after this one.
export async function atZoom(page, level, fn) {
  await page.selectOption('#zoomSelect', String(level));
  try {
    return await fn();
  } finally {
    await page.selectOption('#zoomSelect', '100');
  }
}

export async function ensureArtefactDir() {
  await mkdir(artefactDir, { recursive: true });
  return artefactDir;
}

export const knob = (page, id) => page.locator(`.knob[data-param="${id}"]`).first();
export const readout = (page, id) => page.locator(`.knob[data-param="${id}"] + .knob-readout-wrap .knob-readout`).first();
export const knobInput = (page, id) => page.locator(`.knob[data-param="${id}"] + .knob-readout-wrap .knob-input`).first();

// The travel mapping as the markup states it, to compute what a control should store.
export function mapTravel(attrs, norm) {
  const min = parseFloat(attrs.min);
  const max = parseFloat(attrs.max);
  const n = Math.min(1, Math.max(0, norm));
  let v = attrs.log === 'true'
    ? Math.exp(Math.log(min) + n * (Math.log(max) - Math.log(min)))
    : min + n * (max - min);
  const step = parseFloat(attrs.step);
  if (step > 0) v = Math.round(v / step) * step;
  return v;
}
