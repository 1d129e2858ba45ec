// The on-screen keyboard (56 keys, velocity from where a key is struck, glissando) and the computer
// keyboard (24 keys, one note per hold, claimed keys), reaching the native side when hosted and the
// preview voices in a plain browser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, atZoom } from './harness.mjs';
import { openHostedPage, allNativeCalls, clearNativeRecord, settle } from './fake-native.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const key = (page, note) => page.locator(`#keyboard [data-note="${note}"]`);

async function keyBox(page, note) {
  const k = key(page, note);
  await k.scrollIntoViewIfNeeded();
  return k.boundingBox();
}

const notes = (page) => allNativeCalls(page, ['noteOn', 'noteOff']);

test('the keyboard has 33 white and 23 black keys from 36 to 91, each black key centred between its neighbours', async () => {
  const { page } = await openPage(env, { observe: false });
  const layout = await page.evaluate(() => {
    const kb = document.getElementById('keyboard');
    const box = (e) => e.getBoundingClientRect();
    const whites = [...kb.querySelectorAll('.wkey')];
    const blacks = [...kb.querySelectorAll('.bkey')];
    return {
      whites: whites.map((k) => Number(k.dataset.note)),
      blacks: blacks.map((k) => Number(k.dataset.note)),
      children: kb.children.length,
      kbLeft: box(kb).left, kbWidth: box(kb).width,
      whiteLefts: whites.map((k) => box(k).left),
      whiteWidths: whites.map((k) => box(k).width),
      blackCentres: blacks.map((k) => {
        const b = box(k);
        const below = kb.querySelector(`.wkey[data-note="${Number(k.dataset.note) - 1}"]`);
        return [b.left + b.width / 2, box(below).right, getComputedStyle(k).zIndex];
      }),
    };
  });
  const black = (n) => [1, 3, 6, 8, 10].includes(n % 12);
  const range = Array.from({ length: 56 }, (_, i) => 36 + i);
  assert.deepEqual(layout.whites, range.filter((n) => !black(n)));
  assert.deepEqual(layout.blacks, range.filter(black));
  assert.equal(layout.children, 56);
  layout.whiteLefts.forEach((left, i) => {
    assert.ok(Math.abs(left - (layout.kbLeft + i * layout.kbWidth / 33)) < 0.5, `white key ${i} in its place`);
    assert.ok(Math.abs(layout.whiteWidths[i] - layout.kbWidth / 33) < 0.5, `white key ${i} width`);
  });
  for (const [centre, line, z] of layout.blackCentres) {
    assert.ok(Math.abs(centre - line) < 0.5, `black key centred on ${line}, is at ${centre}`);
    assert.equal(z, '2');
  }
  await page.close();
});

// [page zoom, note, share of the key's height where it is struck, velocity]
const STRIKES = [
  [100, 60, 0.02, 0.3], [100, 60, 0.25, 0.3], [100, 60, 0.6, 0.6], [100, 60, 0.999, 1],
  [100, 61, 0.5, 0.5],            // measured on the black key's own height
  [80, 60, 0.85, 0.85], [60, 61, 0.7, 0.7],
];

test('a key strike plays the velocity of its height on the key: 0.3 in the top 30 per cent, 1.0 at the bottom edge, at every zoom', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: true } });
  for (const [zoom, note, share] of STRIKES) {
    await atZoom(page, zoom, async () => {
      const b = await keyBox(page, note);
      await page.mouse.move(b.x + b.width / 2, b.y + b.height * share);
      await page.mouse.down();
      await page.mouse.up();
    });
  }
  await settle(page);
  const ons = (await notes(page)).filter(([n]) => n === 'noteOn').map(([, a]) => a);
  assert.equal(ons.length, STRIKES.length);
  ons.forEach(([note, vel], i) => {
    const [zoom, expectedNote, , expected] = STRIKES[i];
    assert.equal(note, expectedNote);
    assert.ok(Math.abs(vel - expected) < 0.02, `strike ${i} at ${zoom}%: velocity ${vel}, expected ${expected}`);
  });
  assert.equal((await notes(page)).filter(([n]) => n === 'noteOff').length, STRIKES.length);
  await page.close();
});

