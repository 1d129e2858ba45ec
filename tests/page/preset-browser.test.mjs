// The preset bar: stepping with wrap-around, the searchable list grouped by category, saving under a
// typed name, and the user presets that come back from local storage after a reload (and what storage
// the page refuses).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openPresetPage, reload, lastLoad, loadCount, presetName, listRows, storedList, DEFAULTS, FACTORY, STORAGE_KEY } from './preset-page.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const openList = (page) => page.locator('#presetName').click();
const search = (page, text) => page.locator('#presetListOverlay .preset-search').fill(text);
const listOpen = (page) => page.locator('#presetListOverlay').count().then((n) => n === 1);

async function saveAs(page, typed) {
  await page.locator('#btnSave').click();
  await page.locator('#presetInput').fill(typed);
  await page.locator('#presetInput').press('Enter');
}

const factoryStored = () => FACTORY.map((p) => ({ name: p.name, data: p.data }));

test('previous at Init goes to the last preset and next comes back; the name shows from start-up', async () => {
  const { page } = await openPresetPage(env);
  assert.equal(await presetName(page), 'Init');
  await page.locator('#presetPrev').click();
  assert.equal(await presetName(page), 'Sci-Fi Sweep');
  assert.deepEqual(await lastLoad(page), FACTORY[69].data);
  await page.locator('#presetNext').click();
  assert.equal(await presetName(page), 'Init');
  await page.locator('#presetNext').click();
  assert.equal(await presetName(page), 'Fuzz Bass');
  await page.close();
});

test('the list groups by category, marks the current preset, searches names and categories', async () => {
  const { page } = await openPresetPage(env);
  await page.locator('#presetNext').click();
  await openList(page);
  const all = await listRows(page);
  assert.deepEqual(all.filter(([k]) => k === 'divider').map(([, t]) => t), ['Basis', 'Bass', 'Lead', 'Pad', 'Keys', 'Pluck', 'Arp', 'FX']);
  assert.deepEqual(all.filter(([k]) => k !== 'divider').map(([, t]) => t), FACTORY.map((p) => p.name));
  assert.deepEqual(all.filter(([k]) => k === 'current'), [['current', 'Fuzz Bass']]);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'preset-search field');
  assert.equal(await page.locator('.preset-search').getAttribute('placeholder'), 'Zoek op naam of soort');

  await search(page, '  PAD ');
  const pads = FACTORY.filter((p) => p.category === 'Pad').map((p) => ['row', p.name]);
  assert.deepEqual(await listRows(page), [['divider', 'Pad'], ...pads, ['divider', 'Arp'], ['row', 'Dreamy Arp Pad']]);
  await search(page, 'bass');
  const bassRows = await listRows(page);
  assert.deepEqual(bassRows.slice(-3), [['divider', 'Arp'], ['row', 'Retro Arp Bass'], ['row', 'Arp Growl Bass']]);
  await search(page, 'zzzz');
  assert.deepEqual(await listRows(page), [['preset-empty hint', 'Niets gevonden']]);
  const loads = await loadCount(page);
  await page.locator('.preset-search').press('Enter');   // nothing to choose: nothing happens
  assert.equal(await listOpen(page), true);
  assert.deepEqual(await listRows(page), [['preset-empty hint', 'Niets gevonden']]);
  assert.equal(await loadCount(page), loads);
  assert.equal(await presetName(page), 'Fuzz Bass');

  await search(page, 'sweep');
  await page.locator('.preset-search').press('Enter');   // the first row shown
  assert.equal(await presetName(page), 'Flange Sweep');
  assert.equal(await listOpen(page), false);
  await page.close();
});

test('the list closes on the name button, a click outside, Escape and a chosen row; typing in it plays nothing', async () => {
  const { page } = await openPresetPage(env);
  await openList(page);
  await page.locator('.preset-search').click();
  assert.equal(await listOpen(page), true);
  await page.keyboard.type('zx');
  assert.deepEqual(await page.evaluate(() => window.__pushes.length), 0);
  await openList(page);
  assert.equal(await listOpen(page), false);
  await openList(page);
  await page.mouse.click(5, 600);
  assert.equal(await listOpen(page), false);
  await openList(page);
  await page.locator('.preset-search').press('Escape');
  assert.equal(await listOpen(page), false);
  await openList(page);
  await page.locator('#presetListOverlay .preset-item', { hasText: 'Glass Keys' }).click();
  assert.equal(await listOpen(page), false);
  assert.equal(await presetName(page), 'Glass Keys');
  await page.close();
});

