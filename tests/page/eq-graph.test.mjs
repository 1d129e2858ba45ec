// The EQ graph: its drawn curve against the cookbook biquads and the Butterworth cascade of the cuts, its
// nodes, and the gestures that write the four bands' values and push them to the native side.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, pushesFor, lastPush } from './harness.mjs';
import {
  VIEW_W, VIEW_H, biquadDb, cascadeDb, butterworthDb, freqToX, gainToY, curvePoints, expectCurve,
  withSnapshot, nodePoint, svgSize, dragNode, wheelNode,
} from './graph-model.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const DEFAULTS = {
  eqLowType: 'shelf', eqLowFreq: 120, eqLowGain: 0, eqLowQ: 0.707, eqLowSlope: 24,
  eqLowMidFreq: 400, eqLowMidGain: 0, eqLowMidQ: 0.9, eqHiMidFreq: 2500, eqHiMidGain: 0, eqHiMidQ: 0.9,
  eqHighType: 'shelf', eqHighFreq: 8000, eqHighGain: 0, eqHighQ: 0.707, eqHighSlope: 24,
};

// The summed response, written straight from the cookbook and the native section layout.
function eqDb(p, f) {
  let db = 0;
  db += p.eqLowType === 'highpass'
    ? cascadeDb('highpass', p.eqLowFreq, p.eqLowQ, p.eqLowSlope, f)
    : biquadDb('lowshelf', p.eqLowFreq, p.eqLowQ, p.eqLowGain, f);
  db += biquadDb('peaking', p.eqLowMidFreq, p.eqLowMidQ, p.eqLowMidGain, f);
  db += biquadDb('peaking', p.eqHiMidFreq, p.eqHiMidQ, p.eqHiMidGain, f);
  db += p.eqHighType === 'lowpass'
    ? cascadeDb('lowpass', p.eqHighFreq, p.eqHighQ, p.eqHighSlope, f)
    : biquadDb('highshelf', p.eqHighFreq, p.eqHighQ, p.eqHighGain, f);
  return db;
}

const CURVE = '#eqGraph .eq-curve';
const node = (band) => `#eqGraph .eq-node.band-${band}`;

const CURVE_CASES = [
  ['shelves and peaks with gains', { eqLowGain: 6, eqLowFreq: 150, eqLowQ: 0.5, eqLowMidGain: -9, eqLowMidQ: 3,
    eqHiMidFreq: 3200, eqHiMidGain: 12, eqHiMidQ: 0.4, eqHighGain: -7.5, eqHighQ: 1.8, eqHighFreq: 6000 }],
  ['extreme gains run off the axis and are drawn at its edges', { eqLowGain: 24, eqLowMidGain: 24, eqHiMidGain: -24,
    eqHighGain: -24, eqHiMidQ: 0.2 }],
  ...[12, 24, 36, 48].map((slope) => [`${slope} dB cuts with their own corner Q`, {
    eqLowType: 'highpass', eqLowSlope: slope, eqLowFreq: 300, eqLowQ: 2.5,
    eqHighType: 'lowpass', eqHighSlope: slope, eqHighFreq: 5000, eqHighQ: 0.45, eqLowMidGain: 5 }]),
];