test('dragging across the keys plays each note in turn, ended before the next; off the keyboard the last note holds', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: true } });
  const c = await keyBox(page, 60);
  const e = await keyBox(page, 64);
  const y = c.y + c.height * 0.85;         // lower half: white keys only
  await page.mouse.move(c.x + c.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(e.x + e.width / 2, y, { steps: 12 });
  assert.deepEqual(await key(page, 64).evaluate((k) => k.classList.contains('active')), true);
  await page.mouse.move(e.x + e.width / 2, e.y + e.height + 120, { steps: 4 });   // off the keyboard
  await settle(page);
  const held = (await notes(page)).map(([n, a]) => [n, a[0]]);
  assert.deepEqual(held, [['noteOn', 60], ['noteOff', 60], ['noteOn', 62], ['noteOff', 62], ['noteOn', 64]]);
  await page.mouse.up();
  await settle(page);
  assert.deepEqual((await notes(page)).slice(5).map(([n, a]) => [n, a[0]]), [['noteOff', 64]]);
  assert.equal(await page.locator('#keyboard .active').count(), 0);
  await page.close();
});

// Whether the page claimed each key event, as seen by a listener that runs after the page's own.
function watchClaims() {
  window.__claims = [];
  const watch = (e) => window.__claims.push([e.type, e.key, e.repeat, e.defaultPrevented]);
  window.addEventListener('keydown', watch);
  window.addEventListener('keyup', watch);
}

test('a held computer key plays one note however long it repeats; mapped keys are claimed, others left alone', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: true } });
  await settle(page);
  await page.evaluate(watchClaims);         // after the page has bound its own listeners
  await page.keyboard.down('z');
  await page.keyboard.down('z');            // auto-repeats
  await page.keyboard.down('z');
  assert.equal(await key(page, 60).evaluate((k) => k.classList.contains('active')), true);
  await page.keyboard.up('z');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Z');           // the same note with Shift or Caps Lock
  await page.keyboard.up('Shift');
  await page.keyboard.press('2');
  await page.keyboard.press('u');
  await page.keyboard.press('a');
  await settle(page);
  assert.deepEqual((await notes(page)).map(([n, a]) => [n, ...a]), [
    ['noteOn', 60, 0.9], ['noteOff', 60], ['noteOn', 60, 0.9], ['noteOff', 60],
    ['noteOn', 73, 0.9], ['noteOff', 73], ['noteOn', 83, 0.9], ['noteOff', 83],
  ]);
  assert.equal(await page.locator('#keyboard .active').count(), 0);
  const claims = await page.evaluate(() => window.__claims.filter(([, k]) => k !== 'Shift'));
  assert.deepEqual(claims.filter(([, k]) => k === 'z').map(([t, , r, p]) => [t, r, p]),
    [['keydown', false, true], ['keydown', true, true], ['keydown', true, true], ['keyup', false, true]]);
  assert.deepEqual(claims.filter(([, k]) => k === 'a').map(([t, , , p]) => [t, p]), [['keydown', false], ['keyup', false]]);
  await page.close();
});

test('keys held while the window loses the focus end their notes: no key-up will come for them', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: true } });
  await settle(page);
  await page.keyboard.down('z');
  await page.keyboard.down('x');
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await settle(page);
  assert.deepEqual((await notes(page)).map(([n, a]) => [n, a[0]]),
    [['noteOn', 60], ['noteOn', 62], ['noteOff', 60], ['noteOff', 62]]);
  assert.equal(await page.locator('#keyboard .active').count(), 0);
  // Their late key-ups end nothing a second time; back in the window, the same key plays again.
  await page.keyboard.up('z');
  await page.keyboard.up('x');
  await page.keyboard.press('z');
  await settle(page);
  assert.deepEqual((await notes(page)).slice(4).map(([n, a]) => [n, a[0]]), [['noteOn', 60], ['noteOff', 60]]);
  await page.close();
});

