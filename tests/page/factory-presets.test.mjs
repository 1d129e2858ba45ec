// The factory presets: the table's names, categories and order, the rules every preset keeps (checked
// over all 70), the presets written out exactly, and what the page loads when it steps through them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openPresetPage, lastLoad, loadCount, presetName, DEFAULTS, FACTORY } from './preset-page.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const LIST = {
  Basis: ['Init'],
  Bass: ['Fuzz Bass', 'Bass Growl', 'Sub Drone', 'Analog Fuzz Bass', 'Deep Sub', 'Dirty Sub', 'Acid Bassline', 'Wobble Bass', 'Distorted Growl'],
  Lead: ['Purpose', 'Jet Flanger Lead', 'Overdrive Riff', 'Lead Sync', 'Velvet Fuzz', 'Grunge Stab', 'Resonant Jet', 'Screamer Lead', 'Fuzzed Lead', 'Thick Unison Fuzz'],
  Pad: ['Chorus Dream', 'Pad Drift', 'Unison Stack', 'Ambient Wash', 'Swirling Chorus Pad', 'Warm Strings', 'Analog Brass', 'Airy Pad', 'Big Room Pad'],
  Keys: ['Pluck Bell', 'Crunchy Keys', 'Glass Keys', 'Metallic Bell', 'Vintage EP'],
  Pluck: ['Percussive Pluck', 'Crystal Pluck'],
  Arp: ['Arp Pulse', 'Trance Gate Arp', 'Slow Arpeggio', 'Techno Stab Arp', 'Retro Arp Bass', 'Dreamy Arp Pad', 'Acid Arp Squelch', 'Chiptune Arp', 'Ambient Arp Wash', 'Deep House Arp', 'Arp Bells', 'Driving Arp Sequence', 'Arp Flutter', 'Dark Arp Pulse', 'Arp Sparkle', 'Cinematic Arp Rise', 'Funky Arp Pluck', 'Arp Growl Bass', 'Retro Arp', 'Space Arp Sequence', 'Classic Analog Arp'],
  FX: ['Folded Metal', 'Space Flange', 'Noise Riser', 'Metallic Fold', 'Flange Sweep', 'Broken Radio', 'Warped Tape', 'Screech FX', 'Dark Drone', 'Telephone Voice', 'Wind Noise', 'Laser FX', 'Sci-Fi Sweep'],
};

const NEVER_SET = ['masterTune', 'arpSwing', 'arpGate', 'osc1On', 'osc1Tune', 'osc2On', 'subWave', 'subOctave', 'ringModMix',
  'fmAmount', 'filterOn', 'pitchEnvOn', 'pitchEnvAttack', 'pitchEnvDecay', 'pitchEnvSustain', 'pitchEnvRelease',
  'eqLowType', 'eqLowFreq', 'eqLowQ', 'eqLowSlope', 'eqLowMidFreq', 'eqLowMidQ', 'eqHiMidFreq', 'eqHiMidQ', 'eqHighType',
  'eqHighFreq', 'eqHighQ', 'eqHighSlope', 'distStereo', 'distOversample', 'distFilterOn', 'distFilterType',
  'distFilterFreq', 'distFilterRes', 'pitchWheel', 'pitchBendRange', 'modWheel', 'modOn', 'lfo1Rate', 'lfo1Shape',
  'lfo1Amount', 'lfo1Division', 'lfo1ModWheelLink', 'lfo2Division', 'lfo2ModWheelLink', 'modSync', 'reverbPreDelay',
  'reverbLowCut', 'reverbHighCut', 'reverbWidth', 'reverbFreeze'];

// A section switch and the values that mean the section is used.
const SECTIONS = [
  ['distOn', (d) => d.distMix !== 0], ['chorusOn', (d) => d.chorusMix !== 0], ['flangerOn', (d) => d.flangerMix !== 0],
  ['delayOn', (d) => d.delayMix !== 0], ['reverbOn', (d) => d.reverbMix !== 0],
  ['subNoiseOn', (d) => d.mixSub !== 0 || d.mixNoise !== 0],
  ['eqOn', (d) => [d.eqLowGain, d.eqLowMidGain, d.eqHiMidGain, d.eqHighGain].some((g) => g !== 0)],
];

const OFF = (...ids) => Object.fromEntries(ids.map((id) => [id, false]));
const ALL_OFF = ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn'];
const but = (...keep) => ALL_OFF.filter((id) => !keep.includes(id));

