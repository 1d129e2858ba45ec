// The panel as built: every parameter has its control with the markup's ids, ranges and legends; the
// columns keep their widths and order; nothing wraps, overflows or overlaps; the page loads cleanly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { readFileSync } from 'node:fs';
import { startBrowser, openPage, ensureArtefactDir } from './harness.mjs';
import { GROUPS } from './panel-tables.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

// The 122 parameter IDs of the instrument, in catalogue order.
const CATALOGUE_IDS = [
  'masterVolume', 'voiceMode', 'glide', 'osc1On', 'osc1Wave', 'osc1Tune', 'osc1Detune', 'osc1Octave', 'osc1Voices',
  'osc1Spread', 'osc2On', 'osc2Wave', 'osc2Tune', 'osc2Detune', 'osc2Octave', 'osc2Voices', 'osc2Spread', 'osc2Sync',
  'fmAmount', 'subNoiseOn', 'subWave', 'subOctave', 'noiseColor', 'mixOsc1', 'mixOsc2', 'mixSub', 'mixNoise',
  'ringModMix', 'filterOn', 'filterCutoff', 'filterResonance', 'filterMode', 'envAttack', 'envDecay', 'envSustain',
  'envRelease', 'filterEnvAttack', 'filterEnvDecay', 'filterEnvSustain', 'filterEnvRelease', 'pitchEnvOn',
  'pitchEnvAttack', 'pitchEnvDecay', 'pitchEnvSustain', 'pitchEnvRelease', 'eqOn', 'eqLowType', 'eqLowFreq',
  'eqLowGain', 'eqLowQ', 'eqLowSlope', 'eqLowMidFreq', 'eqLowMidGain', 'eqLowMidQ', 'eqHiMidFreq', 'eqHiMidGain',
  'eqHiMidQ', 'eqHighType', 'eqHighFreq', 'eqHighGain', 'eqHighQ', 'eqHighSlope', 'distOn', 'distType', 'distDrive',
  'distTone', 'distMix', 'distStereo', 'distOversample', 'distFilterOn', 'distFilterType', 'distFilterFreq',
  'distFilterRes', 'delayOn', 'delayTime', 'delayFeedback', 'delayMix', 'chorusOn', 'chorusRate', 'chorusDepth',
  'chorusMix', 'flangerOn', 'flangerRate', 'flangerDepth', 'flangerFeedback', 'flangerMix', 'reverbOn', 'reverbSize',
  'reverbDecay', 'reverbMix', 'reverbPreDelay', 'reverbLowCut', 'reverbHighCut', 'reverbWidth', 'reverbFreeze', 'bpm',
  'delaySync', 'delayDivision', 'arpOn', 'arpMode', 'arpRate', 'arpSync', 'arpDivision', 'arpOctaves', 'arpSwing',
  'arpGate', 'modOn', 'lfo1Rate', 'lfo1Shape', 'lfo1Amount', 'lfo1Division', 'lfo1ModWheelLink', 'lfo2Rate',
  'lfo2Shape', 'lfo2Amount', 'lfo2Division', 'lfo2ModWheelLink', 'modSync', 'modWheel', 'masterTune', 'pitchWheel',
  'pitchBendRange',
];