test('typing into a field plays no notes: the tempo field, a typed knob value, the preset name', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: true } });
  await settle(page);
  await page.locator('#bpmDisplay').click();
  await page.keyboard.type('zxc');
  await page.locator('.knob[data-param="osc1Tune"] + .knob-readout-wrap .knob-readout').click();
  await page.keyboard.type('zxc');
  await page.keyboard.press('Escape');
  await page.evaluate(() => { const f = document.getElementById('presetInput'); f.hidden = false; f.focus(); });
  await page.keyboard.type('qwe');
  await settle(page);
  // (A key held before a field took the focus still ends its note on release, so no note can hang.)
  assert.deepEqual(await allNativeCalls(page, ['noteOn']), []);
  await page.evaluate(() => document.activeElement.blur());
  await clearNativeRecord(page);
  await page.keyboard.press('x');
  assert.deepEqual((await notes(page)).map(([n, a]) => [n, a[0]]), [['noteOn', 62], ['noteOff', 62]]);
  await page.close();
});

test('in a plain browser the keys play the preview voices', async () => {
  const { page, errors } = await openPage(env, { observe: false });
  const b = await keyBox(page, 67);
  await page.mouse.move(b.x + b.width / 2, b.y + b.height * 0.9);
  await page.mouse.down();
  const voice = () => page.evaluate(() => {
    const v = window.__synth.voices[0];     // the page opens in mono mode
    return [v.inUse, v.note];
  });
  assert.deepEqual(await voice(), [true, 67]);
  await page.mouse.up();
  assert.deepEqual((await voice())[0], false);
  await page.keyboard.down('x');
  assert.deepEqual(await voice(), [true, 62]);
  await page.keyboard.up('x');
  assert.deepEqual((await voice())[0], false);
  assert.deepEqual(errors, []);
  await page.close();
});

// A web view without an audio sink: the page's AudioContext cannot be created.
function refuseAudioContext() {
  const refuse = function () { throw new Error('no audio sink'); };
  window.AudioContext = refuse;
  window.webkitAudioContext = refuse;
}

test('hosted without a working AudioContext, keys and cables still reach the native side', async () => {
  const { page, errors } = await openHostedPage(env, { replies: { isStandalone: true }, beforeLoad: refuseAudioContext });
  await settle(page);
  await clearNativeRecord(page);
  const b = await keyBox(page, 48);
  await page.mouse.click(b.x + b.width / 2, b.y + b.height * 0.5);
  await page.keyboard.press('c');
  await page.locator('.jack[data-jack="GATE"]').click();
  await page.locator('.jack[data-jack="MOD4"]').click();
  await page.locator('[data-group="osc1Wave"] button[data-value="square"]').click();
  await settle(page);
  const calls = await page.evaluate(() => window.__native.calls.map(([n, a]) => [n, a[0]]));
  assert.deepEqual(calls, [['noteOn', 48], ['noteOff', 48], ['noteOn', 64], ['noteOff', 64], ['patchConnect', 'GATE']]);
  const waves = await page.evaluate(() => window.__native.relayValues.filter(([, id]) => id === 'osc1Wave'));
  assert.deepEqual(waves, [['comboBox', 'osc1Wave', 0.5]]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a second pointer takes the keyboard over: the first note ends, and every note started is ended', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: true } });
  await settle(page);
  await page.evaluate(() => {
    const fire = (type, note, pointerId) => {
      const key = document.querySelector(`#keyboard [data-note="${note}"]`);
      const r = key.getBoundingClientRect();
      key.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerId, clientX: r.left + r.width / 2, clientY: r.bottom - 2 }));
    };
    fire('pointerdown', 60, 1);
    fire('pointerdown', 64, 2);
    fire('pointermove', 62, 1);     // the first pointer no longer plays
    fire('pointerup', 60, 1);
    fire('pointerup', 64, 2);
  });
  await settle(page);
  assert.deepEqual((await notes(page)).map(([n, a]) => [n, a[0]]),
    [['noteOn', 60], ['noteOff', 60], ['noteOn', 64], ['noteOff', 64]]);
  assert.equal(await page.locator('#keyboard .active').count(), 0);
  await page.close();
});

