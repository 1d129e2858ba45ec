// Bridge between the page and the native side of the plug-in or standalone program.
//
// Binds every bridged parameter to the editor's relay of the same name and wraps the native functions,
// then publishes both as window.__vantBridge. The module body does anything only when JUCE's native
// integration exists; in a plain browser juce/ is not there, the import fails, and the page runs as a
// preview without a bridge.
import { getSliderState, getComboBoxState, getToggleState, getNativeFunction } from './juce/index.js';

// Relays are matched by name, so the order here is the page's own.
const SLIDER_PARAM_IDS = [
  'masterVolume', 'masterTune', 'glide',
  'osc1Tune', 'osc1Detune', 'osc1Octave', 'osc1Voices', 'osc1Spread',
  'osc2Tune', 'osc2Detune', 'osc2Octave', 'osc2Voices', 'osc2Spread', 'fmAmount',
  'subOctave', 'mixOsc1', 'mixOsc2', 'mixSub', 'mixNoise', 'ringModMix',
  'filterCutoff', 'filterResonance',
  'envAttack', 'envDecay', 'envSustain', 'envRelease',
  'filterEnvAttack', 'filterEnvDecay', 'filterEnvSustain', 'filterEnvRelease',
  'pitchEnvAttack', 'pitchEnvDecay', 'pitchEnvSustain', 'pitchEnvRelease',
  'eqLowFreq', 'eqLowGain', 'eqLowQ', 'eqLowMidFreq', 'eqLowMidGain', 'eqLowMidQ',
  'eqHiMidFreq', 'eqHiMidGain', 'eqHiMidQ', 'eqHighFreq', 'eqHighGain', 'eqHighQ',
  'distDrive', 'distTone', 'distMix', 'distFilterFreq', 'distFilterRes',
  'delayTime', 'delayFeedback', 'delayMix',
  'chorusRate', 'chorusDepth', 'chorusMix',
  'flangerRate', 'flangerDepth', 'flangerFeedback', 'flangerMix',
  'reverbSize', 'reverbDecay', 'reverbMix', 'reverbPreDelay', 'reverbLowCut', 'reverbHighCut', 'reverbWidth',
  'bpm', 'arpRate', 'arpSwing', 'arpGate',
  'lfo1Rate', 'lfo1Amount', 'lfo2Rate', 'lfo2Amount',
  'modWheel', 'pitchWheel',
];

const DIVISIONS = ['1/1', '1/2', '1/4', '1/8', '1/16', '1/8t', '1/4t'];

// The page value of each native choice, by native index. Numbers stay numbers (compared strictly).
const comboParamChoices = {
  voiceMode: ['poly', 'unison', 'mono'],
  osc1Wave: ['sawtooth', 'square', 'triangle'],
  osc2Wave: ['sawtooth', 'square', 'triangle'],
  subWave: ['square', 'sine', 'triangle'],
  noiseColor: ['white', 'pink', 'red', 'blue'],
  filterMode: ['lowpass', 'bandpass', 'highpass'],
  distFilterType: ['lowpass', 'bandpass', 'highpass'],
  distType: ['soft', 'hard', 'overdrive', 'fold', 'tube', 'bitcrush'],
  delayDivision: DIVISIONS,
  arpDivision: DIVISIONS,
  lfo1Division: DIVISIONS,
  lfo2Division: DIVISIONS,
  arpMode: ['up', 'down', 'updown', 'random'],
  arpOctaves: [1, 2, 3],
  pitchBendRange: Array.from({ length: 25 }, (_, i) => i),
  lfo1Shape: ['sine', 'square', 'triangle', 'random'],
  lfo2Shape: ['sine', 'square', 'triangle', 'random'],
  eqLowType: ['shelf', 'highpass'],
  eqHighType: ['shelf', 'lowpass'],
  eqLowSlope: [12, 24, 36, 48],
  eqHighSlope: [12, 24, 36, 48],
};

const COMBO_PARAM_IDS = Object.keys(comboParamChoices);

const TOGGLE_PARAM_IDS = [
  'osc1On', 'osc2On', 'osc2Sync', 'subNoiseOn', 'filterOn', 'pitchEnvOn',
  'eqOn', 'distOn', 'distStereo', 'distOversample', 'distFilterOn',
  'delayOn', 'delaySync', 'chorusOn', 'flangerOn', 'reverbOn', 'reverbFreeze',
  'arpOn', 'arpSync', 'modOn', 'modSync', 'lfo1ModWheelLink', 'lfo2ModWheelLink',
];

function startBridge() {
  const sliders = new Map(SLIDER_PARAM_IDS.map((id) => [id, getSliderState(id)]));
  const combos = new Map(COMBO_PARAM_IDS.map((id) => [id, getComboBoxState(id)]));
  const toggles = new Map(TOGGLE_PARAM_IDS.map((id) => [id, getToggleState(id)]));

  // The relay's normalised value is the proportion in its range, raised to the range's skew (its own
  // properties, as the native side sent them). A non-finite value would arrive as 0 and drop the
  // parameter to its minimum, so it is not sent at all.
  function pushSlider(state, value) {
    if (typeof value !== 'number' || !Number.isFinite(value)) return;
    const { start, end, skew } = state.properties;
    const proportion = Math.min(1, Math.max(0, (value - start) / (end - start)));
    const normalised = Math.pow(proportion, skew);
    if (!Number.isFinite(normalised)) return;
    state.setNormalisedValue(normalised);
  }

  function pushParam(name, value) {
    if (sliders.has(name)) {
      pushSlider(sliders.get(name), value);
    } else if (combos.has(name)) {
      const index = comboParamChoices[name].indexOf(value);
      if (index >= 0) combos.get(name).setChoiceIndex(index);
    } else if (toggles.has(name)) {
      toggles.get(name).setValue(Boolean(value));
    }
  }

  function pushAllParams(obj) {
    for (const ids of [SLIDER_PARAM_IDS, COMBO_PARAM_IDS, TOGGLE_PARAM_IDS]) {
      for (const id of ids) {
        if (obj[id] !== undefined) pushParam(id, obj[id]);
      }
    }
  }

  const native = (name) => getNativeFunction(name);
  const getAllParams = native('getAllParams');

  // Choice indices become page values; an index the row does not hold is left out, so the page keeps
  // what it has for that parameter.
  function getAllParamsFn() {
    return getAllParams().then((reply) => {
      const out = {};
      if (!reply || typeof reply !== 'object') return out;
      for (const [id, value] of Object.entries(reply)) {
        const row = comboParamChoices[id];
        if (!row) {
          out[id] = value;
        } else if (Number.isInteger(value) && value >= 0 && value < row.length) {
          out[id] = row[value];
        }
      }
      return out;
    });
  }

  // Wrappers that take one array and pass its elements as positional arguments.
  const spread = (name) => {
    const fn = native(name);
    return (args) => fn(...(Array.isArray(args) ? args : []));
  };

  window.__vantBridge = {
    pushParam,
    pushAllParams,
    noteOnFn: spread('noteOn'),
    noteOffFn: spread('noteOff'),
    patchConnectFn: spread('patchConnect'),
    patchDisconnectFn: spread('patchDisconnect'),
    getPatchConnectionsFn: native('getPatchConnections'),
    panicFn: native('panic'),
    isStandaloneFn: native('isStandalone'),
    getAllParamsFn,
    giveFocusToHostFn: native('giveFocusToHost'),
    getViewStateFn: native('getViewState'),
    setUpdateCheckFn: native('setUpdateCheck'),
  };
}

if (typeof window.__JUCE__ !== 'undefined') startBridge();
