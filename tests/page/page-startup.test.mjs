// The page's start-up inside the plug-in: it shows the engine's values and cables as they are and writes
// the same values back once, takes the native version, builds the Panic button, binds the computer
// keyboard or the focus hand-back by the native answer, keeps redrawing the cables, and lets a failing
// step or a failing native call cost only itself.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, readout, centreOf } from './harness.mjs';
import { openHostedPage, openPageWithBridge, editorRelays, relayValues, nativeCalls, clearNativeRecord, settle } from './fake-native.mjs';

let env;
let relays;
before(async () => {
  env = await startBrowser();
  relays = await editorRelays();
});
after(async () => { await env.close(); });

// The reply of "getAllParams" for an engine at its catalogue defaults, with some values changed by the host.
function engineSnapshot(changes) {
  const snap = {};
  for (const [id, r] of Object.entries(relays.sliders)) snap[id] = r.value;
  for (const [id, r] of Object.entries(relays.combos)) snap[id] = r.index;
  for (const [id, r] of Object.entries(relays.toggles)) snap[id] = r.value;
  return Object.assign(snap, changes);
}

const HOST_CHANGES = {
  filterCutoff: 632, masterVolume: -6, bpm: 133, osc1Octave: 0.5,
  voiceMode: 0, osc1Wave: 2, pitchBendRange: 12, eqLowSlope: 3,
  arpOn: true, filterOn: false, modSync: true,
};

const ENGINE_CABLES = [['LFO1_OUT', 'MOD3'], ['ENV_OUT', 'PITCH2'], ['OSC1', 'MOD4']];

test('a hosted page shows the engine\'s values and cables after load and writes back exactly those values once', async () => {
  const snapshot = engineSnapshot(HOST_CHANGES);
  const { page, errors, consoleErrors } = await openHostedPage(env, {
    replies: { getAllParams: snapshot, getPatchConnections: ENGINE_CABLES, isStandalone: true },
  });
  await settle(page);

  // The controls show the host's values.
  assert.equal(await readout(page, 'filterCutoff').textContent(), '632 Hz');
  assert.equal(await readout(page, 'masterVolume').textContent(), '-6 dB');
  const shown = await page.evaluate(() => ({
    voiceMode: document.querySelector('[data-group="voiceMode"] button.active')?.dataset.value,
    osc1Wave: document.querySelector('[data-group="osc1Wave"] button.active')?.dataset.value,
    osc1Octave: document.querySelectorAll('[data-group="osc1Octave"] button.active').length,
    eqLowSlope: document.querySelector('[data-group="eqLowSlope"] button.active')?.dataset.value,
    arpOn: document.querySelector('[data-toggle="arpOn"]').classList.contains('active'),
    arpBypassed: document.querySelector('[data-toggle="arpOn"]').closest('.module').classList.contains('bypassed'),
    filterBypassed: document.querySelector('[data-toggle="filterOn"]').closest('.module').classList.contains('bypassed'),
    lfoSynced: [...document.querySelectorAll('.rate-div-swap[data-sync-toggle="modSync"]')].every((s) => s.classList.contains('is-synced')),
    bend: document.querySelector('select[data-select-param="pitchBendRange"]').value,
    bpm: document.getElementById('bpmDisplay').value,
  }));
  assert.deepEqual(shown, {
    voiceMode: 'poly', osc1Wave: 'triangle', osc1Octave: 0, eqLowSlope: '48', arpOn: true, arpBypassed: false,
    filterBypassed: true, lfoSynced: true, bend: '12', bpm: '133',
  });

  // Every relay hears back the value the engine holds, once.
  const sent = await relayValues(page);
  const expected = [
    ...Object.keys(relays.sliders).map((id) => ['slider', id, snapshot[id]]),
    ...Object.entries(relays.combos).map(([id, r]) => ['comboBox', id, snapshot[id] / (r.choices.length - 1)]),
    ...Object.keys(relays.toggles).map((id) => ['toggle', id, snapshot[id]]),
  ];
  const key = ([kind, id]) => kind + ':' + id;
  assert.deepEqual(sent.map(key).sort(), expected.map(key).sort());
  const byKey = new Map(sent.map((e) => [key(e), e[2]]));
  for (const e of expected) {
    const got = byKey.get(key(e));
    if (typeof e[2] === 'number') assert.ok(Math.abs(got - e[2]) < 1e-4, `${key(e)}: ${got} written back, engine holds ${e[2]}`);
    else assert.equal(got, e[2], key(e));
  }

  // The engine's cables are drawn and marked at once, under the names the engine returns.
  const jacks = await page.evaluate(() => [...document.querySelectorAll('.jack.connected')].map((j) => j.dataset.jack).sort());
  assert.deepEqual(jacks, ['ENV_OUT', 'LFO1_OUT', 'MOD3', 'MOD4', 'OSC1', 'PITCH2']);
  assert.equal(await page.locator('#cableLayer path').count(), 3);
  assert.deepEqual(await nativeCalls(page, 'patchConnect'), ENGINE_CABLES);
  assert.deepEqual(await nativeCalls(page, 'patchClear'), []);
  assert.deepEqual(errors, []);
  assert.deepEqual(consoleErrors, []);
  await page.close();
});