// Pointer and computer key on one note: [what happens, expected note calls by then, notes lit by then].
// "z" plays 60; the pointer plays at the bottom of a key, so only white keys are hit.
const SHARED_NOTE = [
  ['key first, the pointer joins and lets go before the key', [
    ['keydown z', [['noteOn', 60]], [60]],
    ['pointer 60', [['noteOn', 60]], [60]],
    ['keyup z', [['noteOn', 60]], [60]],
    ['pointer up', [['noteOn', 60], ['noteOff', 60]], []],
  ]],
  ['pointer first, the key joins and lets go before the pointer', [
    ['pointer 60', [['noteOn', 60]], [60]],
    ['keydown z', [['noteOn', 60]], [60]],
    ['pointer up', [['noteOn', 60]], [60]],
    ['keyup z', [['noteOn', 60], ['noteOff', 60]], []],
  ]],
  ['a glissando passes over a note the key holds', [
    ['keydown z', [['noteOn', 60]], [60]],
    ['pointer 62', [['noteOn', 60], ['noteOn', 62]], [60, 62]],
    ['pointer 60', [['noteOn', 60], ['noteOn', 62], ['noteOff', 62]], [60]],
    ['pointer 59', [['noteOn', 60], ['noteOn', 62], ['noteOff', 62], ['noteOn', 59]], [59, 60]],
    ['keyup z', [['noteOn', 60], ['noteOn', 62], ['noteOff', 62], ['noteOn', 59], ['noteOff', 60]], [59]],
    ['pointer up', [['noteOn', 60], ['noteOn', 62], ['noteOff', 62], ['noteOn', 59], ['noteOff', 60], ['noteOff', 59]], []],
  ]],
  ['the window loses the focus while both hold the note: the pointer still holds it', [
    ['pointer 60', [['noteOn', 60]], [60]],
    ['keydown z', [['noteOn', 60]], [60]],
    ['blur', [['noteOn', 60]], [60]],
    ['pointer up', [['noteOn', 60], ['noteOff', 60]], []],
  ]],
];

test('a note held by the pointer and a computer key sounds once, until the last of them lets go', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: true } });
  await settle(page);
  for (const [name, steps] of SHARED_NOTE) {
    await clearNativeRecord(page);
    let down = false;
    for (const [step, calls, lit] of steps) {
      const [what, arg] = step.split(' ');
      if (what === 'keydown') await page.keyboard.down(arg);
      else if (what === 'keyup') await page.keyboard.up(arg);
      else if (what === 'blur') await page.evaluate(() => window.dispatchEvent(new Event('blur')));
      else if (arg === 'up') { await page.mouse.up(); down = false; }
      else {
        const b = await keyBox(page, Number(arg));
        await page.mouse.move(b.x + b.width / 2, b.y + b.height * 0.9, { steps: down ? 6 : 1 });
        if (!down) await page.mouse.down();
        down = true;
      }
      await settle(page);
      assert.deepEqual((await notes(page)).map(([n, a]) => [n, a[0]]), calls, `${name}: after ${step}`);
      const shown = await page.evaluate(() => [...document.querySelectorAll('#keyboard .active')].map((k) => Number(k.dataset.note)).sort());
      assert.deepEqual(shown, lit, `${name}: keys lit after ${step}`);
    }
  }
  await page.close();
});