test('a click outside closes the list at any moment after it opened, even in the same turn; the opening click does not', async () => {
  const { page } = await openPresetPage(env);
  const states = await page.evaluate(() => {
    const open = () => document.getElementById('presetListOverlay') !== null;
    const outside = document.getElementById('presetBar').parentElement;
    document.getElementById('presetName').click();
    const afterOpening = open();
    outside.click();   // before any timer or frame of the page has run
    return [afterOpening, open()];
  });
  assert.deepEqual(states, [true, false]);
  // The same with real input, the outside click sent as soon as the opening one is handled.
  await openList(page);
  await page.mouse.click(5, 600);
  assert.equal(await listOpen(page), false);
  await page.close();
});

test('saving: trimmed name appended under Overig and stored; Escape, an empty name and a second Save press', async () => {
  const { page } = await openPresetPage(env);
  await page.locator('#presetNext').click();   // Fuzz Bass
  await page.locator('#btnSave').click();
  assert.equal(await page.locator('#presetBar').getAttribute('class'), 'preset-bar saving');
  assert.equal(await page.locator('#presetInput').inputValue(), 'Fuzz Bass');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart, document.activeElement.selectionEnd]),
    ['presetInput', 0, 9]);
  await page.locator('#presetInput').fill('   My Bass  ');
  await page.locator('#presetInput').press('Enter');
  assert.equal(await presetName(page), 'My Bass');
  assert.equal(await page.locator('#presetBar').getAttribute('class'), 'preset-bar');
  const stored = await storedList(page);
  assert.deepEqual(stored, [...factoryStored(), { name: 'My Bass', data: FACTORY[1].data }]);

  await page.locator('#btnSave').click();
  await page.locator('#presetInput').press('Escape');
  await page.locator('#btnSave').click();
  await page.locator('#presetInput').fill('   ');
  await page.locator('#presetInput').press('Enter');
  assert.equal((await storedList(page)).length, 71);
  // Save twice: saves the shown name once and leaves the field closed.
  await page.locator('#btnSave').click();
  await page.locator('#btnSave').click();
  assert.equal(await page.locator('#presetBar').getAttribute('class'), 'preset-bar');
  assert.deepEqual((await storedList(page)).slice(70).map((p) => p.name), ['My Bass', 'My Bass']);
  // Leaving the field commits too, once.
  await page.locator('#btnSave').click();
  await page.locator('#presetInput').fill('Left');
  await page.mouse.click(5, 600);
  assert.equal(await presetName(page), 'Left');
  assert.equal(await page.locator('#presetBar').getAttribute('class'), 'preset-bar');
  assert.deepEqual((await storedList(page)).slice(70).map((p) => p.name), ['My Bass', 'My Bass', 'Left']);

  await openList(page);
  await search(page, 'overig');
  assert.deepEqual(await listRows(page), [['divider', 'Overig'], ['row', 'My Bass'], ['row', 'My Bass'], ['current', 'Left']]);
  await page.close();
});

test('a user preset comes back after a reload, sorted last, with its values, and the name is shown as text', async () => {
  const { page } = await openPresetPage(env);
  await page.locator('[data-group="osc1Wave"] button[data-value="triangle"]').click();
  await saveAs(page, '<img src=x onerror="window.__injected=1">');
  await reload(page);
  assert.equal(await presetName(page), 'Init');
  await page.locator('#presetPrev').click();
  assert.equal(await presetName(page), '<img src=x onerror="window.__injected=1">');
  assert.equal(await page.locator('#presetName img').count(), 0);
  assert.deepEqual(await lastLoad(page), { ...DEFAULTS, osc1Wave: 'triangle' });
  await openList(page);
  assert.equal(await page.locator('#presetListOverlay img').count(), 0);
  assert.equal(await page.evaluate(() => window.__injected), undefined);
  // The stored format is unchanged by reading it back: a later save writes factory, then user presets.
  await page.keyboard.press('Escape');
  await saveAs(page, 'Second');
  assert.deepEqual((await storedList(page)).map((p) => p.name).slice(68), ['Laser FX', 'Sci-Fi Sweep', '<img src=x onerror="window.__injected=1">', 'Second']);
  await page.close();
});

const good = (name, data = {}) => ({ name, data: { ...DEFAULTS, ...data } });

