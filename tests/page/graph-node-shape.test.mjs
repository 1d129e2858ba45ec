// The graphs stretch their drawing to the container, but their nodes stay round: each dot is a circle of
// 16 CSS pixels (scaled by the page zoom like everything else) whatever the container's shape, its label
// sits inside it, and the whole visible dot takes a press.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, lastPush } from './harness.mjs';
import { nodePoint } from './graph-model.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const NODES = [
  ...[0, 1, 2, 3].map((band) => `#eqGraph .eq-node.band-${band}`),
  '#distFilterGraph .eq-node.dist-filter-node',
];

// The on-screen boxes of every node's dot and label, and the stretch of its SVG (pixels per unit).
const nodeBoxes = (page) => page.evaluate((selectors) => selectors.map((sel) => {
  const g = document.querySelector(sel);
  const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
  const svg = box(g.ownerSVGElement);
  return { sel, dot: box(g.querySelector('.eq-node-dot')), label: box(g.querySelector('.eq-node-label')),
    stretch: (svg.w / 1000) / (svg.h / 260) };
}), NODES);

const nextFrames = (page) => page.evaluate(() => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));

function assertRound(nodes, zoom, what) {
  for (const { sel, dot, label } of nodes) {
    const where = `${what}: ${sel}`;
    assert.ok(Math.abs(dot.w - dot.h) < 0.5, `${where}: dot ${dot.w.toFixed(2)} x ${dot.h.toFixed(2)} px`);
    // Radius 8: 16 px across at 100% (the box leaves out the ring).
    assert.ok(Math.abs(dot.w - 16 * zoom) < 0.75, `${where}: dot ${dot.w.toFixed(2)} px wide at zoom ${zoom}`);
    assert.ok(label.w > 0 && label.w <= dot.w && label.h <= dot.h, `${where}: label ${label.w.toFixed(2)} x ${label.h.toFixed(2)}`);
    const dx = (label.x + label.w / 2) - (dot.x + dot.w / 2);
    assert.ok(Math.abs(dx) < 1, `${where}: label off centre by ${dx.toFixed(2)} px`);
  }
}

test('node dots stay round and hold their labels, at every zoom and container shape', async () => {
  const { page, errors } = await openPage(env);
  const first = await nodeBoxes(page);
  // The fixture only means something while the drawing is stretched unevenly.
  for (const { sel, stretch } of first) assert.ok(stretch < 0.5, `${sel}: stretch ${stretch}`);
  assertRound(first, 1, 'at 100%');

  await page.selectOption('#zoomSelect', '80');
  await nextFrames(page);
  assertRound(await nodeBoxes(page), 0.8, 'at 80%');
  await page.selectOption('#zoomSelect', '100');

  // A container of another shape: the nodes follow as soon as it is laid out again.
  await page.evaluate(() => {
    document.getElementById('eqGraph').style.flex = '0 0 160px';
    document.getElementById('distFilterGraph').style.flex = '0 0 220px';
  });
  await nextFrames(page);
  const reshaped = await nodeBoxes(page);
  assert.ok(reshaped[0].stretch > first[0].stretch * 1.5, 'the EQ container changed shape');
  assertRound(reshaped, 1, 'after a resize');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a press anywhere on the visible dot takes that node, beside its centre too', async () => {
  const { page } = await openPage(env);
  for (const [sel, id] of [['#eqGraph .eq-node.band-1', 'eqLowMidGain'], ['#distFilterGraph .eq-node', 'distFilterRes']]) {
    const { x, y } = await nodePoint(page, sel);
    // 6 px to the right of the centre: inside the round dot, beyond the distortion node's stretched hit circle.
    await page.mouse.move(x + 6, y);
    await page.mouse.down();
    await page.mouse.move(x + 6, y - 10);
    await page.mouse.up();
    assert.ok(await lastPush(page, id) > 0, `${sel} was dragged`);
  }
  await page.close();
});