// Continuous controls: [id, panel, kind, legend, min, max, default, extra attributes].
const CONTINUOUS = [
  ['masterVolume', '.module-master', 'knob', 'VOLUME', -24, 6, 0],
  ['masterTune', '.module-master', 'knob-sm', 'TUNE', -12, 12, 0],
  ['glide', '.module-master', 'knob-sm', 'GLIDE', 0, 10, 0],
  ['arpRate', '.module-arp', 'knob-sm', 'RATE', 1, 20, 8, { log: 'true' }],
  ['arpSwing', '.module-arp', 'knob-sm', 'SWING', 0, 90, 0],
  ['arpGate', '.module-arp', 'knob-sm', 'GATE', 5, 100, 100],
  ['osc1Tune', '#osc1Module', 'knob', 'TUNE', -12, 12, 0],
  ['osc1Detune', '#osc1Module', 'knob', 'DETUNE', -50, 50, 0],
  ['osc1Voices', '#osc1Module', 'knob', 'VOICES', 1, 16, 1, { step: '1' }],
  ['osc1Spread', '#osc1Module', 'knob', 'SPREAD', 0, 100, 15],
  ['osc2Tune', '#osc2Module', 'knob', 'TUNE', -12, 12, 0],
  ['osc2Detune', '#osc2Module', 'knob', 'DETUNE', -50, 50, 0],
  ['osc2Voices', '#osc2Module', 'knob', 'VOICES', 1, 16, 1, { step: '1' }],
  ['osc2Spread', '#osc2Module', 'knob', 'SPREAD', 0, 100, 15],
  ['fmAmount', '#osc2Module', 'knob-sm', 'FM', 0, 10, 0],
  ['mixOsc1', '.module-mixer', 'fader', 'OSC 1', 0, 10, 7],
  ['mixOsc2', '.module-mixer', 'fader', 'OSC 2', 0, 10, 0],
  ['mixSub', '.module-mixer', 'fader', 'SUB', 0, 10, 0],
  ['mixNoise', '.module-mixer', 'fader', 'NOISE', 0, 10, 0],
  ['ringModMix', '.module-mixer', 'fader', 'RING', 0, 10, 0],
  ['filterCutoff', '.module-filter', 'knob', 'CUTOFF', 20, 20000, 20000, { log: 'true' }],
  ['filterResonance', '.module-filter', 'knob', 'RESONANCE', 0, 10, 0],
  ['envAttack', '.module-envelope', 'fader', 'A', 0, 10, 0],
  ['envDecay', '.module-envelope', 'fader', 'D', 0, 10, 7.49],
  ['envSustain', '.module-envelope', 'fader', 'S', 0, 10, 6.5],
  ['envRelease', '.module-envelope', 'fader', 'R', 0, 10, 6.8],
  ['filterEnvAttack', '.module-envelope', 'fader', 'A', 0, 10, 0],
  ['filterEnvDecay', '.module-envelope', 'fader', 'D', 0, 10, 7.49],
  ['filterEnvSustain', '.module-envelope', 'fader', 'S', 0, 10, 6.5],
  ['filterEnvRelease', '.module-envelope', 'fader', 'R', 0, 10, 6.8],
  ['pitchEnvAttack', '.module-envelope', 'fader', 'A', 0, 10, 0],
  ['pitchEnvDecay', '.module-envelope', 'fader', 'D', 0, 10, 7.49],
  ['pitchEnvSustain', '.module-envelope', 'fader', 'S', 0, 10, 0],
  ['pitchEnvRelease', '.module-envelope', 'fader', 'R', 0, 10, 6.8],
  ['pitchWheel', '.module-wheels', 'wheel', 'PITCH', -1, 1, 0, { center: 'true' }],
  ['modWheel', '.module-wheels', 'wheel', 'MOD', 0, 1, 0],
  ['lfo1Rate', '.module-modulation', 'knob', 'RATE', 0.05, 40, 2, { log: 'true', unit: 'Hz' }],
  ['lfo1Amount', '.module-modulation', 'knob', 'GAIN', 0, 20, 5],
  ['lfo2Rate', '.module-modulation', 'knob', 'RATE', 0.05, 40, 4, { log: 'true', unit: 'Hz' }],
  ['lfo2Amount', '.module-modulation', 'knob', 'GAIN', 0, 20, 5],
  ['distDrive', '.module-distortion', 'knob', 'DRIVE', 0, 10, 0],
  ['distTone', '.module-distortion', 'knob', 'TONE', 0, 10, 7],
  ['distMix', '.module-distortion', 'knob', 'MIX', 0, 1, 0],
  ['chorusRate', '.module-chorus', 'knob-sm', 'RATE', 0.05, 8, 1, { log: 'true', unit: 'Hz' }],
  ['chorusDepth', '.module-chorus', 'knob-sm', 'DEPTH', 0, 1, 0.3],
  ['chorusMix', '.module-chorus', 'knob-sm', 'MIX', 0, 1, 0],
  ['flangerRate', '.module-flanger', 'knob-sm', 'RATE', 0.02, 5, 0.25, { log: 'true', unit: 'Hz' }],
  ['flangerDepth', '.module-flanger', 'knob-sm', 'DEPTH', 0, 1, 0.5],
  ['flangerFeedback', '.module-flanger', 'knob-sm', 'FDBK', 0, 0.9, 0.4],
  ['flangerMix', '.module-flanger', 'knob-sm', 'MIX', 0, 1, 0],
  ['delayTime', '.module-delay', 'knob-sm', 'TIME', 0.01, 1.5, 0.3],
  ['delayFeedback', '.module-delay', 'knob-sm', 'FEEDBACK', 0, 0.95, 0.25],
  ['delayMix', '.module-delay', 'knob-sm', 'MIX', 0, 1, 0],
  ['reverbSize', '.module-reverb', 'knob-sm', 'SIZE', 0, 10, 5],
  ['reverbDecay', '.module-reverb', 'knob-sm', 'DECAY', 0.6, 8, 1.72, { log: 'true' }],
  ['reverbMix', '.module-reverb', 'knob-sm', 'MIX', 0, 1, 0],
  ['reverbPreDelay', '.module-reverb', 'knob-sm', 'PRE-DELAY', 0, 200, 0, { step: '1' }],
  ['reverbLowCut', '.module-reverb', 'knob-sm', 'LOW CUT', 20, 1000, 20, { log: 'true' }],
  ['reverbHighCut', '.module-reverb', 'knob-sm', 'HIGH CUT', 1000, 20000, 20000, { log: 'true' }],
  ['reverbWidth', '.module-reverb', 'knob-sm', 'WIDTH', 0, 1, 1],
];

