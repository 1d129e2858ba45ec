// Selects are drawn by the page in the theme, not by the platform: a web view would otherwise paint its
// toolkit's light field under the theme's light text. Every select is a sunken field with legible text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage } from './harness.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

// WCAG relative luminance and contrast of two computed rgb() colours.
function luminance(rgb) {
  const [r, g, b] = rgb.match(/[\d.]+/g).slice(0, 3).map((c) => {
    const v = Number(c) / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

test('every select, the zoom select first, is a theme-drawn sunken field with legible text', async () => {
  const { page } = await openPage(env, { observe: false });
  const selects = await page.evaluate(() => {
    const probe = document.createElement('div');
    document.getElementById('synth').appendChild(probe);
    const token = (name) => { probe.style.color = `var(${name})`; return getComputedStyle(probe).color; };
    const tokens = { field: token('--panel-sunken'), text: token('--text') };
    probe.remove();
    return [...document.querySelectorAll('#synth select')].map((s) => {
      const cs = getComputedStyle(s);
      return { id: s.id || s.dataset.selectParam || s.className, appearance: cs.appearance,
        webkitAppearance: cs.webkitAppearance, background: cs.backgroundColor, color: cs.color, tokens,
        height: s.getBoundingClientRect().height };
    });
  });
  assert.equal(selects[0].id, 'zoomSelect');
  assert.ok(selects.length >= 8, `${selects.length} selects`);
  for (const s of selects) {
    assert.equal(s.appearance, 'none', `${s.id}: drawn by the page`);
    assert.equal(s.background, s.tokens.field, `${s.id}: field`);
    assert.equal(s.color, s.tokens.text, `${s.id}: text`);
    assert.ok(contrast(s.color, s.background) >= 7, `${s.id}: contrast ${contrast(s.color, s.background).toFixed(1)}`);
  }
  // The top bar's select keeps the bar's control height.
  assert.equal(selects[0].height, 26);
  await page.close();
});
