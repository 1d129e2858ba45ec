// The plug-in's web view (WebKit) keeps a smallest font size of 9 device pixels under the page zoom: at
// 80% a 9.5 px button text is laid out as if it were 11.25 px, at 60% as 15 px. Text set below 9 px is
// left alone. The panel must hold its words all the same: no text spills out of its button, legend or
// field. The enlargement is reproduced here in the unzoomed layout, as WebKit lays it out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage } from './harness.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const SMALLEST_PX = 9;

// Enlarges every text as the web view does at this zoom, then lists each element whose text runs past
// its padding box.
const spills = (page, zoom) => page.evaluate(({ zoom, smallest }) => {
  const all = [...document.querySelectorAll('#synth *')];
  for (const el of all) el.style.fontSize = '';
  const sizes = all.map((el) => [el, parseFloat(getComputedStyle(el).fontSize)]);
  for (const [el, size] of sizes) {
    if (size >= smallest && size * zoom < smallest) el.style.fontSize = (smallest / zoom) + 'px';
  }
  const out = [];
  const texts = '#synth button, #synth label, #synth .combo-label, #synth h2, #synth .knob-readout, '
    + '#synth select, #synth .eq-readout, #synth .minmax-pair span, #synth .patchbay-hint';
  for (const el of document.querySelectorAll(texts)) {
    if (!el.offsetParent) continue;
    const range = document.createRange();
    range.selectNodeContents(el);
    const t = range.getBoundingClientRect();
    const b = el.getBoundingClientRect();
    const cs = getComputedStyle(el);
    const left = b.left + parseFloat(cs.paddingLeft) + parseFloat(cs.borderLeftWidth);
    const right = b.right - parseFloat(cs.paddingRight) - parseFloat(cs.borderRightWidth);
    if (t.width > 0 && (t.left < left - 0.5 || t.right > right + 0.5)) {
      out.push(`${el.tagName.toLowerCase()}.${el.className} "${el.textContent.trim().slice(0, 20)}"`);
    }
  }
  return out;
}, { zoom, smallest: SMALLEST_PX });

test('with the web view\'s 9 px smallest text at 100%, 80% and 60% zoom, every word stays inside its control', async () => {
  const { page } = await openPage(env, { observe: false });
  for (const zoom of [1, 0.8, 0.6]) {
    assert.deepEqual(await spills(page, zoom), [], `at ${zoom * 100}%`);
  }
  await page.close();
});
