// The browser preview's voices: the graph sounds after a key with the power on, voices are allocated by
// voice mode, the arpeggiator steps, parameters reach the nodes, a hosted page never connects the graph
// to the output, and a page whose audio context cannot be made still works.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, dragUp, knob, readout, pushesFor, lastPush, centreOf, near, readUntil, PATIENCE_MS } from './harness.mjs';

let env;
// Audio in a page that starts without a real user gesture (the tests call the note functions directly).
before(async () => { env = await startBrowser({ extraArgs: ['--autoplay-policy=no-user-gesture-required'] }); });
after(async () => { await env.close(); });

// A hosted graph is pulled only where a test listens (nothing reaches the output), so the tests that read
// node values run as a plain browser page.

// Runs before the page's scripts: records every node connected to the audio output, and optionally
// adds the note functions to the native stand-in or makes the audio context impossible to create.
const PROBE = (opts) => {
  window.__destFeeds = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) window.__destFeeds.push(this);
    return connect.call(this, target, ...rest);
  };
  if (opts.notes && window.__vantBridge) {
    window.__notes = [];
    window.__vantBridge.noteOnFn = (args) => { window.__notes.push(['on', ...args]); return Promise.resolve(); };
    window.__vantBridge.noteOffFn = (args) => { window.__notes.push(['off', ...args]); return Promise.resolve(); };
  }
  if (opts.noAudio) {
    window.AudioContext = function AudioContext() { throw new DOMException('no audio output', 'NotSupportedError'); };
    window.webkitAudioContext = undefined;
  }
};

const open = (opts = {}) => openPage(env, { observe: opts.hosted !== false, init: PROBE, initArg: opts });

const midiToFreq = (n) => 440 * Math.pow(2, (n - 69) / 12);

// RMS over 4096 samples of a node's output: 'out' is the node feeding the output, a number a voice's
// amplifier. The samples are those the audio thread rendered after the measurement began, however slowly
// it runs. With until ({ below } or { above }) it measures again until the level holds or PATIENCE_MS
// passes, and gives the last level: a change the page made reaches the audio thread when that gets to it.
function rms(page, which, until = {}) {
  return page.evaluate(async ([w, bound, patience]) => {
    const s = window.__synth;
    const node = w === 'out' ? window.__destFeeds[0] : s.voices[w].ampGain;
    const an = s.ctx.createAnalyser();
    an.fftSize = 4096;
    node.connect(an);
    const span = an.fftSize / s.ctx.sampleRate + 0.01;
    const end = performance.now() + patience;
    const buf = new Float32Array(an.fftSize);
    let level;
    for (;;) {
      const from = s.ctx.currentTime;
      // A suspended context renders nothing: what the analyser holds is all there is.
      while (s.ctx.state === 'running' && s.ctx.currentTime - from < span && performance.now() < end) {
        await new Promise((r) => setTimeout(r, 10));
      }
      an.getFloatTimeDomainData(buf);
      level = Math.sqrt(buf.reduce((a, v) => a + v * v, 0) / buf.length);
      const holds = (bound.below === undefined || level < bound.below) && (bound.above === undefined || level > bound.above);
      if (holds || performance.now() >= end || s.ctx.state !== 'running') break;
    }
    node.disconnect(an);
    return level;
  }, [which, until, PATIENCE_MS]);
}

// The page sees a node's parameter as the audio thread last set it, which trails the page's change: the
// tests read it with readUntil.
const within = (expected, tolerance) => (value) => Math.abs(value - expected) <= tolerance;

// Waits until the audio thread has rendered that many seconds from now.
function audioTimePasses(page, seconds) {
  return page.evaluate(async (sec) => {
    const ctx = window.__synth.ctx;
    const from = ctx.currentTime;
    while (ctx.currentTime - from < sec) await new Promise((r) => setTimeout(r, 10));
  }, seconds);
}

const powerIsOn = (page) => page.locator('#btnPower').evaluate((b) => b.classList.contains('on'));
const key = (page, note) => page.locator(`#keyboard [data-note="${note}"]`);
const voiceStates = (page) => page.evaluate(() => window.__synth.voices.map((v) => (v.inUse ? v.note : null)));
const play = (page, note) => page.evaluate((n) => window.__synth.noteOn(n, 0.9), note);
const release = (page, note) => page.evaluate((n) => window.__synth.noteOff(n), note);
const unitFreq = (page, voice, osc = 1, unit = 0) => page.evaluate(([v, o, u]) =>
  window.__synth.voices[v][`osc${o}Units`][u].osc.frequency.value, [voice, osc, unit]);