// (Before the tests that put a fake clock into the shared browser context.)
// Runs in the page before its own scripts: notes each time the root's "awaiting-engine-values" class
// comes or goes, whether the engine's values were applied by then, and when.
function recordValuesHold() {
  window.__hold = [];
  let held = false;
  new MutationObserver(() => {
    const now = document.documentElement.classList.contains('awaiting-engine-values');
    if (now === held) return;
    held = now;
    window.__hold.push({ state: now ? 'held' : 'shown', applied: performance.getEntriesByName('vantaro:params-applied').length > 0,
      at: performance.now() });
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['class'] });
}

const holdRecord = (page) => page.evaluate(() => window.__hold.map(({ state, applied }) => [state, applied]));
const bodyVisibility = (page) => page.evaluate(() => getComputedStyle(document.body).visibility);

test('hosted, the panel is first drawn with the engine\'s values, or 3 s on without them; a plain page is not held', async () => {
  const answered = await openHostedPage(env, { replies: { getAllParams: engineSnapshot(HOST_CHANGES) }, beforeLoad: recordValuesHold });
  await answered.page.waitForFunction(() => window.__hold.length === 2);
  assert.deepEqual(await holdRecord(answered.page), [['held', false], ['shown', true]]);
  assert.equal(await bodyVisibility(answered.page), 'visible');
  await answered.page.close();

  // Opening waits for the panel to be visible, so it returns only once the wait is over.
  const silent = await openHostedPage(env, { replies: { getAllParams: 'never' }, beforeLoad: recordValuesHold });
  assert.deepEqual(await holdRecord(silent.page), [['held', false], ['shown', false]]);
  const waited = await silent.page.evaluate(() => window.__hold[1].at - window.__hold[0].at);
  assert.ok(waited >= 3000, `shown ${waited} ms after the page held it`);
  assert.equal(await bodyVisibility(silent.page), 'visible');
  await silent.page.close();

  const plain = await openPage(env, { observe: false, init: recordValuesHold });
  assert.deepEqual(await holdRecord(plain.page), []);
  assert.equal(await bodyVisibility(plain.page), 'visible');
  await plain.page.close();
});

test('the version corner shows the native version when the engine gives one, else the page\'s own', async () => {
  const plain = await openPage(env, { observe: false });
  assert.equal(await plain.page.locator('#version').textContent(), 'v0.1.29');
  await plain.page.close();
  for (const [reply, shown] of [
    [{ version: '0.2.0', updateCheck: true, update: '' }, 'v0.2.0'],
    [{ version: '', updateCheck: true, update: '' }, 'v0.1.29'],
    ['never', 'v0.1.29'],
  ]) {
    const { page } = await openHostedPage(env, { replies: { getViewState: reply } });
    await settle(page);
    assert.equal(await page.locator('#version').textContent(), shown, JSON.stringify(reply));
    await page.close();
  }
});

test('hosted, a Panic button sits before the power group and calls the native panic; a plain page has none', async () => {
  const { page } = await openHostedPage(env);
  const button = await page.evaluate(() => {
    const b = document.getElementById('vantPanicButton');
    return b && {
      parent: b.parentElement.id, beforePower: !!b.nextElementSibling.querySelector('#btnPower'),
      type: b.type, text: b.textContent, title: b.title, className: b.className,
    };
  });
  assert.deepEqual(button, {
    parent: 'header-controls', beforePower: true, type: 'button', text: 'Panic',
    title: 'Stop alle hangende noten', className: 'action warn',
  });
  await page.locator('#vantPanicButton').click();
  assert.deepEqual(await nativeCalls(page, 'panic'), [[]]);
  await page.close();

  const plain = await openPage(env, { observe: false });
  assert.equal(await plain.page.locator('#vantPanicButton').count(), 0);
  await plain.page.close();
});

