// Knobs: readouts in the control's own unit, typed entry through the inverse mapping, drag, mouse wheel and
// double-click, per kind of travel mapping (linear, logarithmic, stepped, scaled, curved).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startBrowser, openPage, lastPush, pushesFor, centreOf, dragUp, knob, readout, knobInput, near, atZoom, nextFrames,
} from './harness.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

async function typeInto(page, id, text, key = 'Enter') {
  await readout(page, id).click();
  await page.keyboard.press('Control+A');
  if (text !== '') await page.keyboard.type(text);
  else await page.keyboard.press('Backspace');
  await page.keyboard.press(key);
}

test('every knob reads its default in the unit it works in, through the engine curve', async () => {
  const { page, errors } = await openPage(env);
  const expected = {
    masterVolume: '0 dB', masterTune: '0 st', glide: '0 ms', arpRate: '8 Hz', arpSwing: '0%', arpGate: '100%',
    osc1Tune: '0 st', osc1Detune: '0 ct', osc1Voices: '1', osc1Spread: '15 ct', fmAmount: '0 Hz',
    filterCutoff: '20.0 kHz', filterResonance: '0.71 Q', lfo1Rate: '2 Hz', lfo1Amount: '50%', lfo2Rate: '4 Hz',
    distDrive: '0%', distTone: '8.52 kHz', distMix: '0%', chorusRate: '1 Hz', chorusDepth: '1.5 ms',
    chorusMix: '0%', flangerRate: '0.25 Hz', flangerDepth: '1.5 ms', flangerFeedback: '40%', delayTime: '300 ms',
    delayFeedback: '25%', reverbSize: '50%', reverbDecay: '1.72 s', reverbPreDelay: '0 ms', reverbLowCut: '20 Hz',
    reverbHighCut: '20.0 kHz', reverbWidth: '100%',
  };
  const shown = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.knob[data-param]')]
    .map((k) => [k.dataset.param, k.nextElementSibling.querySelector('.knob-readout').textContent])));
  for (const [id, text] of Object.entries(expected)) assert.equal(shown[id], text, id);
  // Faders and wheels have no readout.
  assert.equal(await page.locator('.vslider + .knob-readout-wrap, .wheel + .knob-readout-wrap').count(), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the pointer and value arc follow the travel; bipolar arcs grow from zero', async () => {
  const { page } = await openPage(env);
  const dial = (id) => page.evaluate((key) => {
    const k = document.querySelector(`.knob[data-param="${key}"]`);
    return { rot: k.style.getPropertyValue('--rot'), arc: k.querySelector('.knob-value').getAttribute('d') };
  }, id);
  // Volume 0 dB of -24..6 is at 80% of the travel; a bipolar control at zero shows no arc.
  assert.deepEqual(await dial('masterVolume'), { rot: '81deg', arc: '' });
  assert.equal((await dial('filterCutoff')).rot, '135deg');
  assert.equal((await dial('osc1Detune')).rot, '0deg');
  // Full arc from the minimum (225 degrees) to the maximum (495): a large arc.
  assert.equal((await dial('filterCutoff')).arc, 'M 11.49 52.51 A 29 29 0 1 1 52.51 52.51');
  await typeInto(page, 'osc1Detune', '25');
  // +25 ct: from twelve o'clock (zero) a quarter of the half travel clockwise: 360 to 427.5 degrees.
  assert.equal((await dial('osc1Detune')).arc, 'M 32.00 3.00 A 29 29 0 0 1 58.79 20.90');
  await page.close();
});

