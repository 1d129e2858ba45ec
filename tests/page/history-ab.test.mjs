// Undo/redo over the debounced history (one entry per gesture, at most 60 kept) and the A/B slots,
// which hold parameters, the preset and the cables.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, knob, readout, centreOf, dragUp, pushesFor } from './harness.mjs';
import { openHostedPage, editorRelays } from './fake-native.mjs';
import { openPresetPage, lastLoad, presetName, settleHistory, stopClock, dimmed, DEFAULTS, FACTORY } from './preset-page.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const undo = (page) => page.locator('#btnUndo').click();
const redo = (page) => page.locator('#btnRedo').click();
const jack = (page, name) => page.locator(`.module-patchbay .jack[data-jack="${name}"]`);
const cables = (page) => page.evaluate(() => ({
  paths: document.querySelectorAll('#cableLayer path').length,
  connected: [...document.querySelectorAll('.module-patchbay .jack.connected')].map((j) => j.dataset.jack).sort(),
}));

async function wheelNotch(page, id) {
  const { x, y } = await centreOf(knob(page, id));
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, -100);
}

test('a drag is one undo step, three quick wheel notches another; undo and redo walk them, an edit ends redo', async () => {
  const { page } = await openPresetPage(env, { stillClock: true });
  assert.deepEqual(await dimmed(page), { undo: true, redo: true });
  await dragUp(page, knob(page, 'glide'), 60, 12);
  await settleHistory(page);
  const dragged = (await pushesFor(page, 'glide')).at(-1);
  assert.ok((await pushesFor(page, 'glide')).length > 3);
  // Three notches well within 150 ms of each other.
  const { x, y } = await centreOf(knob(page, 'glide'));
  await page.mouse.move(x, y);
  const before = (await pushesFor(page, 'glide')).length;
  for (let i = 0; i < 3; i += 1) await page.mouse.wheel(0, -100);
  await settleHistory(page);
  assert.equal((await pushesFor(page, 'glide')).length, before + 3);
  const wheeled = (await pushesFor(page, 'glide')).at(-1);
  assert.deepEqual(await dimmed(page), { undo: false, redo: true });

  await undo(page);
  assert.equal((await lastLoad(page)).glide, dragged);
  assert.deepEqual(await dimmed(page), { undo: false, redo: false });
  await undo(page);
  assert.deepEqual(await lastLoad(page), DEFAULTS);
  assert.deepEqual(await dimmed(page), { undo: true, redo: false });
  await undo(page);   // nothing further back
  assert.deepEqual(await dimmed(page), { undo: true, redo: false });
  await redo(page);
  await redo(page);
  assert.equal((await lastLoad(page)).glide, wheeled);
  assert.deepEqual(await dimmed(page), { undo: false, redo: true });

  await undo(page);
  await undo(page);
  await page.locator('[data-group="osc1Wave"] button[data-value="square"]').click();
  await settleHistory(page);
  assert.deepEqual(await dimmed(page), { undo: false, redo: true });
  await undo(page);
  assert.deepEqual(await lastLoad(page), DEFAULTS);
  await page.close();
});

test('after 60 entries each new one drops the oldest, and undo stops at the oldest kept', async () => {
  const { page } = await openPresetPage(env, { stillClock: true });
  const { x, y } = await centreOf(knob(page, 'glide'));
  await page.mouse.move(x, y);
  for (let i = 0; i < 65; i += 1) {
    await page.mouse.wheel(0, -100);
    await settleHistory(page);
  }
  const values = await pushesFor(page, 'glide');
  assert.equal(values.length, 65);
  for (let i = 0; i < 70; i += 1) await undo(page);
  // Defaults plus 65 edits made 66 entries; the 60 kept start at the sixth edit.
  assert.equal((await lastLoad(page)).glide, values[5]);
  assert.deepEqual(await dimmed(page), { undo: true, redo: false });
  await page.close();
});

test('loading a preset removes every cable; undo brings back the parameters but not the cables', async () => {
  const { page } = await openPresetPage(env, { stillClock: true });
  await jack(page, 'LFO1_OUT').click();
  await jack(page, 'LPF_IN').click();
  await page.locator('[data-group="voiceMode"] button[data-value="poly"]').click();
  await settleHistory(page);
  assert.deepEqual(await cables(page), { paths: 1, connected: ['LFO1_OUT', 'LPF_IN'] });
  await page.locator('#presetNext').click();
  assert.deepEqual(await cables(page), { paths: 0, connected: [] });
  await settleHistory(page);
  await undo(page);
  assert.deepEqual(await lastLoad(page), { ...DEFAULTS, voiceMode: 'poly' });
  assert.deepEqual(await cables(page), { paths: 0, connected: [] });
  assert.equal(await presetName(page), 'Fuzz Bass');
  await page.close();
});