// Section switches: [id, panel, heading, on in the markup].
const SECTIONS = [
  ['arpOn', '.module-arp', 'ARP', false],
  ['osc1On', '#osc1Module', 'OSCILLATOR 1', true],
  ['osc2On', '#osc2Module', 'OSCILLATOR 2', true],
  ['subNoiseOn', '.module-subnoise', 'SUB / NOISE', true],
  ['filterOn', '.module-filter', 'FILTER', true],
  ['modOn', '.module-modulation', 'MODULATION', true],
  ['distOn', '.module-distortion', 'DISTORTION', true],
  ['chorusOn', '.module-chorus', 'CHORUS', true],
  ['flangerOn', '.module-flanger', 'FLANGER', true],
  ['xyPadOn', '.module-xypad', 'XY PAD', true],
  ['delayOn', '.module-delay', 'DELAY', true],
  ['reverbOn', '.module-reverb', 'REVERB', true],
  ['eqOn', '.module-eq', 'EQ', true],
];

// Switch buttons: [id, panel, text].
const TOGGLES = [
  ['arpSync', '.module-arp', 'SYNC'],
  ['osc2Sync', '#osc2Module', 'SYNC'],
  ['pitchEnvOn', '.module-envelope', 'ON'],
  ['lfo1ModWheelLink', '.module-modulation', 'MODWHEEL'],
  ['lfo2ModWheelLink', '.module-modulation', 'MODWHEEL'],
  ['modSync', '.module-modulation', 'SYNC'],
  ['distFilterOn', '.module-distortion', 'ON'],
  ['distStereo', '.module-distortion', 'STEREO'],
  ['distOversample', '.module-distortion', 'OVERSAMPLE'],
  ['delaySync', '.module-delay', 'SYNC'],
  ['reverbFreeze', '.module-reverb', 'FREEZE'],
];

const DIVISIONS = ['1/1', '1/2', '1/4', '1/8', '1/16', '1/8t', '1/4t'];
// Selects: [id, panel, option values, selected].
const SELECTS = [
  ['arpDivision', '.module-arp', DIVISIONS, '1/4'],
  ['lfo1Division', '.module-modulation', DIVISIONS, '1/4'],
  ['lfo2Division', '.module-modulation', DIVISIONS, '1/4'],
  ['delayDivision', '.module-delay', DIVISIONS, '1/4'],
  ['pitchBendRange', '.module-wheels', Array.from({ length: 25 }, (_, i) => String(i)), '2'],
];

// Parameters drawn and edited on the two graphs, which their own script builds into these containers.
const GRAPH_PARAMS = {
  '#eqGraph': ['eqLowFreq', 'eqLowGain', 'eqLowQ', 'eqLowMidFreq', 'eqLowMidGain', 'eqLowMidQ', 'eqHiMidFreq',
    'eqHiMidGain', 'eqHiMidQ', 'eqHighFreq', 'eqHighGain', 'eqHighQ'],
  '#distFilterGraph': ['distFilterFreq', 'distFilterRes'],
};

const ROWS = [
  {
    selector: '.panel-row:not(.panel-row2)',
    widths: [163, 160, 167, 167, 142, 131, 136, 170, 300],
    headings: [['MASTER', 'VOICE'], ['ARP'], ['OSCILLATOR 1'], ['OSCILLATOR 2'], ['SUB / NOISE'], ['MIXER'], ['FILTER'], ['ENVELOPE'], ['PATCH BAY']],
  },
  {
    selector: '.panel-row2',
    widths: [163, 257, 261, 230, 210, 415],
    headings: [['WHEEL'], ['MODULATION'], ['DISTORTION'], ['CHORUS', 'FLANGER', 'XY PAD'], ['DELAY', 'REVERB'], ['EQ']],
  },
];