// A bridge whose panic member cannot even be read: building the Panic button throws.
const BROKEN_PANIC_BRIDGE = `
  window.__vantBridge = {
    pushParam() {},
    get panicFn() { throw new Error('broken bridge'); },
  };
`;

test('a failing start-up step is reported as "Vantaro: <step> failed -" and every later step still runs', async () => {
  const { page, errors, consoleErrors } = await openPageWithBridge(env, BROKEN_PANIC_BRIDGE);
  assert.deepEqual(errors, []);
  assert.equal(consoleErrors.length, 1);
  const [report] = consoleErrors;
  assert.equal(report.args.length, 2, 'the step\'s name, then the thrown error');
  assert.equal(await report.args[0].jsonValue(), 'Vantaro: initPanicButton failed -');
  assert.match(await report.args[1].evaluate((e) => e.message), /broken bridge/);
  const built = await page.evaluate(() => ({
    dials: document.querySelectorAll('.knob > svg.knob-dial-svg').length,
    keys: document.querySelectorAll('#keyboard .wkey, #keyboard .bkey').length,
    patchBay: typeof window.__redrawCables === 'function',
    version: document.getElementById('version').textContent,
    panic: !!document.getElementById('vantPanicButton'),
  }));
  assert.deepEqual(built, { dials: 42, keys: 56, patchBay: true, version: 'v0.1.29', panic: false });
  await page.close();
});

// Every native call fails: the page loads as it would without answers and reports nothing.
const REJECTING_BRIDGE = `
  const fail = () => Promise.reject(new Error('native side gone'));
  window.__vantBridge = {
    pushParam() {}, pushAllParams() {},
    noteOnFn(a) { window.__calls.push(['noteOn', a]); return fail(); },
    noteOffFn: fail, patchConnectFn: fail, patchDisconnectFn: fail, getPatchConnectionsFn: fail,
    panicFn: fail, isStandaloneFn: fail, getAllParamsFn: fail, giveFocusToHostFn: fail,
    getViewStateFn: fail, setUpdateCheckFn: fail,
  };
`;

test('rejected native calls are ignored: the page starts, the Panic button works, and no key handler is bound', async () => {
  const { page, errors, consoleErrors } = await openPageWithBridge(env, REJECTING_BRIDGE);
  await settle(page);
  await page.locator('#vantPanicButton').click();
  await page.locator('.jack[data-jack="OSC1"]').click();
  await page.locator('.jack[data-jack="PITCH1"]').click();
  await page.locator('.jack[data-jack="PITCH1"]').click();
  await page.keyboard.press('z');
  const { x, y } = await centreOf(page.locator('.wkey[data-note="60"]'));
  await page.mouse.click(x, y);
  await settle(page);
  // Only the on-screen key reached the native side; the computer key is bound to nothing.
  assert.deepEqual(await page.evaluate(() => window.__calls.map(([n, a]) => [n, a[0]])), [['noteOn', 60]]);
  assert.equal(await page.locator('#version').textContent(), 'v0.1.29');
  assert.deepEqual(errors, []);
  assert.deepEqual(consoleErrors, []);
  await page.close();
});

test('standalone binds the computer keyboard; in a plug-in host clicks hand the focus back instead', async () => {
  const standalone = await openHostedPage(env, { replies: { isStandalone: true } });
  await settle(standalone.page);
  await standalone.page.keyboard.press('z');
  await standalone.page.locator('.knob[data-param="osc1Tune"]').click();
  await settle(standalone.page);
  assert.deepEqual(await nativeCalls(standalone.page, 'noteOn'), [[60, 0.9]]);
  assert.deepEqual(await nativeCalls(standalone.page, 'noteOff'), [[60]]);
  assert.deepEqual(await nativeCalls(standalone.page, 'giveFocusToHost'), []);
  await standalone.page.close();

  const { page } = await openHostedPage(env, { replies: { isStandalone: false } });
  await settle(page);
  await page.keyboard.press('z');
  assert.deepEqual(await nativeCalls(page, 'noteOn'), [], 'the host plays the computer keyboard');
  await page.locator('.knob[data-param="osc1Tune"]').click();
  await settle(page);
  assert.equal((await nativeCalls(page, 'giveFocusToHost')).length, 1, 'a click on a knob hands the focus back');
  // A field being edited keeps the focus: the tempo field and a knob's typed value.
  await page.locator('#bpmDisplay').click();
  await page.locator('.knob[data-param="osc1Tune"] + .knob-readout-wrap .knob-readout').click();
  await settle(page);
  assert.equal((await nativeCalls(page, 'giveFocusToHost')).length, 1);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'knob-input');
  await page.close();

  // No answer at all: neither is bound.
  const silent = await openHostedPage(env, { replies: { isStandalone: 'never' } });
  await settle(silent.page);
  await silent.page.keyboard.press('z');
  await silent.page.locator('.knob[data-param="osc1Tune"]').click();
  await settle(silent.page);
  assert.deepEqual(await nativeCalls(silent.page, 'noteOn'), []);
  assert.deepEqual(await nativeCalls(silent.page, 'giveFocusToHost'), []);
  await silent.page.close();
});

