// The distortion pre-filter's graph: its curve for each filter type with the resonance-to-Q law, its node
// riding on the curve, the "off" look, and the node's gestures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, pushesFor, lastPush } from './harness.mjs';
import { VIEW_W, VIEW_H, biquadDb, freqToX, gainToY, expectCurve, withSnapshot, nodePoint, svgSize, dragNode, wheelNode }
  from './graph-model.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const CURVE = '#distFilterGraph .eq-curve';
const NODE = '#distFilterGraph .eq-node.dist-filter-node';
const DEFAULTS = { distFilterOn: false, distFilterType: 'lowpass', distFilterFreq: 2000, distFilterRes: 0 };

// Resonance 0 ... 10 onto Q 0.5 ... 10, as the native pre-filter does.
const resToQ = (res) => 0.5 + Math.min(10, Math.max(0, res)) * 0.95;

test('the curve is the pre-filter\'s cookbook response over 101 points, for every type and resonance', async () => {
  for (const values of [
    { distFilterType: 'lowpass', distFilterFreq: 2000, distFilterRes: 0 },
    { distFilterType: 'lowpass', distFilterFreq: 600, distFilterRes: 7.5 },
    { distFilterType: 'bandpass', distFilterFreq: 800, distFilterRes: 4 },
    { distFilterType: 'highpass', distFilterFreq: 3000, distFilterRes: 10 },
  ]) {
    const p = { ...DEFAULTS, distFilterOn: true, ...values };
    const { page, errors } = await openPage(env, withSnapshot(p));
    const what = `${p.distFilterType} ${p.distFilterFreq} Hz res ${p.distFilterRes}`;
    await expectCurve(page, CURVE, 101,
      (f) => biquadDb(p.distFilterType, p.distFilterFreq, resToQ(p.distFilterRes), 0, f), what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('the node rides on the curve: Q in dB at a low- or high-pass corner, 0 dB at the band-pass centre', async () => {
  for (const [type, res, db, label] of [
    ['lowpass', 0, 20 * Math.log10(0.5), 'LP'],     // about 6 dB below the 0 dB line
    ['highpass', 6, 20 * Math.log10(6.2), 'HP'],
    ['bandpass', 0, 0, 'BP'],
    ['bandpass', 10, 0, 'BP'],
  ]) {
    const { page } = await openPage(env, withSnapshot({ ...DEFAULTS, distFilterType: type, distFilterFreq: 1000, distFilterRes: res }));
    const n = await nodePoint(page, NODE);
    assert.equal(n.transform, `translate(${freqToX(1000).toFixed(1)}, ${gainToY(db).toFixed(1)})`, `${type} res ${res}`);
    assert.equal(n.label, label);
    await page.close();
  }
});

test('the graph looks "off" while the pre-filter is off, and its node still drags and pushes', async () => {
  let { page } = await openPage(env, withSnapshot({ ...DEFAULTS, distFilterOn: true }));
  assert.equal(await page.locator('#distFilterGraph svg').getAttribute('class'), 'eq-svg');
  await page.close();

  ({ page } = await openPage(env));
  assert.equal(await page.locator('#distFilterGraph svg').getAttribute('class'), 'eq-svg off');
  const { w, h } = await svgSize(page, '#distFilterGraph');
  const start = await nodePoint(page, NODE);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 10, start.y - 4);
  await page.mouse.move(start.x + 30, start.y - 20);
  const shown = await page.locator('#distFilterReadout').textContent();
  await page.mouse.up();
  const pushes = (await page.evaluate(() => window.__pushes)).filter(([id]) => id.startsWith('distFilter'));
  assert.deepEqual(pushes.map(([id]) => id), ['distFilterFreq', 'distFilterRes', 'distFilterFreq', 'distFilterRes']);
  const freq = 2000 * Math.pow(2, (30 * VIEW_W / w) / VIEW_W * Math.log2(1000));
  const res = (20 * VIEW_H / h) / 130 * 10;
  assert.ok(Math.abs(pushes[2][1] - freq) < 1e-6, `frequency ${pushes[2][1]} != ${freq}`);
  assert.ok(Math.abs(pushes[3][1] - res) < 1e-6, `resonance ${pushes[3][1]} != ${res}`);
  await expectCurve(page, CURVE, 101, (f) => biquadDb('lowpass', freq, resToQ(res), 0, f), 'after drag');
  assert.equal(shown, `LP  ${(freq / 1000).toFixed(1)}kHz  Q ${resToQ(res).toFixed(2)}`);
  await page.close();
});

test('half the graph\'s height spans the resonance range, and the frequency stops at 20 Hz and 20 kHz', async () => {
  const { page } = await openPage(env);
  await dragNode(page, NODE, [[2000, -2000]]);
  assert.equal(await lastPush(page, 'distFilterFreq'), 20000);
  assert.equal(await lastPush(page, 'distFilterRes'), 10);
  await dragNode(page, NODE, [[-3000, 3000]]);
  assert.equal(await lastPush(page, 'distFilterFreq'), 20);
  assert.equal(await lastPush(page, 'distFilterRes'), 0);
  await page.close();
});

test('a wheel notch adds or takes 0.3 of resonance (0.05 with Shift) within 0 ... 10; a double click clears it', async () => {
  const { page } = await openPage(env, withSnapshot({ ...DEFAULTS, distFilterRes: 5 }));
  const steps = [[-100, false, 5.3], [-100, true, 5.35], [100, false, 5.05], [100, true, 5]];
  for (const [deltaY, shift, expected] of steps) {
    await wheelNode(page, NODE, deltaY, shift);
    const res = await lastPush(page, 'distFilterRes');
    assert.ok(Math.abs(res - expected) < 1e-9, `notch ${deltaY}${shift ? ' with Shift' : ''}: ${res}`);
  }
  for (let i = 0; i < 20; i++) await wheelNode(page, NODE, 100, false);
  assert.equal(await lastPush(page, 'distFilterRes'), 0);
  for (let i = 0; i < 40; i++) await wheelNode(page, NODE, -100, false);
  assert.equal(await lastPush(page, 'distFilterRes'), 10);
  assert.deepEqual(await pushesFor(page, 'distFilterFreq'), []);
  const n = await nodePoint(page, NODE);
  await page.mouse.dblclick(n.x, n.y);
  assert.equal(await lastPush(page, 'distFilterRes'), 0);
  await page.close();
});

test('hovering the node shows type, frequency and Q; leaving empties the readout', async () => {
  const { page } = await openPage(env, withSnapshot({ ...DEFAULTS, distFilterType: 'bandpass', distFilterFreq: 440, distFilterRes: 2 }));
  const n = await nodePoint(page, NODE);
  await page.mouse.move(n.x, n.y);
  assert.equal(await page.locator('#distFilterReadout').textContent(), 'BP  440Hz  Q 2.40');
  await page.mouse.move(n.x, n.y + 120);
  assert.equal(await page.locator('#distFilterReadout').textContent(), '');
  await page.close();
});

test('the filter\'s switch and type buttons redraw the graph, and a node drag reaches the preview\'s pre-filter', async () => {
  const { page, errors } = await openPage(env, { observe: false });
  await page.locator('[data-toggle="distFilterOn"]').click();
  assert.equal(await page.locator('#distFilterGraph svg').getAttribute('class'), 'eq-svg');
  await page.locator('[data-group="distFilterType"] button[data-value="bandpass"]').click();
  assert.equal((await nodePoint(page, NODE)).label, 'BP');
  await expectCurve(page, CURVE, 101, (f) => biquadDb('bandpass', 2000, 0.5, 0, f), 'band-pass');
  await dragNode(page, NODE, [[-40, 0]]);
  const freq = await page.evaluate(() => window.__synth.params.distFilterFreq);
  assert.ok(freq < 2000);
  await page.waitForFunction((f) => Math.abs(window.__synthEffects.nodes.distFilter.frequency.value - f) < 1, freq,
    { timeout: 3000 });
  await page.locator('[data-toggle="distFilterOn"]').click();
  assert.equal(await page.locator('#distFilterGraph svg').getAttribute('class'), 'eq-svg off');
  assert.deepEqual(errors, []);
  await page.close();
});