test('every parameter of the instrument has a control on the panel', async () => {
  const covered = new Set([
    ...CONTINUOUS.map((r) => r[0]), ...GROUPS.map((r) => r[0]), ...SECTIONS.map((r) => r[0]),
    ...TOGGLES.map((r) => r[0]), ...SELECTS.map((r) => r[0]), 'bpm', ...Object.values(GRAPH_PARAMS).flat(),
  ]);
  assert.deepEqual([...covered].sort(), [...CATALOGUE_IDS, 'xyPadOn'].sort());

  const { page, errors } = await openPage(env);
  const found = await page.evaluate(() => ({
    continuous: [...document.querySelectorAll('.knob[data-param], .vslider[data-param], .wheel[data-param]')].map((e) => e.dataset.param),
    groups: [...document.querySelectorAll('[data-group]')].map((e) => e.dataset.group),
    toggles: [...document.querySelectorAll('button[data-toggle]')].map((e) => e.dataset.toggle),
    selects: [...document.querySelectorAll('select[data-select-param]')].map((e) => e.dataset.selectParam),
    graphs: [...document.querySelectorAll('.eq')].map((e) => '#' + e.id),
    bpm: !!document.querySelector('input#bpmDisplay.bpm-display.digital-font[inputmode="numeric"]'),
  }));
  // fmAmount has a second, invisible knob in OSC 1: 60 parameters on 61 elements.
  assert.equal(found.continuous.length, 61);
  assert.deepEqual([...new Set(found.continuous)].sort(), CONTINUOUS.map((r) => r[0]).sort());
  assert.deepEqual(found.groups.sort(), GROUPS.map((r) => r[0]).sort());
  assert.deepEqual(found.toggles.sort(), [...SECTIONS, ...TOGGLES].map((r) => r[0]).sort());
  assert.deepEqual(found.selects.sort(), SELECTS.map((r) => r[0]).sort());
  assert.deepEqual(found.graphs.sort(), Object.keys(GRAPH_PARAMS).sort());
  assert.ok(found.bpm, 'BPM field');
  assert.deepEqual(errors, []);
  await page.close();
});

test('continuous controls carry the catalogue range, default and legend in their panel', async () => {
  const { page } = await openPage(env);
  const rows = await page.evaluate((table) => table.map(([id, panel]) => {
    const el = document.querySelector(`${panel} [data-param="${id}"]`);
    if (!el) return { id, missing: true };
    const block = el.closest('.knob-block, .vslider-block, .wheel-block, .slider-row');
    const legend = block ? [...block.querySelectorAll(':scope > label')].map((l) => l.textContent.trim()) : [];
    return {
      id,
      cls: el.classList.contains('knob') ? (el.classList.contains('knob-sm') ? 'knob-sm' : 'knob')
        : el.classList.contains('vslider') ? 'fader' : el.classList.contains('wheel') ? 'wheel' : '?',
      min: Number(el.dataset.min), max: Number(el.dataset.max), def: Number(el.dataset.default),
      value: Number(el.dataset.value), legend, data: { ...el.dataset },
    };
  }), CONTINUOUS);
  rows.forEach((got, i) => {
    const [id, , kind, legend, min, max, def, extra = {}] = CONTINUOUS[i];
    assert.ok(!got.missing, `${id} in its panel`);
    assert.equal(got.cls, kind, `${id} kind`);
    assert.deepEqual([got.min, got.max, got.def, got.value], [min, max, def, def], `${id} range and default`);
    assert.deepEqual(got.legend, [legend], `${id} legend`);
    for (const key of ['log', 'step', 'center', 'unit']) {
      assert.equal(got.data[key], extra[key], `${id} data-${key}`);
    }
  });
  await page.close();
});