// A unit's frequency once it has reached the expected one (or the last read, when it never does).
const unitFreqNear = (page, expected, tolerance, voice, osc = 1, unit = 0) =>
  readUntil(page, () => unitFreq(page, voice, osc, unit), within(expected, tolerance));

async function typeInto(page, id, text, scope = '') {
  await (scope ? page.locator(`${scope} .knob[data-param="${id}"] + .knob-readout-wrap .knob-readout`) : readout(page, id)).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

const clickGroup = (page, id, value) => page.locator(`[data-group="${id}"] button[data-value="${value}"]`).first().click();
const clickSwitch = (page, id) => page.locator(`[data-toggle="${id}"]`).first().click();

async function holdKey(page, note) {
  const { x, y } = await centreOf(key(page, note));
  await page.mouse.move(x, y);
  await page.mouse.down();
}

test('a knob builds the graph with the power off; a key turns it on and the output sounds until release', async () => {
  const { page, errors } = await open({ hosted: false });
  assert.equal(await page.evaluate(() => window.__synth), undefined, 'no graph before a gesture');
  await dragUp(page, knob(page, 'glide'), 5);
  assert.equal(await page.evaluate(() => typeof window.__synth), 'object');
  assert.equal(await powerIsOn(page), false);
  assert.equal(await page.evaluate(() => window.__destFeeds.length), 1, 'one node feeds the output');
  assert.ok(await rms(page, 'out', { below: 1e-4 }) < 1e-4, 'silent before a note');

  await holdKey(page, 60);
  assert.equal(await powerIsOn(page), true, 'a key turns the power on');
  const playing = await rms(page, 'out', { above: 0.05 });
  assert.ok(playing > 0.05, `output while held: ${playing}`);
  near(await unitFreqNear(page, midiToFreq(60), 0.01, 0), midiToFreq(60), 0.01, 'voice 0 plays the key');
  await page.mouse.up();
  // default release: 0.59 s, then a hard 0
  assert.ok(await rms(page, 'out', { below: 1e-4 }) < 1e-4, 'silent after the release');

  // The master gain is the node that feeds the output.
  await typeInto(page, 'masterVolume', '-12');
  const masterGain = await readUntil(page, () => page.evaluate(() => window.__destFeeds[0].gain.value), within(Math.pow(10, -12 / 20), 1e-3));
  near(masterGain, Math.pow(10, -12 / 20), 1e-3, 'master gain');

  // The power button suspends and resumes the context; a key while off turns it back on.
  await page.locator('#btnPower').click();
  assert.equal(await powerIsOn(page), false);
  await page.waitForFunction(() => window.__synth.ctx.state === 'suspended');
  await play(page, 64);
  assert.equal(await powerIsOn(page), true);
  await page.waitForFunction(() => window.__synth.ctx.state === 'running');
  assert.deepEqual(errors, []);
  await page.close();
});

test('hosted, a key sends the note natively and plays a voice that is never connected to the output', async () => {
  const { page, errors } = await open({ notes: true });
  await holdKey(page, 67);
  assert.ok(await rms(page, 0, { above: 0.05 }) > 0.05, 'the silent preview voice runs');
  await page.mouse.up();
  await dragUp(page, knob(page, 'filterCutoff'), -20);
  await page.locator('#btnPower').click();
  await page.locator('#btnPower').click();
  const notes = await page.evaluate(() => window.__notes);
  assert.equal(notes.length, 2);
  assert.equal(notes[0][0], 'on');
  assert.equal(notes[0][1], 67);
  assert.ok(notes[0][2] >= 0.3 && notes[0][2] <= 1, `velocity ${notes[0][2]}`);
  assert.deepEqual(notes[1], ['off', 67]);
  assert.equal(await page.evaluate(() => window.__destFeeds.length), 0, 'nothing reaches the output');
  assert.deepEqual(errors, []);
  await page.close();
});

test('poly spreads notes over the voices, steals voice 0 when all are held and restarts a repeated note', async () => {
  const { page, errors } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  await clickGroup(page, 'voiceMode', 'poly');
  for (let n = 60; n <= 68; n++) await play(page, n);
  assert.deepEqual(await voiceStates(page), [68, 61, 62, 63, 64, 65, 66, 67], 'the ninth note takes voice 0');
  await release(page, 60);   // voice 0 still belongs to the first note too
  assert.deepEqual(await voiceStates(page), [null, 61, 62, 63, 64, 65, 66, 67]);
  await play(page, 70);
  assert.deepEqual(await voiceStates(page), [70, 61, 62, 63, 64, 65, 66, 67], 'a released voice is free again');
  near(await unitFreqNear(page, midiToFreq(70), 0.01, 0), midiToFreq(70), 0.01, 'voice 0 pitch');
  near(await unitFreqNear(page, midiToFreq(67), 0.01, 7), midiToFreq(67), 0.01, 'voice 7 pitch');
  for (const n of [61, 62, 63, 64, 65, 66, 67, 68, 70]) await release(page, n);
  assert.deepEqual(await voiceStates(page), Array(8).fill(null));

  await play(page, 72);
  await play(page, 72);
  assert.deepEqual(await voiceStates(page), [72, null, null, null, null, null, null, null], 'one voice per note');
  await release(page, 72);
  assert.deepEqual(await voiceStates(page), Array(8).fill(null), 'one release ends it');
  assert.deepEqual(errors, []);
  await page.close();
});

test('unison stacks six detuned voices that follow the last held note', async () => {
  const { page } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  await clickGroup(page, 'voiceMode', 'unison');
  const stackAt = async (note) => {
    for (let i = 0; i < 6; i++) {
      const expected = midiToFreq(note) * Math.pow(2, (i - 2.5) * 6 / 1200);
      near(await unitFreqNear(page, expected, 0.01, i), expected, 0.01, `voice ${i} on ${note}`);
    }
  };
  await play(page, 60);
  assert.deepEqual(await voiceStates(page), [60, 60, 60, 60, 60, 60, null, null]);
  await stackAt(60);
  await play(page, 64);
  assert.deepEqual(await voiceStates(page), [64, 64, 64, 64, 64, 64, null, null]);
  await stackAt(64);
  await release(page, 64);
  await stackAt(60);
  await release(page, 60);
  assert.deepEqual(await voiceStates(page), Array(8).fill(null));
  await page.close();
});

test('mono plays voice 0 alone and glides legato between held notes', async () => {
  const { page } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  await typeInto(page, 'glide', '1500');   // 1.5 s
  await play(page, 48);
  near(await unitFreqNear(page, midiToFreq(48), 0.01, 0), midiToFreq(48), 0.01, 'the first note does not glide');
  await play(page, 60);
  const mid = await readUntil(page, () => unitFreq(page, 0), (f) => f > midiToFreq(48) + 1);
  assert.ok(mid > midiToFreq(48) + 1 && mid < midiToFreq(60) - 1, `gliding: ${mid}`);
  assert.deepEqual(await voiceStates(page), [60, null, null, null, null, null, null, null]);
  near(await unitFreqNear(page, midiToFreq(60), 0.01, 0), midiToFreq(60), 0.01, 'arrived');
  await release(page, 60);
  assert.deepEqual(await voiceStates(page), [48, null, null, null, null, null, null, null], 'back to the held note');
  await release(page, 48);
  assert.deepEqual(await voiceStates(page), Array(8).fill(null));
  await page.close();
});

test('switching the power off ends the held preview notes, so none holds the voices when it returns', async () => {
  const { page } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  await play(page, 60);                    // mono: held on the note stack
  await page.locator('#btnPower').click(); // off
  await release(page, 60);                 // a release while off never reaches the preview
  await play(page, 62);                    // turns the power back on
  assert.deepEqual(await voiceStates(page), [62, null, null, null, null, null, null, null]);
  await release(page, 62);
  assert.deepEqual(await voiceStates(page), Array(8).fill(null), 'no earlier note left to glide back to');
  await page.close();
});

// The notes voice 0 plays while the arpeggiator runs, one entry per change, and the samples without a
// note (gaps), watched for at least want.ms until want.steps entries are seen (a busy page steps later),
// or PATIENCE_MS passes.
function arpSteps(page, want) {
  return page.evaluate(([{ steps = 0, ms = 0 }, patience]) => new Promise((resolve) => {
    const start = performance.now();
    const v0 = window.__synth.voices[0];
    const seen = [];
    let gaps = 0;
    const t = setInterval(() => {
      const n = v0.inUse ? v0.note : null;
      if (n === null) { if (seen.length > 0) gaps++; }
      else if (seen[seen.length - 1] !== n) seen.push(n);
      if (window.__synth.voices.slice(1).some((v) => v.inUse)) seen.push('other voice');
      const now = performance.now();
      if ((seen.length >= steps && now - start >= ms) || now - start >= patience) {
        clearInterval(t);
        resolve({ seen, gaps });
      }
    }, 4);
  }), [want, PATIENCE_MS]);
}

function isWindowOfCycle(seen, cycle) {
  const start = cycle.indexOf(seen[0]);
  return start >= 0 && seen.every((n, i) => n === cycle[(start + i) % cycle.length]);
}

test('the arpeggiator steps through the held notes on voice 0 in each mode', async () => {
  const { page, errors } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  await clickSwitch(page, 'arpOn');
  const modes = [
    ['up', 1, [60, 64, 67]],
    ['down', 1, [67, 64, 60]],
    ['updown', 1, [60, 64, 67, 64]],
    ['up', 2, [60, 64, 67, 72, 76, 79]],
  ];
  for (const [mode, octaves, cycle] of modes) {
    await clickGroup(page, 'arpMode', mode);
    await clickGroup(page, 'arpOctaves', String(octaves));
    await page.evaluate(() => [64, 60, 67].forEach((n) => window.__synth.noteOn(n, 0.9)));
    const { seen, gaps } = await arpSteps(page, { steps: 7 });   // under a second at 8 steps per second
    assert.ok(seen.length >= 7, `${mode}: ${seen}`);
    assert.ok(isWindowOfCycle(seen, cycle), `${mode} x${octaves}: ${seen}`);
    assert.equal(gaps, 0, 'a full gate ties the steps');
    for (const n of [60, 64, 67]) await release(page, n);
    assert.equal(await page.evaluate(() => window.__synth.voices[0].inUse), false, 'the last key releases voice 0');
  }

  // A shorter gate releases voice 0 between steps; switching the arpeggiator off releases it for good.
  await clickGroup(page, 'arpOctaves', '1');
  await typeInto(page, 'arpGate', '50');
  await play(page, 62);
  const gated = await arpSteps(page, { ms: 800 });
  assert.deepEqual(gated.seen, [62]);
  assert.ok(gated.gaps > 10, `released between steps: ${gated.gaps} samples`);
  await clickSwitch(page, 'arpOn');
  const idle = await readUntil(page, () => voiceStates(page), (states) => states.every((n) => n === null));
  assert.deepEqual(idle, Array(8).fill(null));
  assert.deepEqual(errors, []);
  await page.close();
});

// [what is set, how, what every voice then holds]
const PARAM_CASES = [
  ['filterCutoff 260 Hz', (p) => typeInto(p, 'filterCutoff', '260'),
    (v) => [v.filterNode.frequency.value, v.filterEnvScaleGain.gain.value], [260, 3000]],
  ['filterResonance at Q 10 (low-pass reads decibels)', (p) => typeInto(p, 'filterResonance', '10'),
    (v) => [v.filterNode.Q.value], [20]],
  ['filterMode band-pass (Q as a factor)', (p) => clickGroup(p, 'filterMode', 'bandpass'),
    (v) => [v.filterNode.type, v.filterNode.Q.value], ['bandpass', 10]],
  ['fmAmount 400 Hz', (p) => typeInto(p, 'fmAmount', '400', '#osc2Module'), (v) => [v.fmDepthGain.gain.value], [400]],
  ['ringModMix at the top', (p) => dragUp(p, p.locator('.vslider[data-param="ringModMix"]'), 150),
    (v) => [v.ringModMixGain.gain.value], [1]],
  ['osc1Voices 4', (p) => typeInto(p, 'osc1Voices', '4'),
    (v) => v.osc1Units.slice(0, 6).map((u) => u.gain.gain.value), [0.5, 0.5, 0.5, 0.5, 0, 0]],
  ['osc2Wave square', (p) => clickGroup(p, 'osc2Wave', 'square'),
    (v) => [...new Set(v.osc2Units.map((u) => u.osc.type))], ['square']],
  ['subWave sine', (p) => clickGroup(p, 'subWave', 'sine'), (v) => [v.sub.type], ['sine']],
  ['osc1On off', (p) => clickSwitch(p, 'osc1On'), (v) => [v.gOsc1.gain.value], [0]],
  ['osc1On on again', (p) => clickSwitch(p, 'osc1On'), (v) => [v.gOsc1.gain.value], [0.7]],
  ['mixSub and mixNoise at the top', async (p) => {
    await dragUp(p, p.locator('.vslider[data-param="mixSub"]'), 150);
    await dragUp(p, p.locator('.vslider[data-param="mixNoise"]'), 150);
  }, (v) => [v.gSub.gain.value, v.gNoise.gain.value], [1, 1]],
  ['subNoiseOn off', (p) => clickSwitch(p, 'subNoiseOn'), (v) => [v.gSub.gain.value, v.gNoise.gain.value], [0, 0]],
];

test('each voice-side parameter reaches the nodes of every voice', async () => {
  const { page, errors } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  const tolerance = (value) => Math.max(1e-3, Math.abs(value) * 1e-3);
  const settled = (got, expected) => got.every((values) => values.every((value, j) =>
    (typeof expected[j] === 'number' ? Math.abs(value - expected[j]) <= tolerance(expected[j]) : value === expected[j])));
  for (const [what, set, read, expected] of PARAM_CASES) {
    await set(page);
    // Continuous changes settle with a 10 ms time constant; the value the page reads of a node's parameter trails
    // the audio thread node by node, so read again until settled.
    const got = await readUntil(page, () => page.evaluate((src) => {
      const read = eval(src);   // eslint-disable-line no-eval
      return window.__synth.voices.map((v) => read(v));
    }, read.toString()), (values) => settled(values, expected));
    got.forEach((values, i) => values.forEach((value, j) => {
      if (typeof expected[j] === 'number') near(value, expected[j], tolerance(expected[j]), `${what}, voice ${i}`);
      else assert.equal(value, expected[j], `${what}, voice ${i}`);
    }));
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('pitch parameters retune a held note, and the filter switch takes the filter out of the path', async () => {
  const { page } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  await play(page, 57);
  const retunes = [
    ['osc1Octave +1', (p) => clickGroup(p, 'osc1Octave', '1'), 2],
    ['masterTune +12', (p) => typeInto(p, 'masterTune', '12'), 4],
    ['osc1Tune -7', (p) => typeInto(p, 'osc1Tune', '-7'), 4 * Math.pow(2, -7 / 12)],
  ];
  for (const [what, set, ratio] of retunes) {
    await set(page);
    near(await unitFreqNear(page, 220 * ratio, 0.01, 0), 220 * ratio, 0.01, what);
  }
  // Sync snaps oscillator 2 to a whole multiple of oscillator 1 (here 1 x, oscillator 2 being lower).
  await clickSwitch(page, 'osc2Sync');
  const osc1 = await unitFreq(page, 0, 1);
  near(await unitFreqNear(page, osc1, 0.01, 0, 2), osc1, 0.01, 'osc2Sync');

  // A 20 Hz low-pass all but silences the voice; switching the filter off lets it through.
  await typeInto(page, 'filterCutoff', '20');
  await readUntil(page, () => page.evaluate(() => window.__synth.voices[0].filterNode.frequency.value), within(20, 0.5));
  const filtered = await rms(page, 0);
  await clickSwitch(page, 'filterOn');
  const open_ = await rms(page, 0, { above: Math.max(0.1, filtered * 10) });
  assert.ok(open_ > 0.1 && filtered < open_ / 10, `filtered ${filtered}, bypassed ${open_}`);
  await page.close();
});

test('a cable from NOISE to MIX adds the shared noise to a voice; removing it takes it away', async () => {
  const { page } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  await clickSwitch(page, 'osc1On');   // nothing else in the mix
  await play(page, 60);
  assert.ok(await rms(page, 0, { below: 1e-4 }) < 1e-4, 'silent mix');
  const jack = (name) => page.locator(`.jack[data-jack="${name}"]`);
  await jack('NOISE').click();
  await jack('MIX_IN').click();
  const patched = await rms(page, 0, { above: 0.01 });
  assert.ok(patched > 0.01, `noise through the cable: ${patched}`);
  await jack('MIX_IN').click();
  assert.ok(await rms(page, 0, { below: 1e-4 }) < 1e-4, 'cable removed');
  await page.close();
});

test('a random-shape LFO holds stepped values that reach a voice through its cable', async () => {
  const { page } = await open({ hosted: false });
  await page.locator('#btnPower').click();
  await clickGroup(page, 'lfo1Shape', 'random');
  await typeInto(page, 'lfo1Rate', '40');
  await clickSwitch(page, 'osc1On');      // the LFO alone in the mix
  await clickSwitch(page, 'filterOn');    // and no filter to round its steps
  await page.locator('.jack[data-jack="LFO1_OUT"]').click();
  await page.locator('.jack[data-jack="MIX_IN"]').click();
  await play(page, 60);
  await audioTimePasses(page, 1.2);       // the envelope settles on its sustain
  const levels = await page.evaluate(async () => {
    const s = window.__synth;
    const an = s.ctx.createAnalyser();
    an.fftSize = 16384;
    s.voices[0].ampGain.connect(an);
    const from = s.ctx.currentTime;       // a buffer's worth rendered after the connection
    while (s.ctx.currentTime - from < an.fftSize / s.ctx.sampleRate + 0.01) await new Promise((r) => setTimeout(r, 10));
    const buf = new Float32Array(an.fftSize);
    an.getFloatTimeDomainData(buf);
    const runs = [];
    let start = 0;
    for (let i = 1; i <= buf.length; i++) {
      if (i === buf.length || Math.abs(buf[i] - buf[i - 1]) > 1e-4) {
        runs.push({ length: i - start, value: buf[start] });
        start = i;
      }
    }
    return { runs, rate: s.ctx.sampleRate, seconds: buf.length / s.ctx.sampleRate };
  });
  const interior = levels.runs.slice(1, -1);
  // 40 Hz: a new value about every 25 ms, held in between; amount 5 passes half the source's -1..1.
  const expected = levels.seconds * 40;
  assert.ok(interior.length >= expected / 2 && interior.length <= expected * 1.5,
    `${interior.length} steps in ${levels.seconds.toFixed(3)} s`);
  assert.ok(interior.every((r) => r.length / levels.rate > 0.01), 'each value is held');
  assert.ok(levels.runs.every((r) => Math.abs(r.value) <= 0.5 * 0.9 + 1e-3), 'within the LFO amount');
  assert.ok(new Set(interior.map((r) => r.value.toFixed(4))).size > 2, 'values change');
  await page.close();
});

test('without an audio context the page still plays keys natively and every control reaches the store', async () => {
  const { page, errors } = await open({ notes: true, noAudio: true });
  await holdKey(page, 62);
  await page.mouse.up();
  const notes = await page.evaluate(() => window.__notes);
  assert.deepEqual(notes.map((n) => n.slice(0, 2)), [['on', 62], ['off', 62]]);
  await dragUp(page, knob(page, 'filterCutoff'), -40);
  assert.ok((await lastPush(page, 'filterCutoff')) < 20000, 'the knob reaches the native side');
  await clickGroup(page, 'voiceMode', 'poly');
  assert.equal(await lastPush(page, 'voiceMode'), 'poly');
  await clickSwitch(page, 'arpOn');
  assert.equal(await lastPush(page, 'arpOn'), true);
  await holdKey(page, 65);   // the arpeggiator holds the note without a graph
  await page.mouse.up();
  assert.equal(await powerIsOn(page), true, 'the key turned the power on');
  await page.locator('#btnPower').click();
  assert.equal(await powerIsOn(page), false);
  assert.equal(await page.evaluate(() => window.__synth), undefined);
  assert.ok((await pushesFor(page, 'filterCutoff')).length > 0);
  assert.deepEqual(errors, []);
  await page.close();
});