test('A/B: B starts as a copy of A; A brings back its parameters, preset and cables; the slot in use does nothing', async () => {
  const { page } = await openPresetPage(env, { stillClock: true });
  const slots = () => page.evaluate(() => ({
    a: [document.getElementById('abSlotA').classList.contains('on'), document.getElementById('abSlotA').title],
    b: [document.getElementById('abSlotB').classList.contains('on'), document.getElementById('abSlotB').title],
    cool: document.documentElement.classList.contains('slot-b'),
  }));
  assert.deepEqual(await slots(), { a: [true, 'Je zit in A'], b: [false, 'Naar B'], cool: false });
  await page.locator('#abSlotA').click();
  await settleHistory(page);
  assert.deepEqual(await dimmed(page), { undo: true, redo: true });

  await page.locator('#presetNext').click();   // Fuzz Bass
  await page.locator('[data-group="osc2Wave"] button[data-value="triangle"]').click();
  await jack(page, 'ENV_OUT').click();
  await jack(page, 'PITCH2').click();
  await jack(page, 'KYBD').click();
  await jack(page, 'MOD3').click();
  await settleHistory(page);
  const inA = { ...FACTORY[1].data, osc2Wave: 'triangle' };

  await page.locator('#abSlotB').click();
  assert.deepEqual(await lastLoad(page), inA);
  assert.equal(await presetName(page), 'Fuzz Bass');
  assert.deepEqual(await cables(page), { paths: 2, connected: ['ENV_OUT', 'KYBD', 'MOD3', 'PITCH2'] });
  assert.deepEqual(await slots(), { a: [false, 'Naar A'], b: [true, 'Je zit in B'], cool: true });
  await settleHistory(page);
  await undo(page);   // the switch made one entry, of the same values
  assert.deepEqual(await lastLoad(page), inA);
  await redo(page);

  // Changes in B: another preset (which also clears the cables), a new cable, an edit.
  await page.locator('#presetNext').click();
  await jack(page, 'NOISE').click();
  await jack(page, 'MIX_IN').click();
  await page.locator('[data-group="osc1Wave"] button[data-value="square"]').click();
  const inB = { ...FACTORY[2].data, osc1Wave: 'square' };

  await page.locator('#abSlotA').click();
  assert.deepEqual(await lastLoad(page), inA);
  assert.equal(await presetName(page), 'Fuzz Bass');
  assert.deepEqual(await cables(page), { paths: 2, connected: ['ENV_OUT', 'KYBD', 'MOD3', 'PITCH2'] });
  assert.deepEqual(await slots(), { a: [true, 'Je zit in A'], b: [false, 'Naar B'], cool: false });

  await page.locator('#abSlotB').click();
  assert.deepEqual(await lastLoad(page), inB);
  assert.equal(await presetName(page), 'Bass Growl');
  assert.deepEqual(await cables(page), { paths: 1, connected: ['MIX_IN', 'NOISE'] });
  await page.close();
});

test('hosted, the values read from the engine at load are what the first undo returns to', async () => {
  const relays = await editorRelays();
  const engine = {};
  for (const [id, r] of Object.entries(relays.sliders)) engine[id] = r.value;
  for (const [id, r] of Object.entries(relays.combos)) engine[id] = r.index;
  for (const [id, r] of Object.entries(relays.toggles)) engine[id] = r.value;
  Object.assign(engine, { filterCutoff: 632, voiceMode: 0 });
  const { page } = await openHostedPage(env, { replies: { getAllParams: engine }, prepare: stopClock });
  await page.waitForFunction(() => document.querySelector('.knob[data-param="filterCutoff"] + .knob-readout-wrap .knob-readout').textContent === '632 Hz');
  assert.deepEqual(await dimmed(page), { undo: true, redo: true });
  await wheelNotch(page, 'filterCutoff');
  await settleHistory(page);
  assert.notEqual(await readout(page, 'filterCutoff').textContent(), '632 Hz');
  await undo(page);
  assert.equal(await readout(page, 'filterCutoff').textContent(), '632 Hz');
  assert.equal(await page.locator('[data-group="voiceMode"] button.active').getAttribute('data-value'), 'poly');
  assert.deepEqual(await dimmed(page), { undo: true, redo: false });
  await page.close();
});