test('button groups, switches and selects sit in their panels with their choices and markup state', async () => {
  const { page } = await openPage(env);
  const groups = await page.evaluate((table) => table.map(([id, panel]) => {
    const g = document.querySelector(`${panel} [data-group="${id}"]`);
    return g && [...g.querySelectorAll('button[data-value]')].map((b) => [b.textContent.trim(), b.dataset.value, b.classList.contains('active'), b.type]);
  }), GROUPS);
  groups.forEach((got, i) => {
    const [id, , choices, lit] = GROUPS[i];
    assert.ok(got, `${id} in its panel`);
    assert.deepEqual(got.map(([t, v]) => [t, v]), choices, `${id} choices`);
    assert.deepEqual(got.filter((b) => b[2]).map((b) => b[1]), [lit], `${id} lit choice`);
    assert.ok(got.every((b) => b[3] === 'button'), `${id} buttons are type button`);
  });

  const sections = await page.evaluate((table) => table.map(([id, panel]) => {
    const m = document.querySelector(panel);
    const sw = m && m.querySelector(`:scope > .panel-head > button.section-switch[data-toggle="${id}"]`);
    return sw && { heading: m.querySelector(':scope > .panel-head > h2').textContent, on: sw.classList.contains('active'), bypassed: m.classList.contains('bypassed'), last: sw === sw.parentElement.lastElementChild };
  }), SECTIONS);
  sections.forEach((got, i) => {
    const [id, , heading, on] = SECTIONS[i];
    assert.ok(got, `${id} switch in its panel head`);
    assert.deepEqual(got, { heading, on, bypassed: !on, last: true }, id);
  });

  const toggles = await page.evaluate((table) => table.map(([id, panel]) => {
    const b = document.querySelector(`${panel} button.toggle-btn[data-toggle="${id}"]`);
    return b && { text: b.textContent.trim(), led: !!b.querySelector(':scope > span.led:first-child'), on: b.classList.contains('active') };
  }), TOGGLES);
  toggles.forEach((got, i) => assert.deepEqual(got, { text: TOGGLES[i][2], led: true, on: false }, TOGGLES[i][0]));

  const selects = await page.evaluate((table) => table.map(([id, panel]) => {
    const s = document.querySelector(`${panel} select[data-select-param="${id}"]`);
    return s && { options: [...s.options].map((o) => o.value), value: s.value, numeric: s.dataset.numeric };
  }), SELECTS);
  selects.forEach((got, i) => {
    const [id, , options, value] = SELECTS[i];
    assert.deepEqual(got, { options, value, numeric: id === 'pitchBendRange' ? 'true' : undefined }, id);
  });

  const tips = await page.evaluate(() => ({
    bend: document.querySelector('[data-select-param="pitchBendRange"]').title,
    link1: document.querySelector('[data-toggle="lfo1ModWheelLink"]').title,
    link2: document.querySelector('[data-toggle="lfo2ModWheelLink"]').title,
    waves: [...document.querySelectorAll('[data-group="osc1Wave"] button, [data-group="subWave"] button, [data-group="noiseColor"] button')].map((b) => b.title),
    random: document.querySelector('[data-group="lfo1Shape"] [data-value="random"]').title,
    hint: document.getElementById('patchbayHint').textContent,
  }));
  assert.deepEqual(tips, {
    bend: 'Hoeveel halve tonen het wiel buigt bij volle uitslag',
    link1: 'Koppel LFO1-diepte aan het Mod Wheel',
    link2: 'Koppel LFO2-diepte aan het Mod Wheel',
    waves: ['Zaagtand', 'Puls', 'Driehoek', 'Puls', 'Sinus', 'Driehoek', 'White noise', 'Pink noise', 'Red/brown noise', 'Blue noise'],
    random: 'Sample & Hold',
    hint: 'Klik een jack, klik dan een tweede om te patchen',
  });
  await page.close();
});

