// Faders, wheels, button groups, switches, selects, the rate/division swaps, the XY pad and the tempo field:
// each writes the store in the page value form and reaches the native side through the bridge seam.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, lastPush, pushesFor, centreOf, dragUp, mapTravel, knob, near, atZoom, nextFrames } from './harness.mjs';
import { GROUPS } from './panel-tables.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const pos = (page, id) => page.locator(`[data-param="${id}"]`).first().evaluate((e) => e.style.getPropertyValue('--pos'));

test('a fader covers its range in 140 pixels and draws its position', async () => {
  const { page, errors } = await openPage(env);
  const fader = page.locator('.vslider[data-param="mixOsc1"]');
  assert.equal(await pos(page, 'mixOsc1'), '70%');
  await dragUp(page, fader, -200);
  assert.equal(await lastPush(page, 'mixOsc1'), 0);
  assert.equal(await pos(page, 'mixOsc1'), '0%');
  await dragUp(page, fader, 140);
  near(await lastPush(page, 'mixOsc1'), 10, 1e-9, 'fader top');
  assert.equal(await pos(page, 'mixOsc1'), '100%');
  await dragUp(page, page.locator('.vslider[data-param="envSustain"]'), -31);
  near(await lastPush(page, 'envSustain'), 6.5 - 10 * 31 / 140, 1e-6, 'envelope fader');
  // A wheel notch moves by 1% of the travel; a double-click restores the default.
  const { x, y } = await centreOf(fader);
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, 100);
  near(await lastPush(page, 'mixOsc1'), 9.9, 1e-9, 'notch down');
  await fader.dblclick();
  assert.equal(await lastPush(page, 'mixOsc1'), 7);
  assert.equal(await pos(page, 'mixOsc1'), '70%');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the pitch wheel springs back to centre on release and ignores the mouse wheel; the mod wheel stays', async () => {
  const { page } = await openPage(env);
  const pitch = page.locator('#pitchWheel');
  const mod = page.locator('#modWheel');
  assert.equal(await pos(page, 'pitchWheel'), '50%');
  const { x, y } = await centreOf(pitch);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y - 35, { steps: 5 });
  near(await lastPush(page, 'pitchWheel'), 0.5, 1e-9, 'bent while held');
  assert.equal(await pos(page, 'pitchWheel'), '75%');
  await page.mouse.up();
  assert.equal(await lastPush(page, 'pitchWheel'), 0);
  assert.equal(await pos(page, 'pitchWheel'), '50%');
  const sent = (await pushesFor(page, 'pitchWheel')).length;
  await page.mouse.wheel(0, -100);
  await nextFrames(page);
  assert.equal((await pushesFor(page, 'pitchWheel')).length, sent);

  await dragUp(page, mod, 70);
  near(await lastPush(page, 'modWheel'), 0.5, 1e-9, 'mod wheel');
  assert.equal(await pos(page, 'modWheel'), '50%');
  const m = await centreOf(mod);
  await page.mouse.move(m.x, m.y);
  await page.mouse.wheel(0, -100);
  near(await lastPush(page, 'modWheel'), 0.51, 1e-9, 'mod wheel notch');
  await page.close();
});

test('each button of a group lights alone and stores its choice in the page value form', async () => {
  const { page, errors } = await openPage(env);
  await page.locator('[data-toggle="arpOn"]').click();   // ARP starts switched off, closed to the pointer
  for (const [id, panel, choices] of GROUPS) {
    for (const [, value] of choices) {
      await page.locator(`${panel} [data-group="${id}"] button[data-value="${value}"]`).click();
      const stored = await lastPush(page, id);
      const expected = /^-?\d+(\.\d+)?$/.test(value) ? Number(value) : value;
      assert.equal(stored, expected, `${id} = ${value}`);
      assert.equal(typeof stored, typeof expected, `${id} keeps ${typeof expected}s`);
      const lit = await page.locator(`[data-group="${id}"] button.active`).evaluateAll((bs) => bs.map((b) => b.dataset.value));
      assert.deepEqual(lit, [value], `${id} lit`);
    }
  }
  assert.deepEqual(errors, []);
  await page.close();
});

const SECTIONS = ['arpOn', 'osc1On', 'osc2On', 'subNoiseOn', 'filterOn', 'modOn', 'distOn', 'chorusOn', 'flangerOn',
  'xyPadOn', 'delayOn', 'reverbOn', 'eqOn'];

