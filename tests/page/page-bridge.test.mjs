// The bridge module inside the plug-in's web view: how page values become relay
// values (skewed ranges, choices, switches), how native replies become page values, and how the native
// function wrappers pass their arguments. The native side is the stand-in of fake-native.mjs, reached
// through JUCE's own page module.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openHostedPage, relayValues, clearNativeRecord, nativeCalls, settle } from './fake-native.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const sorted = (a) => [...a].sort();

// [parameter, page value, what the relay receives (undefined: nothing is sent)].
// A slider relay receives the value that JUCE's module makes of the normalised value the bridge sets,
// snapped to the range's interval: the page value itself when the skew is applied the right way round.
const PUSH_CASES = [
  ['filterCutoff', 632.4, ['slider', 632]],            // skewed range (0.3), interval 1
  ['filterCutoff', 19000, ['slider', 19000]],
  ['filterCutoff', 5, ['slider', 20]],                  // below the start: proportion 0
  ['filterCutoff', 50000, ['slider', 20000]],           // above the end: proportion 1
  ['masterVolume', -9, ['slider', -9]],
  ['osc1Voices', 3.4, ['slider', 3]],
  ['bpm', NaN, undefined],
  ['bpm', Infinity, undefined],
  ['bpm', -Infinity, undefined],
  ['voiceMode', 'mono', ['comboBox', 1]],
  ['voiceMode', 'poly', ['comboBox', 0]],
  ['pitchBendRange', 12, ['comboBox', 0.5]],
  ['arpOctaves', 2, ['comboBox', 0.5]],
  ['arpOctaves', '2', undefined],                      // numbers stay numbers: strict comparison
  ['eqHighSlope', 48, ['comboBox', 1]],
  ['delayDivision', '1/8t', ['comboBox', 5 / 6]],
  ['osc1Wave', 'sine', undefined],                     // not one of the oscillator's waves
  ['arpOn', true, ['toggle', true]],
  ['arpOn', 0, ['toggle', false]],
  ['distStereo', 1, ['toggle', true]],
  ['xyPadOn', false, undefined],                       // page-only
  ['noSuchParameter', 1, undefined],
];

test('pushParam maps floats through their relay\'s range and skew, choices by page value, switches by truth', async () => {
  const { page } = await openHostedPage(env);
  await settle(page);
  for (const [id, value, expected] of PUSH_CASES) {
    await clearNativeRecord(page);
    await page.evaluate(([k, v]) => window.__vantBridge.pushParam(k, v), [id, value]);
    const sent = await relayValues(page);
    if (expected === undefined) {
      assert.deepEqual(sent, [], `${id} = ${value} sends nothing`);
      continue;
    }
    assert.equal(sent.length, 1, `${id} = ${value}: one relay value`);
    const [kind, relay, got] = sent[0];
    assert.equal(kind, expected[0], `${id} kind`);
    assert.equal(relay, id);
    if (typeof expected[1] === 'number') {
      assert.ok(Math.abs(got - expected[1]) < 1e-6, `${id} = ${value}: relay got ${got}, expected ${expected[1]}`);
    } else {
      assert.equal(got, expected[1], `${id} = ${value}`);
    }
  }
  await page.close();
});

test('getAllParamsFn turns choice indices into page values and passes floats and switches through', async () => {
  const reply = {
    filterCutoff: 632.5, masterVolume: -3.5, osc1Octave: 0.5,
    voiceMode: 2, osc1Wave: 1, subWave: 2, noiseColor: 3, filterMode: 2, distType: 5, delayDivision: 6,
    arpMode: 2, arpOctaves: 2, pitchBendRange: 12, lfo1Shape: 3, eqLowType: 1, eqHighType: 1,
    eqLowSlope: 0, eqHighSlope: 3,
    arpOn: true, filterOn: false,
    distFilterType: 7,           // outside its row: left out, the page keeps its own value
  };
  const { page } = await openHostedPage(env, { replies: { getAllParams: reply } });
  const got = await page.evaluate(() => window.__vantBridge.getAllParamsFn());
  assert.deepEqual(got, {
    filterCutoff: 632.5, masterVolume: -3.5, osc1Octave: 0.5,
    voiceMode: 'mono', osc1Wave: 'square', subWave: 'triangle', noiseColor: 'blue', filterMode: 'highpass',
    distType: 'bitcrush', delayDivision: '1/4t', arpMode: 'updown', arpOctaves: 3, pitchBendRange: 12,
    lfo1Shape: 'random', eqLowType: 'highpass', eqHighType: 'lowpass', eqLowSlope: 12, eqHighSlope: 48,
    arpOn: true, filterOn: false,
  });
  await page.close();
});

test('the note and patch wrappers pass one array as positional arguments; the others call as they are', async () => {
  const { page } = await openHostedPage(env, { replies: { isStandalone: true, setUpdateCheck: false } });
  await clearNativeRecord(page);
  const replies = await page.evaluate(async () => {
    const b = window.__vantBridge;
    b.noteOnFn([64, 0.5]);
    b.noteOffFn([64]);
    b.patchConnectFn(['LFO1_OUT', 'LPF_IN']);
    b.patchDisconnectFn(['LFO1_OUT', 'HPF_IN']);
    b.panicFn();
    b.giveFocusToHostFn();
    return [await b.isStandaloneFn(), await b.setUpdateCheckFn(false)];
  });
  assert.deepEqual(replies, [true, false]);
  const calls = await page.evaluate(() => window.__native.calls);
  assert.deepEqual(calls, [
    ['noteOn', [64, 0.5]], ['noteOff', [64]], ['patchConnect', ['LFO1_OUT', 'LPF_IN']],
    ['patchDisconnect', ['LFO1_OUT', 'HPF_IN']], ['panic', []], ['giveFocusToHost', []],
    ['isStandalone', []], ['setUpdateCheck', [false]],
  ]);
  const members = await page.evaluate(() => Object.keys(window.__vantBridge).sort());
  assert.deepEqual(members, sorted(['pushParam', 'pushAllParams', 'noteOnFn', 'noteOffFn', 'patchConnectFn',
    'patchDisconnectFn', 'getPatchConnectionsFn', 'panicFn', 'isStandaloneFn', 'getAllParamsFn',
    'giveFocusToHostFn', 'getViewStateFn', 'setUpdateCheckFn']));
  assert.deepEqual(await nativeCalls(page, 'patchClear'), []);
  await page.close();
});