test('top bar holds the preset bar, history, A/B, zoom, power and menu in order with their tooltips', async () => {
  const { page } = await openPage(env);
  const bar = await page.evaluate(() => {
    const row = document.getElementById('header-controls');
    const ids = [...row.querySelectorAll('button, select, input')].map((e) => e.id);
    const tip = (id) => document.getElementById(id).title;
    return {
      ids,
      groups: [...row.children].map((c) => c.className),
      texts: ['presetPrev', 'presetName', 'presetNext', 'btnSave', 'btnUndo', 'btnRedo', 'abSlotA', 'abSlotB'].map((id) => document.getElementById(id).textContent),
      tips: ['presetPrev', 'presetName', 'presetNext', 'btnUndo', 'btnRedo', 'btnPower', 'btnMenu'].map(tip),
      aria: ['btnPower', 'btnMenu'].map((id) => document.getElementById(id).getAttribute('aria-label')),
      zoom: [...document.getElementById('zoomSelect').options].map((o) => [o.value, o.textContent, o.selected]),
      logo: [document.querySelector('.brand img.brand-logo').getAttribute('src'), document.querySelector('.brand-logo').alt],
      title: document.title,
      lang: document.documentElement.lang,
      scripts: [...document.querySelectorAll('body > script')].map((s) => [s.getAttribute('src'), s.type]),
      presetInputHidden: document.getElementById('presetInput').hidden,
      version: document.getElementById('version').textContent,
    };
  });
  assert.deepEqual(bar.ids, ['presetPrev', 'presetName', 'presetInput', 'presetNext', 'btnSave', 'btnUndo', 'btnRedo', 'abSlotA', 'abSlotB', 'zoomSelect', 'btnPower', 'btnMenu']);
  assert.deepEqual(bar.groups, ['preset-bar', 'combo-options', 'ab-control', 'combo', 'combo-options']);
  // From start-up on, the name button shows the current preset, "Init", in place of the markup's text.
  assert.deepEqual(bar.texts, ['\u2039', 'Init', '\u203a', 'Save', 'Undo', 'Redo', 'A', 'B']);
  assert.deepEqual(bar.tips, ['Vorige preset', 'Presets', 'Volgende preset', 'Ongedaan maken', 'Opnieuw', 'Audio aan/uit', 'Instellingen']);
  assert.deepEqual(bar.aria, ['Audio aan/uit', 'Instellingen']);
  assert.deepEqual(bar.zoom, [['60', '60%', false], ['80', '80%', false], ['100', '100%', true], ['120', '120%', false]]);
  assert.deepEqual(bar.logo, ['img/logo.png', 'Vantaro']);
  assert.equal(bar.title, 'Vantaro \u2014 Analog Synthesizer');
  assert.equal(bar.lang, 'nl');
  assert.deepEqual(bar.scripts, [['juce-bridge.js', 'module'], ['synth.js', '']]);
  assert.equal(bar.presetInputHidden, true);
  assert.equal(bar.version, 'v0.1.29');
  await page.close();
});

test('patch bay holds five rows of four jacks with their names, kinds and legends', async () => {
  const { page } = await openPage(env);
  const rows = await page.evaluate(() => [...document.querySelectorAll('.module-patchbay .jack-grid > .jack-row')].map((row) =>
    [...row.querySelectorAll(':scope > .jack-block')].map((b) => [b.querySelector('.jack').dataset.jack, b.querySelector('.jack').dataset.kind, b.querySelector('label').textContent])));
  const out = (pairs) => pairs.map(([j, l]) => [j, 'out', l]);
  const inn = (pairs) => pairs.map(([j, l]) => [j, 'in', l]);
  assert.deepEqual(rows, [
    out([['OSC1', 'OSC 1'], ['OSC2', 'OSC 2'], ['SUB', 'SUB'], ['NOISE', 'NOISE']]),
    inn([['LPF_IN', 'FILTER'], ['HPF_IN', 'FILTER 2'], ['VCA_IN', 'AMP'], ['MIX_IN', 'MIX']]),
    out([['ENV_OUT', 'ENV OUT'], ['LFO1_OUT', 'LFO 1 OUT'], ['LFO2_OUT', 'LFO 2 OUT'], ['EG_OUT', 'EG OUT']]),
    inn([['PITCH1', 'PITCH 1'], ['PITCH2', 'PITCH 2'], ['MOD3', 'FILTER 3'], ['MOD4', 'AMP 2']]),
    out([['GATE', 'GATE'], ['TRIG', 'TRIG'], ['VEL', 'VEL'], ['KYBD', 'KYBD']]),
  ]);
  await page.close();
});

test('the two panel rows keep their column widths and panel order on a 1536 px chassis', async () => {
  const { page } = await openPage(env);
  const synthWidth = await page.evaluate(() => document.getElementById('synth').getBoundingClientRect().width);
  assert.equal(synthWidth, 1536);
  for (const row of ROWS) {
    const cols = await page.evaluate((sel) => [...document.querySelector(sel).children].map((c) => ({
      width: c.getBoundingClientRect().width,
      headings: [...c.querySelectorAll('.module h2')].map((h) => h.textContent),
    })), row.selector);
    assert.deepEqual(cols.map((c) => c.width), row.widths);
    assert.deepEqual(cols.map((c) => c.headings), row.headings);
  }
  const heights = await page.evaluate(() => ({
    master: document.querySelector('.module-master').getBoundingClientRect().height,
    clock: document.querySelector('.module-clock').getBoundingClientRect().height,
    topbar: document.querySelector('.topbar').getBoundingClientRect().height,
    keyboard: document.querySelector('.keyboard-row').getBoundingClientRect().height,
  }));
  assert.deepEqual(heights, { master: 322, clock: 78, topbar: 90, keyboard: 208 });
  await page.close();
});