test('the curve is the sum of the four bands\' cookbook responses at 44100 Hz over 151 points', async () => {
  for (const [what, values] of CURVE_CASES) {
    const p = { ...DEFAULTS, ...values };
    const { page, errors } = await openPage(env, withSnapshot(p));
    await expectCurve(page, CURVE, 151, (f) => eqDb(p, f), what);
    // The fill closes the same points along the 0 dB line.
    const [curve, fill] = await page.evaluate((sel) => [document.querySelector(sel).getAttribute('d'),
      document.querySelector('#eqGraph .eq-fill').getAttribute('d')], CURVE);
    assert.equal(fill, curve + 'L1000 130 L0 130 Z', what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('a cut of slope/12 stages draws the Butterworth response of that order', async () => {
  for (const slope of [12, 24, 36, 48]) {
    const p = { ...DEFAULTS, eqLowType: 'highpass', eqLowSlope: slope, eqLowFreq: 400, eqLowQ: 0.70711,
      eqHighType: 'lowpass', eqHighSlope: slope, eqHighFreq: 5000, eqHighQ: 0.70711 };
    const { page } = await openPage(env, withSnapshot(p));
    const order = slope / 6;
    await expectCurve(page, CURVE, 151,
      (f) => butterworthDb('highpass', 400, order, f) + butterworthDb('lowpass', 5000, order, f), `${slope} dB/oct`);
    await page.close();
  }
});

test('a steep cut pins the curve to the bottom edge instead of running off the graph', async () => {
  const { page } = await openPage(env, withSnapshot({ ...DEFAULTS, eqLowType: 'highpass', eqLowSlope: 48, eqLowFreq: 1000 }));
  const points = await curvePoints(page, CURVE);
  assert.deepEqual(points[0], [0, VIEW_H]);
  assert.ok(points.every(([, y]) => y >= 0 && y <= VIEW_H));
  await page.close();
});

test('nodes sit at their frequency and gain, cuts on the 0 dB line as "pass" nodes, and cut slopes undim', async () => {
  const read = (page) => page.evaluate(() => ({
    nodes: [...document.querySelectorAll('#eqGraph .eq-node')].map((g) =>
      [g.getAttribute('class'), g.getAttribute('transform'), g.querySelector('.eq-node-label').textContent]),
    lowSlopeDimmed: document.getElementById('eqLowSlopeCombo').classList.contains('dimmed'),
    highSlopeDimmed: document.getElementById('eqHighSlopeCombo').classList.contains('dimmed'),
  }));
  const at = (f, db) => `translate(${freqToX(f).toFixed(1)}, ${gainToY(db).toFixed(1)})`;

  let { page } = await openPage(env);
  assert.deepEqual(await read(page), {
    nodes: [
      ['eq-node band-0', at(120, 0), 'L'], ['eq-node band-1', at(400, 0), 'LM'],
      ['eq-node band-2', at(2500, 0), 'HM'], ['eq-node band-3', at(8000, 0), 'H'],
    ],
    lowSlopeDimmed: true,
    highSlopeDimmed: true,
  });
  await page.close();

  ({ page } = await openPage(env, withSnapshot({ ...DEFAULTS, eqLowType: 'highpass', eqLowGain: 12, eqLowFreq: 80,
    eqLowMidGain: -6, eqHiMidGain: 18, eqHighType: 'lowpass', eqHighGain: -12, eqHighFreq: 12000 })));
  assert.deepEqual(await read(page), {
    nodes: [
      ['eq-node band-0 pass', at(80, 0), 'HP'], ['eq-node band-1', at(400, -6), 'LM'],
      ['eq-node band-2', at(2500, 18), 'HM'], ['eq-node band-3 pass', at(12000, 0), 'LP'],
    ],
    lowSlopeDimmed: false,
    highSlopeDimmed: false,
  });
  await page.close();
});

test('dragging a node moves its frequency along the axis and its gain with the pointer height, two pushes per move', async () => {
  const { page, errors } = await openPage(env);
  const { w, h } = await svgSize(page, '#eqGraph');
  await dragNode(page, node(1), [[10, -5], [25, -12], [40, -30]]);
  const eqPushes = (await page.evaluate(() => window.__pushes)).filter(([id]) => id.startsWith('eq'));
  // Three moves: frequency then gain each time, and nothing else.
  assert.deepEqual(eqPushes.map(([id]) => id), ['eqLowMidFreq', 'eqLowMidGain', 'eqLowMidFreq', 'eqLowMidGain',
    'eqLowMidFreq', 'eqLowMidGain']);
  const freq = 400 * Math.pow(2, (40 * VIEW_W / w) / VIEW_W * Math.log2(1000));
  const gain = (30 * VIEW_H / h) / 130 * 24;
  assert.ok(Math.abs(eqPushes[4][1] - freq) < 1e-6, `frequency ${eqPushes[4][1]} != ${freq}`);
  assert.ok(Math.abs(eqPushes[5][1] - gain) < 1e-6, `gain ${eqPushes[5][1]} != ${gain}`);
  // The node follows the pointer and the curve shows the new peak.
  const moved = await nodePoint(page, node(1));
  assert.equal(moved.transform, `translate(${freqToX(freq).toFixed(1)}, ${gainToY(gain).toFixed(1)})`);
  await expectCurve(page, CURVE, 151, (f) => eqDb({ ...DEFAULTS, eqLowMidFreq: freq, eqLowMidGain: gain }, f), 'after drag');
  assert.deepEqual(errors, []);
  await page.close();
});

test('each band stops at the ends of its frequency range, and the gain at +/-24 dB', async () => {
  const { page } = await openPage(env);
  // In an order that never leaves one node on top of the next one to be pressed.
  for (const [band, dx, id, end] of [[3, -900, 'eqHighFreq', 500], [2, 600, 'eqHiMidFreq', 8000],
    [2, -900, 'eqHiMidFreq', 500], [1, -900, 'eqLowMidFreq', 100], [1, 600, 'eqLowMidFreq', 2000],
    [0, 600, 'eqLowFreq', 1000]]) {
    await dragNode(page, node(band), [[dx, 0]]);
    assert.equal(await lastPush(page, id), end, `${id} towards ${dx > 0 ? 'the right' : 'the left'}`);
  }
  await dragNode(page, node(1), [[0, -800]]);
  assert.equal(await lastPush(page, 'eqLowMidGain'), 24);
  await dragNode(page, node(1), [[0, 1600]]);
  assert.equal(await lastPush(page, 'eqLowMidGain'), -24);
  await page.close();
});

test('with Shift held the same movement moves a node a quarter as far', async () => {
  const { page } = await openPage(env);
  const { w, h } = await svgSize(page, '#eqGraph');
  await page.keyboard.down('Shift');
  await dragNode(page, node(2), [[60, -40]]);
  await page.keyboard.up('Shift');
  const octaves = (60 * VIEW_W / w * 0.25) / VIEW_W * Math.log2(1000);
  assert.ok(Math.abs(await lastPush(page, 'eqHiMidFreq') - 2500 * Math.pow(2, octaves)) < 1e-6);
  assert.ok(Math.abs(await lastPush(page, 'eqHiMidGain') - (40 * VIEW_H / h * 0.25) / 130 * 24) < 1e-6);
  await page.close();
});

test('a cut node drags its Q within the band\'s range and stays on the 0 dB line', async () => {
  const { page } = await openPage(env, withSnapshot({ ...DEFAULTS, eqLowType: 'highpass' }));
  const { h } = await svgSize(page, '#eqGraph');
  await dragNode(page, node(0), [[0, -30]]);
  const q = 0.707 + (30 * VIEW_H / h) / 130 * 6;
  assert.ok(Math.abs(await lastPush(page, 'eqLowQ') - q) < 1e-6);
  assert.deepEqual(await pushesFor(page, 'eqLowGain'), []);
  const after = await nodePoint(page, node(0));
  assert.match(after.transform, /, 130\.0\)$/);
  assert.equal(after.label, 'HP');
  await dragNode(page, node(0), [[0, -900]]);
  assert.equal(await lastPush(page, 'eqLowQ'), 12);
  await dragNode(page, node(0), [[0, 900]]);
  assert.equal(await lastPush(page, 'eqLowQ'), 0.2);
  await page.close();
});

test('a wheel notch scales the Q by a tenth (a fiftieth with Shift) and stops at the band\'s range', async () => {
  for (const [deltaY, shift, expected] of [[100, false, 0.9], [-100, false, 1.1], [100, true, 0.98], [-100, true, 1.02]]) {
    const { page } = await openPage(env, withSnapshot({ ...DEFAULTS, eqLowMidQ: 1 }));
    await wheelNode(page, node(1), deltaY, shift);
    const q = await lastPush(page, 'eqLowMidQ');
    assert.ok(Math.abs(q - expected) < 1e-9, `notch ${deltaY}${shift ? ' with Shift' : ''}: ${q}`);
    await page.close();
  }
  // Shift can turn the wheel sideways (deltaY 0, deltaX carrying the notch): still a fine notch down.
  const sideways = await openPage(env, withSnapshot({ ...DEFAULTS, eqLowMidQ: 1 }));
  await sideways.page.evaluate((sel) => document.querySelector(sel).dispatchEvent(new WheelEvent('wheel',
    { deltaX: 100, deltaY: 0, shiftKey: true, bubbles: true, cancelable: true })), node(1));
  assert.ok(Math.abs(await lastPush(sideways.page, 'eqLowMidQ') - 0.98) < 1e-9);
  await sideways.page.close();

  const { page } = await openPage(env);
  for (const [band, id, top] of [[0, 'eqLowQ', 12], [1, 'eqLowMidQ', 24]]) {
    for (let i = 0; i < 40; i++) await wheelNode(page, node(band), -100, false);
    assert.equal(await lastPush(page, id), top);
  }
  // The wheel moves no frequency or gain and does not scroll the page.
  assert.deepEqual(await pushesFor(page, 'eqLowFreq'), []);
  assert.deepEqual(await pushesFor(page, 'eqLowMidGain'), []);
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await page.close();
});

test('a double click sets a shelf or peak back to 0 dB and a cut back to Q 0.707', async () => {
  const { page } = await openPage(env, withSnapshot({ ...DEFAULTS, eqHighType: 'lowpass', eqHighQ: 3, eqLowMidGain: 9 }));
  const p1 = await nodePoint(page, node(1));
  await page.mouse.dblclick(p1.x, p1.y);
  assert.equal(await lastPush(page, 'eqLowMidGain'), 0);
  const p3 = await nodePoint(page, node(3));
  await page.mouse.dblclick(p3.x, p3.y);
  assert.equal(await lastPush(page, 'eqHighQ'), 0.707);
  assert.deepEqual(await pushesFor(page, 'eqHighGain'), []);
  await page.close();
});

test('the readout names the band under the pointer and follows a drag; it empties when the pointer leaves', async () => {
  const { page } = await openPage(env, withSnapshot({ ...DEFAULTS, eqLowType: 'highpass', eqLowFreq: 120, eqLowQ: 0.707 }));
  const readout = () => page.locator('#eqReadout').textContent();
  const p1 = await nodePoint(page, node(1));
  await page.mouse.move(p1.x, p1.y);
  assert.equal(await readout(), 'LM  400Hz  +0.0dB  Q 0.90');
  await page.mouse.move(p1.x, p1.y - 200);
  assert.equal(await readout(), '');
  const p0 = await nodePoint(page, node(0));
  await page.mouse.move(p0.x, p0.y);
  assert.equal(await readout(), 'HP  120Hz  Q 0.71');
  const p2 = await nodePoint(page, node(2));
  await page.mouse.move(p2.x, p2.y);
  await page.mouse.down();
  await page.mouse.move(p2.x, p2.y + 40, { steps: 4 });
  const gain = await lastPush(page, 'eqHiMidGain');
  assert.ok(gain < 0);
  assert.equal(await readout(), `HM  2.5kHz  ${gain.toFixed(1)}dB  Q 0.90`);
  await page.mouse.up();
  await page.close();
});

test('in a plain browser a drag moves the node and nothing is pushed', async () => {
  const { page, errors } = await openPage(env, { observe: false });
  const before = await nodePoint(page, node(1));
  await dragNode(page, node(1), [[0, -40]]);
  const after = await nodePoint(page, node(1));
  assert.notEqual(after.transform, before.transform);
  assert.ok(after.y < before.y);
  assert.equal(await page.evaluate(() => typeof window.__vantBridge), 'undefined');
  assert.deepEqual(errors, []);
  await page.close();
});

test('choosing a cut type and slope redraws the graph and undims that band\'s slope group', async () => {
  const { page, errors } = await openPage(env);
  await page.locator('[data-group="eqLowType"] button[data-value="highpass"]').click();
  await page.locator('[data-group="eqLowSlope"] button[data-value="48"]').click();
  await page.locator('[data-group="eqHighType"] button[data-value="lowpass"]').click();
  await page.locator('[data-group="eqHighSlope"] button[data-value="12"]').click();
  const state = await page.evaluate(() => ({
    low: document.getElementById('eqLowSlopeCombo').classList.contains('dimmed'),
    high: document.getElementById('eqHighSlopeCombo').classList.contains('dimmed'),
    labels: [...document.querySelectorAll('#eqGraph .eq-node-label')].map((t) => t.textContent),
  }));
  assert.deepEqual(state, { low: false, high: false, labels: ['HP', 'LM', 'HM', 'LP'] });
  await expectCurve(page, CURVE, 151, (f) => eqDb({ ...DEFAULTS, eqLowType: 'highpass', eqLowSlope: 48,
    eqHighType: 'lowpass', eqHighSlope: 12 }, f), 'after the buttons');
  await page.locator('[data-group="eqLowType"] button[data-value="shelf"]').click();
  assert.equal(await page.locator('#eqLowSlopeCombo').getAttribute('class'), 'combo dimmed');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a node drag reaches the preview\'s equaliser', async () => {
  const { page, errors } = await openPage(env, { observe: false });
  await dragNode(page, node(1), [[0, -60]]);
  const gain = await page.evaluate(() => window.__synth.params.eqLowMidGain);
  assert.ok(gain > 5);
  await page.waitForFunction((g) => Math.abs(window.__synthEffects.nodes.eqLowMidFilter.gain.value - g) < 0.01, gain,
    { timeout: 3000 });
  assert.deepEqual(errors, []);
  await page.close();
});