// [what the storage holds, the user presets expected after the load ([name, differences]...)]
const STORAGE_CASES = [
  ['not JSON', '{"name": ', []],
  ['not a list', JSON.stringify({ name: 'x', data: {} }), []],
  ['null', 'null', []],
  ['factory list only', JSON.stringify(factoryStored()), []],
  ['user presets without the factory list', JSON.stringify([good('Mine', { mixOsc1: 3 })]), [['Mine', { mixOsc1: 3 }]]],
  ['malformed entries among good ones', JSON.stringify([...factoryStored(), 5, null, 'x', [], { name: 7, data: {} },
    { name: 'no data' }, { name: 'list data', data: [] }, { name: '   ', data: {} }, { name: 'x'.repeat(5000), data: {} },
    good('Kept', { glide: 2 })]), [['Kept', { glide: 2 }]]],
  ['bad values fall back to defaults, numbers are clamped', JSON.stringify([good('Odd', {
    filterCutoff: 99999, masterVolume: -100, glide: 'loud', voiceMode: 'chord', arpOctaves: 7, osc1Wave: 'triangle',
    delayOn: 'yes', bpm: 1e9, eqLowFreq: -5, pitchBendRange: 12, unknownParam: 1, protoKey: 1 }),
  ]).replace('"protoKey":1', '"__proto__":{"polluted":1}'), [['Odd', { filterCutoff: 20000, masterVolume: -24, osc1Wave: 'triangle', bpm: 240, eqLowFreq: 20, pitchBendRange: 12 }]]],
  ['non-finite numbers', '[{"name":"Inf","data":{"mixOsc1":1e999,"mixOsc2":4}}]', [['Inf', { mixOsc2: 4 }]]],
  ['a factory name with other values is a user preset; an exact factory copy is not', JSON.stringify([
    good('Other'), { name: 'Init', data: FACTORY[0].data }, good('Init', { mixOsc1: 2 })]),
  [['Other', {}], ['Init', { mixOsc1: 2 }]]],
];

test('stored presets: malformed or hostile storage leaves the factory presets and keeps every valid user preset', async () => {
  for (const [what, stored, expected] of STORAGE_CASES) {
    const { page, errors } = await openPresetPage(env, { stored });
    assert.equal(await presetName(page), 'Init', what);
    const names = await page.evaluate(async () => {
      document.getElementById('presetName').click();
      return [...document.querySelectorAll('#presetListOverlay .preset-item')].map((r) => r.textContent);
    });
    assert.deepEqual(names, [...FACTORY.map((p) => p.name), ...expected.map(([n]) => n)], what);
    await page.keyboard.press('Escape');
    for (let i = 0; i < expected.length; i += 1) {
      await openList(page);
      await page.locator('#presetListOverlay .preset-item').nth(70 + i).click();
      assert.deepEqual(await lastLoad(page), { ...DEFAULTS, ...expected[i][1] }, `${what}: ${expected[i][0]}`);
    }
    assert.equal(await page.evaluate(() => Object.prototype.polluted), undefined);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('a storage that refuses the write keeps the saved preset for the page', async () => {
  const { page } = await openPresetPage(env);
  await page.evaluate((key) => {
    Storage.prototype.setItem = function refuse(k) { if (k === key) throw new Error('full'); };
  }, STORAGE_KEY);
  await saveAs(page, 'Unstored');
  assert.equal(await presetName(page), 'Unstored');
  await page.locator('#presetNext').click();
  await page.locator('#presetPrev').click();
  assert.equal(await presetName(page), 'Unstored');
  await page.close();
});

test('the list opens 6 pixels below the name button, at its left edge, at least 220 pixels wide, at any zoom', async () => {
  const { page } = await openPresetPage(env);
  for (const zoom of ['100', '80']) {
    await page.selectOption('#zoomSelect', zoom);
    const placed = await page.evaluate(() => {
      document.getElementById('presetName').click();
      const b = document.getElementById('presetName').getBoundingClientRect();
      const o = document.getElementById('presetListOverlay').getBoundingClientRect();
      document.getElementById('presetName').click();
      return { left: o.left - b.left, gap: o.top - b.bottom, wide: o.width >= Math.max(b.width, 220 * parseInt(document.getElementById('zoomSelect').value, 10) / 100) - 0.5 };
    });
    assert.ok(Math.abs(placed.left) < 0.5, `${zoom}%: left ${placed.left}`);
    assert.ok(Math.abs(placed.gap - 6 * parseInt(zoom, 10) / 100) < 0.5 || Math.abs(placed.gap - 6) < 0.5, `${zoom}%: gap ${placed.gap}`);
    assert.ok(placed.wide, `${zoom}%: width`);
  }
  await page.close();
});