// Typed entry: [parameter, typed text, stored value, readout afterwards].
const TYPED = [
  ['chorusDepth', '1,5', 0.3, '1.5 ms'],          // comma as decimal point; scaled by 5 ms
  ['flangerDepth', '2.4', 0.8, '2.4 ms'],         // scaled by 3 ms
  ['filterCutoff', '2k', 2000, '2.00 kHz'],        // kilo suffix
  ['filterCutoff', '30000', 20000, '20.0 kHz'],    // clamped to the range
  ['filterCutoff', '999', 999, '999 Hz'],
  ['filterCutoff', '1500', 1500, '1.50 kHz'],
  ['delayTime', '1.5k', 1.5, '1.50 s'],            // typed in ms, stored in s
  ['delayTime', '5', 0.01, '10 ms'],               // below the range
  ['filterResonance', '-5', 0, '0.71 Q'],          // through the Q curve, clamped
  ['filterResonance', '28', 10, '28 Q'],
  ['glide', '1500', 10, '1.50 s'],                 // squared glide curve
  ['glide', '375', 5, '375 ms'],
  ['distTone', '400', 0, '400 Hz'],                // affine tone mapping
  ['distTone', '6.2k', 5, '6.20 kHz'],
  ['masterVolume', '-6.5', -6.5, '-6.5 dB'],
  ['masterTune', '+3', 3, '3 st'],
  ['lfo1Amount', '75', 7.5, '75%'],                // 0-20 scale shown as percent
  ['reverbWidth', '62.5', 0.625, '63%'],
  ['masterVolume', '.5', 0.5, '0.5 dB'],
  ['reverbDecay', '0.5k', 0.6, '600 ms'],
  ['arpRate', '12.345', 12.345, '12.35 Hz'],
  ['osc1Voices', '2.5', 2.5, '3'],                 // not rounded to the step; reads with no decimals
  ['osc1Voices', ' 7 ', 7, '7'],
];