// The presets written out in full: their differences from the defaults.
const WRITTEN_OUT = {
  Init: { masterVolume: -3.1, voiceMode: 'poly', envRelease: 6.5, ...OFF(...ALL_OFF) },
  'Fuzz Bass': { masterVolume: -1.9, osc1Octave: -1, mixOsc1: 8, filterCutoff: 800, filterResonance: 4, envSustain: 6, envRelease: 5.45,
    distType: 'hard', distDrive: 7, distTone: 6, distMix: 0.5, ...OFF(...but('distOn')) },
  Purpose: { masterVolume: -2.5, glide: 3.4, osc1Detune: -8, osc1Voices: 3, osc1Spread: 22, osc2Wave: 'sawtooth', osc2Detune: 11,
    mixOsc2: 5.5, filterCutoff: 1900, filterResonance: 3.2, filterEnvDecay: 5.6, filterEnvSustain: 4.5, filterEnvRelease: 5.8,
    envAttack: 1.2, envDecay: 7, envSustain: 7.5, envRelease: 6, distDrive: 2.5, distTone: 7.5, distMix: 0.3, delaySync: true,
    delayDivision: '1/8', delayFeedback: 0.28, delayMix: 0.18, reverbDecay: 1.6, reverbMix: 0.16,
    ...OFF('chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn') },
  'Pad Drift': { masterVolume: -4.4, voiceMode: 'unison', osc2Wave: 'square', osc2Tune: 4, mixOsc1: 6, mixOsc2: 5, filterCutoff: 3500,
    filterResonance: 2, envAttack: 8.9, envDecay: 8.55, envRelease: 9.29, chorusMix: 0.5, chorusDepth: 0.5, chorusRate: 0.6,
    delayMix: 0.25, delayTime: 0.45, delayFeedback: 0.35, ...OFF(...but('chorusOn', 'delayOn')) },
  'Pluck Bell': { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'square', osc2Tune: 12, mixOsc2: 4,
    filterCutoff: 6000, filterResonance: 3, envDecay: 6.65, envRelease: 5.45, chorusMix: 0.35, chorusDepth: 0.4, chorusRate: 1.2,
    delayMix: 0.2, delayTime: 0.28, delayFeedback: 0.3, ...OFF(...but('chorusOn', 'delayOn')) },
  'Percussive Pluck': { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', mixOsc1: 8, filterCutoff: 5000, filterResonance: 4,
    envDecay: 5.24, envSustain: 0, envRelease: 4.5, filterEnvDecay: 5.24, filterEnvSustain: 0, delayMix: 0.1, delayTime: 0.18,
    delayFeedback: 0.2, ...OFF(...but('delayOn')) },
  'Arp Pulse': { masterVolume: -3.1, mixOsc1: 8, filterCutoff: 4000, filterResonance: 3, envDecay: 6.65, envSustain: 3, envRelease: 5,
    arpOn: true, arpSync: true, arpDivision: '1/16', bpm: 128, delayMix: 0.15, delayTime: 0.2, ...OFF(...but('delayOn')) },
  'Noise Riser': { masterVolume: -4.4, voiceMode: 'poly', mixOsc1: 0, mixNoise: 8.1, noiseColor: 'white', filterCutoff: 2500,
    filterResonance: 6, envAttack: 9.52, envDecay: 8.55, envRelease: 8.5, reverbSize: 6, reverbDecay: 2.19, reverbMix: 0.35,
    delayMix: 0.15, delayTime: 0.35, delayFeedback: 0.4, ...OFF('distOn', 'chorusOn', 'flangerOn', 'eqOn', 'xyPadOn') },
};

const byName = Object.fromEntries(FACTORY.map((p) => [p.name, p]));

test('the 70 factory presets are listed by category in the table order, Init first and Sci-Fi Sweep last', () => {
  assert.deepEqual(FACTORY.map((p) => [p.category, p.name]),
    Object.entries(LIST).flatMap(([category, names]) => names.map((name) => [category, name])));
  assert.equal(FACTORY.length, 70);
});

test('the written-out presets hold exactly their listed values and the defaults elsewhere', () => {
  for (const [name, values] of Object.entries(WRITTEN_OUT)) {
    assert.deepEqual(byName[name].data, { ...DEFAULTS, ...values }, name);
  }
});