test('a section switch turns its panel off and on, dimming it and closing it to the pointer', async () => {
  const { page } = await openPage(env);
  for (const id of SECTIONS) {
    const sw = page.locator(`.section-switch[data-toggle="${id}"]`);
    const panel = sw.locator('xpath=ancestor::section[contains(@class,"module")]');
    const wasOn = await sw.evaluate((b) => b.classList.contains('active'));
    for (const on of [!wasOn, wasOn]) {
      await sw.click();
      assert.equal(await lastPush(page, id), on, id);
      assert.equal(await sw.evaluate((b) => b.classList.contains('active')), on, `${id} lit`);
      assert.equal(await panel.evaluate((m) => m.classList.contains('bypassed')), !on, `${id} panel bypassed`);
    }
  }
  // Off: the body is dimmed and deaf, the head (with its switch) is not.
  await page.locator('[data-toggle="chorusOn"]').click();
  const look = await page.evaluate(() => {
    const m = document.querySelector('.module-chorus');
    const body = getComputedStyle(m.querySelector('.module-body'));
    const head = getComputedStyle(m.querySelector('.panel-head'));
    const k = m.querySelector('.knob').getBoundingClientRect();
    const hit = document.elementFromPoint(k.x + k.width / 2, k.y + k.height / 2);
    return { bodyOpacity: body.opacity, bodyPointer: body.pointerEvents, headOpacity: head.opacity, knobHit: !!hit.closest('.knob') };
  });
  assert.deepEqual(look, { bodyOpacity: '0.4', bodyPointer: 'none', headOpacity: '1', knobHit: false });
  const { x, y } = await centreOf(knob(page, 'chorusRate'));
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, -100);
  await dragUp(page, knob(page, 'chorusRate'), 40);
  assert.deepEqual(await pushesFor(page, 'chorusRate'), []);
  await page.close();
});

test('switch buttons light and store true and false', async () => {
  const { page } = await openPage(env);
  await page.locator('[data-toggle="arpOn"]').click();
  for (const id of ['arpSync', 'osc2Sync', 'pitchEnvOn', 'lfo1ModWheelLink', 'lfo2ModWheelLink', 'modSync',
    'distFilterOn', 'distStereo', 'distOversample', 'delaySync', 'reverbFreeze']) {
    const b = page.locator(`.toggle-btn[data-toggle="${id}"]`);
    await b.click();
    assert.equal(await lastPush(page, id), true, id);
    assert.equal(await b.evaluate((e) => e.classList.contains('active')), true);
    await b.click();
    assert.equal(await lastPush(page, id), false, id);
    assert.equal(await b.evaluate((e) => e.classList.contains('active')), false);
  }
  // The invisible sync button in OSC 1 has no parameter and cannot be reached.
  const ghost = await page.evaluate(() => {
    const row = document.querySelector('#osc1Module .osc-sync-row');
    return { hidden: getComputedStyle(row).visibility, aria: row.getAttribute('aria-hidden'), tab: row.querySelector('button').tabIndex, param: row.querySelector('button').dataset.toggle };
  });
  assert.deepEqual(ghost, { hidden: 'hidden', aria: 'true', tab: -1, param: undefined });
  await page.close();
});

test('a sync switch swaps its rate or time knob for the division select', async () => {
  const { page } = await openPage(env);
  await page.locator('[data-toggle="arpOn"]').click();
  const swaps = { arpSync: ['arpRate'], modSync: ['lfo1Rate', 'lfo2Rate'], delaySync: ['delayTime'] };
  const divisions = { arpRate: 'arpDivision', lfo1Rate: 'lfo1Division', lfo2Rate: 'lfo2Division', delayTime: 'delayDivision' };
  for (const [sync, knobs] of Object.entries(swaps)) {
    for (const on of [true, false]) {
      await page.locator(`.toggle-btn[data-toggle="${sync}"]`).click();
      for (const id of knobs) {
        assert.equal(await knob(page, id).isVisible(), !on, `${id} knob with ${sync} ${on}`);
        assert.equal(await page.locator(`select[data-select-param="${divisions[id]}"]`).isVisible(), on, `${divisions[id]} with ${sync} ${on}`);
      }
      const synced = await page.locator(`.rate-div-swap[data-sync-toggle="${sync}"]`).evaluateAll((s) => s.map((e) => e.classList.contains('is-synced')));
      assert.deepEqual(synced, knobs.map(() => on));
    }
  }
  await page.close();
});