test('a typed value is read in the shown unit, mapped back, clamped and stored', async () => {
  const { page, errors } = await openPage(env);
  await page.locator('[data-toggle="arpOn"]').click();   // ARP starts switched off, closed to the pointer
  for (const [id, typed, stored, shown] of TYPED) {
    await typeInto(page, id, typed);
    near(await lastPush(page, id), stored, Math.abs(stored) * 1e-9 + 1e-9, `${id} <- "${typed}"`);
    assert.equal(await readout(page, id).textContent(), shown, `${id} readout after "${typed}"`);
    assert.equal(await knob(page, id).evaluate((k) => k.classList.contains('editing')), false);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('text that gives no number leaves the parameter and its readout unchanged', async () => {
  const { page } = await openPage(env);
  for (const text of ['12 Hz', 'abc', '', '1e3', '5.', '1 2', 'Infinity', '--3', '3k4', '0x10']) {
    await typeInto(page, 'filterCutoff', text);
    assert.deepEqual(await pushesFor(page, 'filterCutoff'), [], `"${text}" stored something`);
    assert.equal(await readout(page, 'filterCutoff').textContent(), '20.0 kHz');
    assert.equal(await knob(page, 'filterCutoff').evaluate((k) => k.classList.contains('editing')), false);
  }
  await page.close();
});

test('Escape cancels typing; Tab and losing focus commit; keys never reach the page', async () => {
  const { page } = await openPage(env);
  await page.evaluate(() => {
    window.__pageKeys = 0;
    document.addEventListener('keydown', () => { window.__pageKeys++; });
  });
  await typeInto(page, 'delayFeedback', '80', 'Escape');
  assert.deepEqual(await pushesFor(page, 'delayFeedback'), []);
  assert.equal(await readout(page, 'delayFeedback').textContent(), '25%');

  await typeInto(page, 'delayFeedback', '80', 'Tab');
  near(await lastPush(page, 'delayFeedback'), 0.8, 1e-12, 'Tab commits');

  await readout(page, 'delayMix').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('40');
  await page.mouse.click(5, 5);
  near(await lastPush(page, 'delayMix'), 0.4, 1e-12, 'blur commits');
  assert.equal(await page.evaluate(() => window.__pageKeys), 0);
  await page.close();
});

test('the typing field starts from the full value in the shown unit and hides the readout', async () => {
  const { page } = await openPage(env);
  await dragUp(page, knob(page, 'filterCutoff'), -60);   // a non-whole number of hertz, above 1 kHz
  const cutoff = await lastPush(page, 'filterCutoff');
  assert.ok(cutoff > 1000 && !Number.isInteger(cutoff), `cutoff ${cutoff}`);
  await readout(page, 'filterCutoff').click();
  assert.equal(await knobInput(page, 'filterCutoff').inputValue(), String(cutoff));
  assert.equal(await readout(page, 'filterCutoff').isVisible(), false);
  assert.equal(await knobInput(page, 'filterCutoff').isVisible(), true);
  assert.equal(await page.evaluate(() => {
    const i = document.activeElement;
    return i.classList.contains('knob-input') && i.selectionStart === 0 && i.selectionEnd === i.value.length;
  }), true);
  await page.keyboard.press('Escape');
  await readout(page, 'reverbDecay').click();
  assert.equal(await knobInput(page, 'reverbDecay').inputValue(), '1720');
  await page.keyboard.press('Escape');
  await readout(page, 'chorusDepth').click();
  assert.equal(await knobInput(page, 'chorusDepth').inputValue(), '1.5');
  await page.close();
});

test('both fmAmount knobs show the same value', async () => {
  const { page } = await openPage(env);
  await page.locator('#osc2Module .knob[data-param="fmAmount"] + .knob-readout-wrap .knob-readout').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('400');
  await page.keyboard.press('Enter');
  near(await lastPush(page, 'fmAmount'), 2, 1e-12, 'fmAmount');
  const both = await page.evaluate(() => [...document.querySelectorAll('.knob[data-param="fmAmount"]')]
    .map((k) => [k.nextElementSibling.querySelector('.knob-readout').textContent, k.style.getPropertyValue('--rot')]));
  assert.deepEqual(both, [['400 Hz', '-81deg'], ['400 Hz', '-81deg']]);
  await page.close();
});

test('dragging a knob covers its whole range in 220 pixels, in its own travel mapping', async () => {
  const { page } = await openPage(env);
  // Linear: far down reaches the minimum, 220 px up from there the maximum, and no further.
  await dragUp(page, knob(page, 'osc1Spread'), -400);
  assert.equal(await lastPush(page, 'osc1Spread'), 0);
  await dragUp(page, knob(page, 'osc1Spread'), 220);
  near(await lastPush(page, 'osc1Spread'), 100, 1e-9, 'spread at the top');
  await dragUp(page, knob(page, 'osc1Spread'), 50);
  near(await lastPush(page, 'osc1Spread'), 100, 1e-9, 'spread stays at the top');

  // Logarithmic: half the travel of the cutoff is the geometric middle, not rounded.
  await dragUp(page, knob(page, 'filterCutoff'), -110);
  const mid = await lastPush(page, 'filterCutoff');
  near(mid, Math.sqrt(20 * 20000), 0.5, 'cutoff at half travel');
  assert.ok(!Number.isInteger(mid), 'the cutoff drag is not stepped');

  // Stepped: voices move in whole numbers.
  await dragUp(page, knob(page, 'osc1Voices'), 50);
  const voices = await pushesFor(page, 'osc1Voices');
  assert.ok(voices.length > 0 && voices.every(Number.isInteger), `voices ${voices}`);
  assert.equal(voices[voices.length - 1], 4);

  // Scaled: the stored delay time moves in seconds over 0.01..1.5.
  await dragUp(page, knob(page, 'delayTime'), 22);
  near(await lastPush(page, 'delayTime'), 0.3 + 1.49 * 0.1, 1e-3, 'delay time');
  assert.equal(await readout(page, 'delayTime').textContent(), '449 ms');

  // Zoomed, the drag counts the page's pixels: at 80% half a knob's travel is 88 pixels of the screen.
  // (Zoomed, chromium rounds the pointer's position to a grid of about a hundredth of a pixel.)
  await atZoom(page, 80, async () => {
    await dragUp(page, knob(page, 'osc1Spread'), -400);
    await dragUp(page, knob(page, 'osc1Spread'), 110 * 0.8);
  });
  near(await lastPush(page, 'osc1Spread'), 50, 0.01, 'spread after half the travel at 80%');
  await page.close();
});

test('pressing a knob without moving changes nothing', async () => {
  const { page } = await openPage(env);
  const { x, y } = await centreOf(knob(page, 'masterVolume'));
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await pushesFor(page, 'masterVolume'), []);
  await page.close();
});

// One mouse-wheel notch: [parameter, up?, Shift?, stored value after one notch, sideways?]. WebKitGTK
// delivers Shift + wheel as a sideways scroll (deltaX, deltaY 0): it is the same fine notch.
const NOTCHES = [
  ['osc1Voices', true, false, 2],        // 1% of the travel is invisible: one whole voice
  ['masterTune', true, false, 1],        // one semitone
  ['masterTune', true, true, 1],         // Shift's 0.2% is invisible at zero decimals too
  ['masterTune', false, false, -1],
  ['masterVolume', true, false, 0.3],    // 1% of 30 dB shows as 0.3 dB
  ['filterCutoff', false, false, 20 * Math.pow(1000, 0.99)],
  ['glide', true, false, Math.sqrt(1 / 1500) * 10],   // 0.15 ms would read 0 ms: one millisecond instead
  ['reverbPreDelay', true, false, 2],
  ['reverbDecay', true, false, Math.exp(Math.log(0.6) + (Math.log(1.72 / 0.6) / Math.log(8 / 0.6) + 0.01) * Math.log(8 / 0.6))],
  ['filterCutoff', false, true, 20 * Math.pow(1000, 0.998)],
  ['filterCutoff', false, true, 20 * Math.pow(1000, 0.998), true],
  ['masterTune', true, true, 1, true],
  ['masterVolume', false, true, -0.06, true],
];

test('a mouse-wheel notch moves a knob by 1% of its travel or by one shown unit', async () => {
  const { page } = await openPage(env);
  for (const [id, up, shift, expected, sideways] of NOTCHES) {
    await page.reload();
    await page.waitForSelector('.knob-readout');
    const { x, y } = await centreOf(knob(page, id));
    await page.mouse.move(x, y);
    if (shift) await page.keyboard.down('Shift');
    const delta = up ? -100 : 100;
    await page.mouse.wheel(sideways ? delta : 0, sideways ? 0 : delta);
    if (shift) await page.keyboard.up('Shift');
    const what = `${id} ${up ? 'up' : 'down'}${shift ? ' with Shift' : ''}${sideways ? ', sideways' : ''}`;
    await page.waitForFunction((key) => window.__pushes.some(([k]) => k === key), id, { timeout: 5000 })
      .catch(() => assert.fail(`${what}: the notch changed nothing`));
    near(await lastPush(page, id), expected, Math.abs(expected) * 1e-9 + 1e-9, what);
  }
  await page.close();
});

test('a wheel notch at the end of the range or sideways without Shift changes nothing, and the page does not scroll', async () => {
  const { page } = await openPage(env);
  await page.evaluate(() => window.scrollTo(0, 40));
  const { x, y } = await centreOf(knob(page, 'filterCutoff'));
  const before = await page.evaluate(() => window.scrollY);
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, -100);
  await page.mouse.wheel(0, -100);
  await page.mouse.wheel(100, 0);
  await nextFrames(page);
  assert.deepEqual(await pushesFor(page, 'filterCutoff'), []);
  assert.equal(await page.evaluate(() => window.scrollY), before);
  await page.close();
});

test('double-clicking a knob restores its default', async () => {
  const { page } = await openPage(env);
  await typeInto(page, 'reverbDecay', '5000');
  near(await lastPush(page, 'reverbDecay'), 5, 1e-12, 'typed decay');
  await knob(page, 'reverbDecay').dblclick();
  assert.equal(await lastPush(page, 'reverbDecay'), 1.72);
  assert.equal(await readout(page, 'reverbDecay').textContent(), '1.72 s');
  await page.close();
});
