// Reference maths and pointer helpers for the response-graph tests. The responses are computed here from
// the Audio EQ Cookbook and from the Butterworth pole layout, independently of the page's own code.
import assert from 'node:assert/strict';

export const VIEW_W = 1000;
export const VIEW_H = 260;
const RATE = 44100;
const F_MIN = 20;
const F_MAX = 20000;

export const freqToX = (f) => Math.log2(f / F_MIN) / Math.log2(F_MAX / F_MIN) * VIEW_W;
export const gainToY = (db) => VIEW_H / 2 - db / 24 * (VIEW_H / 2);

// |H(e^jw)| of a cookbook biquad, evaluated as a complex ratio.
export function biquadDb(type, f0, q, gainDb, f) {
  const A = 10 ** (gainDb / 40);
  const w0 = 2 * Math.PI * f0 / RATE;
  const cw = Math.cos(w0);
  const alpha = Math.sin(w0) / (2 * q);
  const sq = 2 * Math.sqrt(A) * alpha;
  const coefficients = {
    lowshelf: [A * ((A + 1) - (A - 1) * cw + sq), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - sq),
      (A + 1) + (A - 1) * cw + sq, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - sq],
    highshelf: [A * ((A + 1) + (A - 1) * cw + sq), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - sq),
      (A + 1) - (A - 1) * cw + sq, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - sq],
    peaking: [1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A],
    highpass: [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha],
    bandpass: [alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha],
    lowpass: [(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha],
  }[type];
  const [b0, b1, b2, a0, a1, a2] = coefficients;
  const w = 2 * Math.PI * f / RATE;
  // z^-1 = e^-jw; numerator and denominator as complex numbers.
  const poly = (c0, c1, c2) => [c0 + c1 * Math.cos(w) + c2 * Math.cos(2 * w), -c1 * Math.sin(w) - c2 * Math.sin(2 * w)];
  const [nr, ni] = poly(b0, b1, b2);
  const [dr, di] = poly(a0, a1, a2);
  return 10 * Math.log10((nr * nr + ni * ni) / (dr * dr + di * di));
}

// Section Qs of a Butterworth response of 2n poles, lowest first: 1 / (2 sin((2k - 1) pi / 4n)).
export function butterworthQs(n) {
  const qs = [];
  for (let k = 1; k <= n; k++) qs.push(1 / (2 * Math.sin((2 * k - 1) * Math.PI / (4 * n))));
  return qs.sort((a, b) => a - b);
}

// A cut as the native equaliser lays it out: slope / 12 sections, the user's Q scaling the corner one.
export function cascadeDb(type, fc, q, slope, f) {
  const qs = butterworthQs(slope / 12);
  qs[qs.length - 1] *= q / 0.70711;
  return qs.reduce((db, sectionQ) => db + biquadDb(type, fc, sectionQ, 0, f), 0);
}

// The bilinear Butterworth response of the given order with the corner pre-warped to fc.
export function butterworthDb(type, fc, order, f) {
  const ratio = Math.tan(Math.PI * f / RATE) / Math.tan(Math.PI * fc / RATE);
  const r = type === 'highpass' ? 1 / ratio : ratio;
  return -10 * Math.log10(1 + r ** (2 * order));
}

export async function curvePoints(page, selector) {
  const d = await page.evaluate((sel) => document.querySelector(sel).getAttribute('d'), selector);
  assert.match(d, /^M[-\d.]+ [-\d.]+ (L[-\d.]+ [-\d.]+ )*$/, 'a move-to and line-tos, one decimal each');
  return [...d.matchAll(/[ML]([-\d.]+) ([-\d.]+) /g)].map((m) => [Number(m[1]), Number(m[2])]);
}

// Every drawn point against the expected response at its frequency (20 Hz x 1000^(i / (n - 1))), drawn
// clamped to the +/-24 dB axis. One decimal in a 260-unit height resolves about 0.01 dB.
export async function expectCurve(page, selector, count, dbAt, what) {
  const points = await curvePoints(page, selector);
  assert.equal(points.length, count, `${what}: points`);
  points.forEach(([x, y], i) => {
    const f = F_MIN * Math.pow(F_MAX / F_MIN, i / (count - 1));
    const db = Math.min(24, Math.max(-24, dbAt(f)));
    assert.ok(Math.abs(x - freqToX(f)) <= 0.051, `${what}: x of point ${i} (${f.toFixed(1)} Hz) is ${x}`);
    assert.ok(Math.abs(y - gainToY(db)) <= 0.051,
      `${what}: at ${f.toFixed(1)} Hz the curve is at y ${y}, expected ${gainToY(db).toFixed(3)} (${db.toFixed(3)} dB)`);
  });
}

// openPage options for a hosted page whose native side answers getAllParams with these values.
export function withSnapshot(values) {
  return {
    init: (snapshot) => { window.__vantBridge.getAllParamsFn = () => Promise.resolve(snapshot); },
    initArg: values,
  };
}

export async function svgSize(page, container) {
  const r = await page.locator(`${container} svg.eq-svg`).boundingBox();
  return { w: r.width, h: r.height, left: r.x, top: r.y };
}

// A node's point on screen, from its translate in the view box and the stretched SVG's box.
export async function nodePoint(page, selector) {
  const info = await page.evaluate((sel) => {
    const g = document.querySelector(sel);
    const r = g.ownerSVGElement.getBoundingClientRect();
    return { transform: g.getAttribute('transform'), label: g.querySelector('.eq-node-label').textContent,
      cls: g.getAttribute('class'), left: r.left, top: r.top, w: r.width, h: r.height };
  }, selector);
  const m = /^translate\(([-\d.]+), ([-\d.]+)\)$/.exec(info.transform);
  assert.ok(m, `node transform ${info.transform}`);
  const vx = Number(m[1]);
  const vy = Number(m[2]);
  // A node at the very edge is pressed just inside the drawing, on the visible half of its hit circle.
  const inside = (v, lo, size) => Math.min(lo + size - 1, Math.max(lo + 1, v));
  return { ...info, vx, vy, x: inside(info.left + vx / VIEW_W * info.w, info.left, info.w),
    y: inside(info.top + vy / VIEW_H * info.h, info.top, info.h) };
}

// Press on the node, move to each offset (pixels from the press point) in turn, release.
export async function dragNode(page, selector, offsets) {
  const { x, y } = await nodePoint(page, selector);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (const [dx, dy] of offsets) await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
}

export async function wheelNode(page, selector, deltaY, shift) {
  const { x, y } = await nodePoint(page, selector);
  await page.mouse.move(x, y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.wheel(0, deltaY);
  if (shift) await page.keyboard.up('Shift');
  // Wheel events arrive asynchronously; a frame later they have been handled.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
}