test('every factory preset keeps the rules: complete, sections off exactly when unused, untouched values, no XY pad', () => {
  const defaultKeys = Object.keys(DEFAULTS).sort();
  for (const { name, data } of FACTORY) {
    assert.deepEqual(Object.keys(data).sort(), defaultKeys, `${name}: all 123 values`);
    assert.equal(data.xyPadOn, false, `${name}: XY pad off`);
    let off = 0;
    for (const [id, used] of SECTIONS) {
      assert.equal(data[id], used(data), `${name}: ${id} is on exactly when the section is used`);
      if (!data[id]) off += 1;
    }
    assert.ok(off >= 4 && off <= 7, `${name}: switches off ${off} sections`);
    for (const id of NEVER_SET) assert.equal(data[id], DEFAULTS[id], `${name}: ${id} keeps its default`);
    for (const [id, value] of Object.entries(data)) {
      if (typeof DEFAULTS[id] !== typeof value) assert.fail(`${name}: ${id} has the page form of its default`);
    }
  }
});

test('levels: six Bass and three Arp presets at -1.9 dB, Purpose at -2.5, 36 at -3.1, 23 at -4.4, Wind Noise at -6', () => {
  const at = (db) => FACTORY.filter((p) => p.data.masterVolume === db);
  assert.deepEqual(at(-1.9).map((p) => p.category).sort(), ['Arp', 'Arp', 'Arp', 'Bass', 'Bass', 'Bass', 'Bass', 'Bass', 'Bass']);
  assert.deepEqual(at(-2.5).map((p) => p.name), ['Purpose']);
  assert.equal(at(-3.1).length, 36);
  assert.equal(at(-4.4).length, 23);
  assert.deepEqual(at(-6).map((p) => p.name), ['Wind Noise']);
});

test('the arpeggiator plays in 20 Arp presets, 18 synced, tempos from 70 to 160; Retro Arp repeats with the synced delay', () => {
  const arps = FACTORY.filter((p) => p.category === 'Arp');
  const on = arps.filter((p) => p.data.arpOn);
  assert.equal(on.length, 20);
  assert.deepEqual(on.filter((p) => !p.data.arpSync).map((p) => p.name), ['Slow Arpeggio', 'Classic Analog Arp']);
  const tempos = on.map((p) => p.data.bpm);
  assert.equal(Math.min(...tempos), 70);
  assert.equal(Math.max(...tempos), 160);
  const retro = byName['Retro Arp'].data;
  assert.equal(retro.arpOn, false);
  assert.equal(retro.delaySync, true);
  assert.ok(retro.delayMix > 0 && retro.delayFeedback > 0);
  assert.deepEqual(FACTORY.filter((p) => p.category !== 'Arp' && p.data.arpOn).map((p) => p.name), []);
});

test('stepping through the list loads each preset exactly, whatever was set before, and Purpose is a mono lead', async () => {
  const { page, errors } = await openPresetPage(env);
  // A setting far from the defaults first: a preset load is built from the defaults, not from it.
  await page.locator('[data-group="voiceMode"] button[data-value="unison"]').click();
  await page.locator('button[data-toggle="pitchEnvOn"]').click();
  for (let i = 1; i <= 70; i += 1) {
    await page.locator('#presetNext').click();
    const expected = FACTORY[i % 70];
    assert.equal(await presetName(page), expected.name);
    assert.deepEqual(await lastLoad(page), expected.data, expected.name);
  }
  assert.equal(await loadCount(page), 70);
  // Loading Purpose through the list: the panel shows it.
  await page.locator('#presetName').click();
  await page.locator('#presetListOverlay .preset-item', { hasText: /^Purpose$/ }).click();
  const panel = await page.evaluate(() => ({
    mode: document.querySelector('[data-group="voiceMode"] button.active').dataset.value,
    delaySynced: document.querySelector('.rate-div-swap[data-sync-toggle="delaySync"]').classList.contains('is-synced'),
    division: document.querySelector('select[data-select-param="delayDivision"]').value,
    off: [...document.querySelectorAll('button.section-switch[data-toggle]')].filter((b) => !b.classList.contains('active')).map((b) => b.dataset.toggle).sort(),
  }));
  assert.deepEqual(panel, { mode: 'mono', delaySynced: true, division: '1/8',
    off: ['arpOn', 'chorusOn', 'eqOn', 'flangerOn', 'subNoiseOn', 'xyPadOn'] });
  assert.deepEqual(errors, []);
  await page.close();
});