test('selects store their option value; the bend range as a number', async () => {
  const { page } = await openPage(env);
  await page.locator('[data-toggle="modSync"]').click();
  await page.locator('[data-toggle="delaySync"]').click();
  await page.locator('[data-toggle="arpOn"]').click();
  await page.locator('[data-toggle="arpSync"]').click();
  for (const [id, value] of [['lfo1Division', '1/8t'], ['lfo2Division', '1/16'], ['delayDivision', '1/4t'], ['arpDivision', '1/1']]) {
    await page.locator(`select[data-select-param="${id}"]`).selectOption(value);
    assert.equal(await lastPush(page, id), value, id);
  }
  await page.locator('select[data-select-param="pitchBendRange"]').selectOption('12');
  assert.equal(await lastPush(page, 'pitchBendRange'), 12);
  await page.locator('select[data-select-param="pitchBendRange"]').selectOption('0');
  assert.equal(await lastPush(page, 'pitchBendRange'), 0);
  await page.close();
});

const XY_TARGETS = ['chorusDepth', 'flangerDepth', 'filterCutoff', 'filterResonance', 'distDrive', 'distMix',
  'delayMix', 'reverbMix', 'lfo1Amount', 'masterVolume', 'lfo1Rate', 'lfo2Rate', 'lfo2Amount', 'chorusRate',
  'flangerRate', 'flangerFeedback', 'distTone', 'envAttack', 'envRelease', 'mixOsc2'];

async function padPoint(page, nx, ny) {
  const box = await page.locator('#modFxXY').boundingBox();
  return { x: box.x + nx * box.width, y: box.y + (1 - ny) * box.height };
}