test('the cables are redrawn every 400 ms from start-up on', async () => {
  const { page } = await openHostedPage(env, { replies: { getPatchConnections: [['LFO2_OUT', 'MIX_IN']] } });
  await page.waitForSelector('#cableLayer path', { state: 'attached' });
  await page.evaluate(() => document.getElementById('cableLayer').replaceChildren());
  await page.waitForSelector('#cableLayer path', { state: 'attached', timeout: 1000 });
  assert.equal(await page.locator('#cableLayer path').count(), 1);
  await page.close();
});

test('in a plug-in host the page hands the focus back whenever the web view gains it', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: false } });
  await settle(page);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  assert.equal((await nativeCalls(page, 'giveFocusToHost')).length, 1);
  await page.locator('#bpmDisplay').focus();
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  assert.equal((await nativeCalls(page, 'giveFocusToHost')).length, 1, 'a field being edited keeps it');
  await page.close();
});

// The recipe a test through the real web view uses: script alone, no pointer or keyboard of its own.
test('script alone drives a hosted page: a key, a cable, a parameter and Panic reach the native side', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: false } });
  await page.waitForFunction(() => !!document.getElementById('vantPanicButton')
    && document.querySelectorAll('#keyboard .wkey').length === 33);
  await clearNativeRecord(page);
  await page.evaluate(() => {
    const key = document.querySelector('#keyboard [data-note="60"]');
    const r = key.getBoundingClientRect();
    const at = { bubbles: true, clientX: r.left + r.width / 2, clientY: r.top + r.height * 0.8, pointerId: 1 };
    key.dispatchEvent(new PointerEvent('pointerdown', at));
    key.dispatchEvent(new PointerEvent('pointerup', at));
    document.querySelector('.jack[data-jack="LFO1_OUT"]').click();
    document.querySelector('.jack[data-jack="PITCH1"]').click();
    window.__vantBridge.pushParam('filterCutoff', 1000);
    document.getElementById('vantPanicButton').click();
  });
  await settle(page);
  const calls = (await page.evaluate(() => window.__native.calls)).filter(([n]) => n !== 'giveFocusToHost');
  assert.equal(calls[0][0], 'noteOn');
  assert.equal(calls[0][1][0], 60);
  assert.ok(Math.abs(calls[0][1][1] - 0.8) < 0.01);
  assert.deepEqual(calls.slice(1), [['noteOff', [60]], ['patchConnect', ['LFO1_OUT', 'PITCH1']], ['panic', []]]);
  const cutoff = (await relayValues(page)).filter(([, id]) => id === 'filterCutoff');
  assert.deepEqual(cutoff, [['slider', 'filterCutoff', 1000]]);
  await page.close();
});

test('the update announcement asks the native side 2.5 s and 9 s after start-up', async () => {
  const { page } = await openHostedPage(env, {
    replies: { getViewState: { version: '0.1.29', updateCheck: true, update: '' } },
    prepare: async (p) => {               // time stands still until the test moves it
      await p.clock.install({ time: 0 });
      await p.clock.pauseAt(1000);
    },
  });
  await page.clock.runFor(100);
  const asked = async () => (await nativeCalls(page, 'getViewState')).length;
  assert.equal(await asked(), 1, 'the version corner asks once at start-up');
  await page.clock.runFor(2300);
  assert.equal(await asked(), 1);
  await page.clock.runFor(200);
  assert.equal(await asked(), 2);
  await page.clock.runFor(6300);
  assert.equal(await asked(), 2);
  await page.clock.runFor(200);
  assert.equal(await asked(), 3);
  await page.clock.runFor(20000);
  assert.equal(await asked(), 3);
  await page.close();
});