// Layout faults a user would see, by the rules the web view's own test runs as well.
const LAYOUT_RULES = readFileSync(new URL('./layout-rules.js', import.meta.url), 'utf8');
const layoutFaults = (page) => page.evaluate(`(${LAYOUT_RULES})()`);

test('headings stay on one line and no control wraps, spills out of its panel or overlaps another', async () => {
  const { page } = await openPage(env);
  for (const zoom of [1, 0.6, 0.8, 1.2]) {
    await page.evaluate((z) => { document.documentElement.style.zoom = String(z); }, zoom);
    assert.deepEqual(await layoutFaults(page), [], `at zoom ${zoom}`);
  }
  await page.close();
});

// Measured looks of the top bar that a broader rule must not outrank: [element, font family and size or
// null, width or null, height or null]. The name keeps its digital face while the save field replaces it.
const TOP_BAR_LOOKS = [
  ['#presetName', ['Digital7', '17px'], null, 26],
  ['#presetInput', ['Digital7', '17px'], null, null],
  ['#presetPrev', [null, '14px'], 22, 26],
  ['#presetNext', [null, '14px'], 22, 26],
  ['#abSlotA', null, 30, 26],
  ['#abSlotB', null, 30, 26],
  ['#btnPower', null, 30, 26],
  ['#btnPower svg', null, 20, 20],
  ['#btnMenu', null, 30, 26],
  ['#btnMenu svg', null, 20, 20],
  ['#bpmDisplay', ['Digital7', '17px'], 56, 26],
];

test('top bar controls keep their face and size: the digital name, 30 px power and menu with 20 px icons', async () => {
  const { page } = await openPage(env);
  const got = await page.evaluate((table) => table.map(([sel]) => {
    const el = document.querySelector(sel);
    const cs = getComputedStyle(el);
    const r = el.getBoundingClientRect();
    return [cs.fontFamily.split(',')[0].replace(/["']/g, '').trim(), cs.fontSize, r.width, r.height, cs.minWidth];
  }), TOP_BAR_LOOKS);
  const faults = [];
  got.forEach(([family, size, width, height], i) => {
    const [sel, font, w, h] = TOP_BAR_LOOKS[i];
    if (font && font[0] && family !== font[0]) faults.push(`${sel}: font ${family}`);
    if (font && size !== font[1]) faults.push(`${sel}: font size ${size}`);
    if (w !== null && width !== w) faults.push(`${sel}: ${width} px wide`);
    if (h !== null && height !== h) faults.push(`${sel}: ${height} px tall`);
  });
  assert.deepEqual(faults, []);
  assert.equal(got[0][4], '178px', 'the preset field is at least 178 px wide');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('abSlotA')).fontWeight), '700');
  await page.close();
});

test('a section switch sits at the end of its heading row; panel body rows lie at least 14 px apart', async () => {
  const { page } = await openPage(env);
  const switches = await page.evaluate(() => [...document.querySelectorAll('.panel-head > .section-switch')].map((sw) => {
    const head = sw.parentElement;
    const padRight = parseFloat(getComputedStyle(head).paddingRight);
    return [sw.dataset.toggle, head.getBoundingClientRect().right - padRight - sw.getBoundingClientRect().right];
  }));
  assert.equal(switches.length, 13);
  const faults = switches.filter(([, gap]) => Math.abs(gap) >= 0.5).map(([id, gap]) => `${id}: ${Math.round(gap)} px short of the row's end`);

  // The DELAY/REVERB column starts its rows at the top with --gap-row; WHEEL's video sits 12 px under its
  // select by its own rule.
  const bodies = await page.evaluate(() => [...document.querySelectorAll('.module-body')]
    .filter((b) => !b.closest('.col-delayreverb, .module-wheels'))
    .map((b) => {
      const rows = [...b.children].filter((c) => {
        const cs = getComputedStyle(c);
        return cs.position !== 'absolute' && cs.position !== 'fixed' && c.getBoundingClientRect().height > 0;
      }).map((c) => c.getBoundingClientRect());
      const gaps = rows.slice(1).map((r, i) => r.top - rows[i].bottom);
      return [(b.closest('.module').querySelector('h2') || {}).textContent, gaps.length ? Math.min(...gaps) : null];
    }));
  for (const [panel, smallest] of bodies) {
    if (smallest !== null && smallest < 14 - 0.5) faults.push(`${panel}: rows ${smallest} px apart`);
  }
  assert.deepEqual(faults, []);
  await page.close();
});