test('the XY pad offers its twenty targets and moves each through that target control\'s travel', async () => {
  const { page, errors } = await openPage(env);
  const options = await page.evaluate(() => ['xyTargetX', 'xyTargetY'].map((id) => {
    const s = document.getElementById(id);
    return { values: [...s.options].map((o) => o.value), texts: [...s.options].map((o) => o.textContent), value: s.value };
  }));
  assert.deepEqual(options.map((o) => o.values), [XY_TARGETS, XY_TARGETS]);
  assert.deepEqual(options.map((o) => o.value), ['chorusDepth', 'flangerDepth']);
  assert.deepEqual(options[0].texts.slice(0, 4), ['CHORUS DEPTH', 'FLANGER DEPTH', 'FILTER CUTOFF', 'FILTER RESO']);
  assert.deepEqual(options[0].texts.slice(-3), ['AMP ATTACK', 'AMP RELEASE', 'MIX OSC 2']);

  // The dot starts where chorus depth 0.3 and flanger depth 0.5 sit on their knobs.
  assert.deepEqual(await page.evaluate(() => { const d = document.querySelector('.xy-pad-dot'); return [d.style.left, d.style.bottom]; }), ['30%', '50%']);

  for (let i = 0; i < XY_TARGETS.length; i++) {
    const tx = XY_TARGETS[i];
    const ty = XY_TARGETS[(i + 7) % XY_TARGETS.length];
    await page.selectOption('#xyTargetX', tx);
    await page.selectOption('#xyTargetY', ty);
    const [ax, ay] = await page.evaluate(([a, b]) => [a, b].map((id) => ({ ...document.querySelector(`[data-param="${id}"]`).dataset })), [tx, ty]);
    const { x, y } = await padPoint(page, 0.25, 0.75);
    await page.mouse.click(x, y);
    const gx = await lastPush(page, tx);
    const gy = await lastPush(page, ty);
    near(gx, mapTravel(ax, 0.25), Math.abs(mapTravel(ax, 0.25)) * 1e-6 + 1e-9, `X on ${tx}`);
    near(gy, mapTravel(ay, 0.75), Math.abs(mapTravel(ay, 0.75)) * 1e-6 + 1e-9, `Y on ${ty}`);
    const dot = await page.evaluate(() => { const d = document.querySelector('.xy-pad-dot'); return [parseFloat(d.style.left), parseFloat(d.style.bottom)]; });
    near(dot[0], 25, 0.01, `dot left for ${tx}`);
    near(dot[1], 75, 0.01, `dot bottom for ${ty}`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('XY pad: a drag follows the pointer, Y wins on a shared target, and an off pad ignores the pointer', async () => {
  const { page } = await openPage(env);
  // Changing a target alone changes no parameter.
  await page.selectOption('#xyTargetX', 'delayMix');
  assert.deepEqual(await page.evaluate(() => window.__pushes), []);

  await page.selectOption('#xyTargetY', 'reverbMix');
  const a = await padPoint(page, 0.1, 0.1);
  const b = await padPoint(page, 0.9, 0.6);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 6 });
  await page.mouse.move(b.x + 500, b.y - 500, { steps: 2 });   // beyond the pad: held at the corner
  await page.mouse.up();
  near(await lastPush(page, 'delayMix'), 1, 1e-9, 'X clamped at the right edge');
  near(await lastPush(page, 'reverbMix'), 1, 1e-9, 'Y clamped at the top');
  assert.ok((await pushesFor(page, 'delayMix')).length >= 6, 'the drag moved the value along');

  // Zoomed, the pad still reads the point under the pointer (to chromium's grid for a zoomed pointer).
  await atZoom(page, 80, async () => {
    const z = await padPoint(page, 0.3, 0.6);
    await page.mouse.click(z.x, z.y);
  });
  near(await lastPush(page, 'delayMix'), 0.3, 1e-4, 'X at 80%');
  near(await lastPush(page, 'reverbMix'), 0.6, 1e-4, 'Y at 80%');

  await page.selectOption('#xyTargetX', 'distMix');
  await page.selectOption('#xyTargetY', 'distMix');
  const c = await padPoint(page, 0.2, 0.8);
  await page.mouse.click(c.x, c.y);
  near(await lastPush(page, 'distMix'), 0.8, 1e-6, 'Y wins');

  await page.locator('[data-toggle="xyPadOn"]').click();
  assert.equal(await lastPush(page, 'xyPadOn'), false);
  const sent = (await page.evaluate(() => window.__pushes.length));
  await page.mouse.click(c.x, c.y);
  assert.equal(await page.evaluate(() => window.__pushes.length), sent);
  await page.close();
});

async function dragBpm(page, dy, steps = Math.max(2, Math.ceil(Math.abs(dy) / 10))) {
  const field = page.locator('#bpmDisplay');
  const { x, y } = await centreOf(field);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y - dy, { steps });
  await page.mouse.up();
}

async function typeBpm(page, text) {
  await page.locator('#bpmDisplay').click();
  await page.keyboard.press('Control+A');
  if (text === '') await page.keyboard.press('Backspace');
  else await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

test('the tempo field drags at half a BPM per pixel from 3 pixels on and stops at 40 and 240', async () => {
  const { page } = await openPage(env);
  const field = page.locator('#bpmDisplay');
  await dragBpm(page, 2);
  assert.deepEqual(await pushesFor(page, 'bpm'), []);
  assert.equal(await field.inputValue(), '120');
  await dragBpm(page, 10);
  assert.equal(await lastPush(page, 'bpm'), 125);
  assert.equal(await field.inputValue(), '125');
  await dragBpm(page, 40, 1);   // a flick: its first move already lies outside the 26 px field
  assert.equal(await lastPush(page, 'bpm'), 145);
  await dragBpm(page, 600);     // far beyond the field: the drag keeps following
  assert.equal(await lastPush(page, 'bpm'), 240);
  await dragBpm(page, -900);
  assert.equal(await lastPush(page, 'bpm'), 40);
  assert.ok((await pushesFor(page, 'bpm')).every(Number.isInteger));

  // Zoomed, the pixels are the page's: at 60% 1.5 pixels of the screen are 2.5 of the page, 6 are 10.
  await atZoom(page, 60, async () => {
    await dragBpm(page, 1.5);
    assert.equal(await lastPush(page, 'bpm'), 40);
    await dragBpm(page, 6);
    assert.equal(await lastPush(page, 'bpm'), 45);
  });
  await page.close();
});

test('typed tempo is read as a whole number and clamped; text that is no number keeps the tempo', async () => {
  const { page } = await openPage(env);
  const field = page.locator('#bpmDisplay');
  for (const [typed, tempo] of [['abc', 120], ['300', 240], ['99.7', 99], ['', 99], ['12', 40], ['-5', 40],
    [' 133 ', 133], ['1e9', 40], ['NaN', 40], ['88bpm', 88]]) {
    await typeBpm(page, typed);
    assert.equal(await field.inputValue(), String(tempo), `field after "${typed}"`);
    const pushed = await lastPush(page, 'bpm');
    assert.equal(pushed, tempo, `tempo after "${typed}"`);
  }
  assert.ok((await pushesFor(page, 'bpm')).every((v) => Number.isInteger(v) && v >= 40 && v <= 240));
  assert.equal(await field.evaluate((f) => document.activeElement === f), false, 'Enter leaves the field');
  await page.close();
});
