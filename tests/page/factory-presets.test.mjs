// The factory presets: the table's names, categories and order, the rules every preset keeps (checked
// over all 70), the presets written out exactly, and what the page loads when it steps through them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openPresetPage, lastLoad, loadCount, presetName, DEFAULTS, FACTORY } from './preset-page.mjs';
import { WRITTEN_OUT } from '../support/written-out-presets.mjs';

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