test('panel headings start at the panel inset, clear of the screws where the art has them', async () => {
  const { page } = await openPage(env);
  const insets = await page.evaluate(() => [...document.querySelectorAll('.module h2')].map((h) =>
    [h.textContent, Math.round(h.getBoundingClientRect().left - h.closest('.module').getBoundingClientRect().left)]));
  for (const [heading, inset] of insets) {
    assert.equal(inset, ['MASTER', 'VOICE', 'WHEEL'].includes(heading) ? 30 : 12, heading);
  }
  await page.close();
});

test('the page loads in a plain browser without script errors, and only art not yet delivered is missing', async () => {
  const { page, errors, loadFailures } = await openPage(env, { observe: false });
  const missing = env.server.missing.filter((p) => p !== '/favicon.ico');
  for (const p of missing) {
    assert.match(p, /^\/(img\/|fonts\/|juce-bridge\.js$|juce\/)/, `${p} is a page file the page cannot do without`);
  }
  assert.ok(loadFailures.length <= env.server.missing.length, 'every failed load is a missing file');
  assert.deepEqual(errors, []);
  // The start-up steps this page owns all ran.
  const built = await page.evaluate(() => ({
    dials: document.querySelectorAll('.knob > svg.knob-dial-svg').length,
    readouts: document.querySelectorAll('.knob + .knob-readout-wrap > .knob-readout + input.knob-input').length,
    faders: [...document.querySelectorAll('.vslider, .wheel')].every((e) => e.style.getPropertyValue('--pos') !== ''),
    bpm: document.getElementById('bpmDisplay').value,
    dot: document.querySelector('.xy-pad-dot').style.left,
    version: document.getElementById('version').textContent,
  }));
  assert.deepEqual(built, { dials: 42, readouts: 42, faders: true, bpm: '120', dot: '30%', version: 'v0.1.29' });
  await page.close();
});

test('full-page screenshot of the panel is kept as a test artefact', async () => {
  const { page } = await openPage(env, { observe: false });
  const dir = await ensureArtefactDir();
  const file = path.join(dir, 'page-full.png');
  await page.screenshot({ path: file, fullPage: true });
  await page.evaluate(() => document.documentElement.classList.add('slot-b'));
  await page.screenshot({ path: path.join(dir, 'page-slot-b.png'), fullPage: true });
  await page.close();
});

test('slot B turns every accent blue and changes nothing else; panels fall back to the plate colour', async () => {
  const { page } = await openPage(env);
  const look = () => page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    const tokens = Object.fromEntries(['--accent', '--accent-deep', '--text', '--text-dim', '--plate', '--data-1']
      .map((t) => [t, root.getPropertyValue(t).trim()]));
    const lit = getComputedStyle(document.querySelector('.wave-btn.active')).color;
    const arc = getComputedStyle(document.querySelector('.knob[data-param="filterCutoff"] .knob-value')).stroke;
    const plates = [...new Set([...document.querySelectorAll('.module')].map((m) => getComputedStyle(m).backgroundColor))];
    return { tokens, lit, arc, plates };
  });
  const a = await look();
  await page.evaluate(() => document.documentElement.classList.add('slot-b'));
  // Let the buttons' colour transitions finish (they start with the style that the class change brings).
  await page.evaluate(() => {
    getComputedStyle(document.body).color;
    return Promise.all(document.getAnimations().map((a) => a.finished));
  });
  const b = await look();
  assert.deepEqual([a.tokens['--accent'], a.tokens['--accent-deep']], ['#B5E3D0', '#6fa08d']);
  assert.deepEqual([b.tokens['--accent'], b.tokens['--accent-deep']], ['#B5D4E3', '#6F90A0']);
  assert.equal(a.lit, 'rgb(181, 227, 208)');
  assert.equal(b.lit, 'rgb(181, 212, 227)');
  assert.equal(b.arc, 'rgb(111, 144, 160)');
  for (const t of ['--text', '--text-dim', '--plate', '--data-1']) assert.equal(b.tokens[t], a.tokens[t], t);
  assert.deepEqual(a.plates, ['rgb(51, 53, 42)']);
  await page.close();
});
