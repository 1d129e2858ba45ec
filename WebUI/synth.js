/*
 * Vantaro page script.
 *
 * One closure for the whole page. Sections, in order: store, controls (with the knob readouts),
 * then the later concerns (patch bay, keyboard, preview voices, preview effects, graphs, presets,
 * menu) and last the start-up. The markup is the controls' data model: every control names its
 * parameter, range, default and travel in data attributes, and this script only binds them.
 */
(() => {
'use strict';

// =====================================================================================================
// STORE
// =====================================================================================================

// Hosted (plug-in or standalone web view) when JUCE's native integration exists before page scripts run.
const RUNNING_IN_PLUGIN = typeof window.__JUCE__ !== 'undefined';

// Every parameter in its page value form: floats in the catalogue's unit, switches as booleans, choices
// as the page's choice value. xyPadOn is page-only: kept in presets and history, never sent natively.
const PARAM_DEFAULTS = Object.freeze({
  masterVolume: 0, voiceMode: 'mono', glide: 0,
  osc1On: true, osc1Wave: 'sawtooth', osc1Tune: 0, osc1Detune: 0, osc1Octave: 0, osc1Voices: 1, osc1Spread: 15,
  osc2On: true, osc2Wave: 'sawtooth', osc2Tune: 0, osc2Detune: 0, osc2Octave: 0, osc2Voices: 1, osc2Spread: 15,
  osc2Sync: false, fmAmount: 0,
  subNoiseOn: true, subWave: 'square', subOctave: -1, noiseColor: 'pink',
  mixOsc1: 7, mixOsc2: 0, mixSub: 0, mixNoise: 0, ringModMix: 0,
  filterOn: true, filterCutoff: 20000, filterResonance: 0, filterMode: 'lowpass',
  envAttack: 0, envDecay: 7.49, envSustain: 6.5, envRelease: 6.8,
  filterEnvAttack: 0, filterEnvDecay: 7.49, filterEnvSustain: 6.5, filterEnvRelease: 6.8,
  pitchEnvOn: false, pitchEnvAttack: 0, pitchEnvDecay: 7.49, pitchEnvSustain: 0, pitchEnvRelease: 6.8,
  eqOn: true, eqLowType: 'shelf', eqLowFreq: 120, eqLowGain: 0, eqLowQ: 0.707, eqLowSlope: 24,
  eqLowMidFreq: 400, eqLowMidGain: 0, eqLowMidQ: 0.9, eqHiMidFreq: 2500, eqHiMidGain: 0, eqHiMidQ: 0.9,
  eqHighType: 'shelf', eqHighFreq: 8000, eqHighGain: 0, eqHighQ: 0.707, eqHighSlope: 24,
  distOn: true, distType: 'soft', distDrive: 0, distTone: 7, distMix: 0, distStereo: false, distOversample: false,
  distFilterOn: false, distFilterType: 'lowpass', distFilterFreq: 2000, distFilterRes: 0,
  delayOn: true, delayTime: 0.3, delayFeedback: 0.25, delayMix: 0,
  chorusOn: true, chorusRate: 1, chorusDepth: 0.3, chorusMix: 0,
  flangerOn: true, flangerRate: 0.25, flangerDepth: 0.5, flangerFeedback: 0.4, flangerMix: 0,
  reverbOn: true, reverbSize: 5, reverbDecay: 1.72, reverbMix: 0, reverbPreDelay: 0,
  reverbLowCut: 20, reverbHighCut: 20000, reverbWidth: 1, reverbFreeze: false,
  bpm: 120, delaySync: false, delayDivision: '1/4',
  arpOn: false, arpMode: 'up', arpRate: 8, arpSync: false, arpDivision: '1/4', arpOctaves: 1, arpSwing: 0, arpGate: 100,
  modOn: true, lfo1Rate: 2, lfo1Shape: 'sine', lfo1Amount: 5, lfo1Division: '1/4', lfo1ModWheelLink: false,
  lfo2Rate: 4, lfo2Shape: 'sine', lfo2Amount: 5, lfo2Division: '1/4', lfo2ModWheelLink: false, modSync: false,
  modWheel: 0, masterTune: 0, pitchWheel: 0, pitchBendRange: 2,
  xyPadOn: true,
});

const params = Object.assign({}, PARAM_DEFAULTS);

const BPM_MIN = 40;
const BPM_MAX = 240;

function clamp(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

function dbToGain(db) {
  return Math.pow(10, db / 20);
}

// --- Seams for the parts that plug into a change. Each does nothing while its owner is absent. -------

// Builds the preview graph on first use (browser preview engine).
function startPreviewAudio() {
  if (typeof initAudio === 'function') initAudio();
}

// Applies one parameter to the preview graph (browser preview engine).
function applyToPreview(id) {
  if (typeof applyParamToAudio === 'function') applyParamToAudio(id);
}

// Sends the page value to the native engine; only inside the plug-in and only when the bridge exists.
function pushToNative(id, value) {
  const bridge = window.__vantBridge;
  if (RUNNING_IN_PLUGIN && bridge && typeof bridge.pushParam === 'function') bridge.pushParam(id, value);
}

// The debounced undo snapshot (presets and history).
function recordHistory() {
  if (typeof pushHistorySnapshot === 'function') pushHistorySnapshot();
}

// The one path of a continuous change: store, preview, every control of the parameter, native side, history.
function setParam(id, value, withHistory) {
  params[id] = value;
  applyToPreview(id);
  updateAllControlsForParam(id);
  pushToNative(id, value);
  if (withHistory) recordHistory();
}

// =====================================================================================================
// CONTROLS
// =====================================================================================================

const KNOB_DRAG_PIXELS = 220;      // one full travel of a knob
const SLIDER_DRAG_PIXELS = 140;    // one full travel of a fader or wheel
const WHEEL_NOTCH = 0.01;          // mouse-wheel notch as a share of the travel
const WHEEL_NOTCH_FINE = 0.002;    // ... with Shift held
const ARC_START = 225;             // value arc: degrees clockwise from twelve o'clock
const ARC_SWEEP = 270;
const DIAL_CENTRE = 32;
const DIAL_RADIUS = 29;
const SVG_NS = 'http://www.w3.org/2000/svg';

function isFiniteNum(text) {
  if (text === null || text === undefined) return false;
  const s = String(text).trim();
  return s !== '' && Number.isFinite(Number(s));
}

function numAttr(el, name) {
  return parseFloat(el.dataset[name]);
}

function isLogControl(el) {
  return el.dataset.log === 'true';
}

function valueToNorm(el, value) {
  const min = numAttr(el, 'min');
  const max = numAttr(el, 'max');
  if (isLogControl(el)) return (Math.log(value) - Math.log(min)) / (Math.log(max) - Math.log(min));
  return (value - min) / (max - min);
}

function normToValue(el, norm) {
  const min = numAttr(el, 'min');
  const max = numAttr(el, 'max');
  const n = clamp(norm, 0, 1);
  let value;
  if (n === 0) value = min;          // the ends exactly, without exp/log round-off
  else if (n === 1) value = max;
  else if (isLogControl(el)) value = Math.exp(Math.log(min) + n * (Math.log(max) - Math.log(min)));
  else value = min + n * (max - min);
  const step = numAttr(el, 'step');
  if (step > 0) value = Math.round(value / step) * step;
  return value;
}

// Travel for drawing: a value outside the range draws at the nearest end, an unreadable one at the minimum.
function drawnNorm(el, value) {
  const n = valueToNorm(el, value);
  return Number.isFinite(n) ? clamp(n, 0, 1) : 0;
}

// --- Knob readouts and typed entry -------------------------------------------------------------------

const MIN_FILTER_Q = 0.7071;
const MAX_FILTER_Q = 28;

// The filter's Q from its 0-10 resonance knob, as the engine computes it.
function filterQ(resonance) {
  return MIN_FILTER_Q + Math.pow(resonance / 10, 2) * (MAX_FILTER_Q - MIN_FILTER_Q);
}

function pct() {
  return { unit: '%', decimals: 0, scale: 100 };
}

function asIs(unit, decimals = 2, scale) {
  return scale === undefined ? { unit, decimals } : { unit, decimals, scale };
}

// How a parameter reads under its knob: in the unit the control works in, with the engine's own curve.
const KNOB_DISPLAY = {
  masterVolume: asIs(' dB', 1),
  masterTune: asIs(' st', 0),
  osc1Tune: asIs(' st', 0),
  osc2Tune: asIs(' st', 0),
  osc1Detune: asIs(' ct', 0),
  osc2Detune: asIs(' ct', 0),
  osc1Spread: asIs(' ct', 0),
  osc2Spread: asIs(' ct', 0),
  glide: {
    unit: ' ms', decimals: 0,
    toDisplay: (v) => Math.pow(v / 10, 2) * 1500,
    fromDisplay: (d) => Math.sqrt(Math.max(0, d) / 1500) * 10,
  },
  arpRate: asIs(' Hz', 2),
  lfo1Rate: asIs(' Hz', 2),
  lfo2Rate: asIs(' Hz', 2),
  chorusRate: asIs(' Hz', 2),
  flangerRate: asIs(' Hz', 2),
  arpSwing: asIs('%', 0),
  arpGate: asIs('%', 0),
  fmAmount: asIs(' Hz', 0, 200),
  filterCutoff: asIs(' Hz', 0),
  reverbLowCut: asIs(' Hz', 0),
  reverbHighCut: asIs(' Hz', 0),
  filterResonance: {
    unit: ' Q', decimals: 2,
    toDisplay: (v) => filterQ(v),
    fromDisplay: (d) => Math.sqrt(Math.max(0, (d - MIN_FILTER_Q) / (MAX_FILTER_Q - MIN_FILTER_Q))) * 10,
  },
  lfo1Amount: asIs('%', 0, 10),
  lfo2Amount: asIs('%', 0, 10),
  distDrive: asIs('%', 0, 10),
  reverbSize: asIs('%', 0, 10),
  distTone: {
    unit: ' Hz', decimals: 0,
    toDisplay: (v) => 400 + (v / 10) * 11600,
    fromDisplay: (d) => ((d - 400) / 11600) * 10,
  },
  distMix: pct(),
  chorusMix: pct(),
  flangerFeedback: pct(),
  flangerMix: pct(),
  delayFeedback: pct(),
  delayMix: pct(),
  reverbMix: pct(),
  reverbWidth: pct(),
  modWheel: pct(),
  pitchWheel: pct(),
  chorusDepth: asIs(' ms', 2, 5),
  flangerDepth: asIs(' ms', 2, 3),
  delayTime: asIs(' ms', 0, 1000),
  reverbDecay: asIs(' ms', 0, 1000),
  reverbPreDelay: asIs(' ms', 0),
};

const identity = (v) => v;

// The display specification of a control, with both mappings filled in. A parameter without an entry reads
// as its bare value, decimals chosen per value.
function displaySpec(el) {
  const entry = KNOB_DISPLAY[el.dataset.param];
  if (!entry) return { unit: '', decimals: undefined, toDisplay: identity, fromDisplay: identity };
  const scale = entry.scale;
  return {
    unit: entry.unit,
    decimals: entry.decimals,
    toDisplay: entry.toDisplay || (scale !== undefined ? (v) => v * scale : identity),
    fromDisplay: entry.fromDisplay || (scale !== undefined ? (d) => d / scale : identity),
  };
}

function fixedText(n, decimals) {
  let text = n.toFixed(decimals);
  if (decimals > 0) text = text.replace(/0+$/, '').replace(/\.$/, '');
  if (/^-0(\.0*)?$/.test(text)) text = text.slice(1);
  return text;
}

function formatKnobValue(el, value, bare) {
  const spec = displaySpec(el);
  const shown = spec.toDisplay(value);
  if (!Number.isFinite(shown)) return bare ? '' : '–';
  if (spec.unit === ' Hz' && Math.abs(shown) >= 1000) {
    if (bare) return String(shown);
    return (shown / 1000).toFixed(Math.abs(shown) >= 10000 ? 1 : 2) + ' kHz';
  }
  if (spec.unit === ' ms' && Math.abs(shown) >= 1000) {
    if (bare) return String(shown);
    return (shown / 1000).toFixed(2) + ' s';
  }
  let decimals = spec.decimals;
  if (decimals === undefined) decimals = (numAttr(el, 'step') >= 1 || Number.isInteger(shown)) ? 0 : 2;
  const text = fixedText(shown, decimals);
  return bare ? text : text + spec.unit;
}

// A sign, digits with at most one point (a digit after it), optional blanks and an optional "k".
const TYPED_NUMBER = /^([+-]?(?:\d+(?:\.\d+)?|\.\d+))\s*(k?)$/;

function parseTypedKnobValue(el, text) {
  const s = String(text === null || text === undefined ? '' : text).trim().toLowerCase().replace(',', '.');
  if (s === '') return null;
  const m = TYPED_NUMBER.exec(s);
  if (!m) return null;
  let shown = parseFloat(m[1]);
  if (m[2] === 'k') shown *= 1000;
  const value = displaySpec(el).fromDisplay(shown);
  if (!Number.isFinite(value)) return null;
  return clamp(value, numAttr(el, 'min'), numAttr(el, 'max'));
}

function buildKnobReadout(knob, id) {
  const wrap = document.createElement('div');
  wrap.className = 'knob-readout-wrap';
  const readout = document.createElement('div');
  readout.className = 'knob-readout';
  const input = document.createElement('input');
  input.type = 'text';
  input.className = 'knob-input';
  input.spellcheck = false;
  input.autocomplete = 'off';
  wrap.append(readout, input);
  knob.insertAdjacentElement('afterend', wrap);

  const finish = (commit) => {
    if (!knob.classList.contains('editing')) return;
    if (commit) {
      const value = parseTypedKnobValue(knob, input.value);
      if (value !== null) setParam(id, value, true);
    }
    knob.classList.remove('editing');
  };

  readout.addEventListener('pointerdown', (e) => e.stopPropagation());
  input.addEventListener('pointerdown', (e) => e.stopPropagation());
  readout.addEventListener('click', () => {
    knob.classList.add('editing');
    input.value = formatKnobValue(knob, params[id], true);
    input.focus();
    input.select();
  });
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') {
      e.preventDefault();
      finish(true);
    } else if (e.key === 'Tab') {
      finish(true);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      finish(false);
    }
  });
  input.addEventListener('keyup', (e) => e.stopPropagation());
  input.addEventListener('keypress', (e) => e.stopPropagation());
  input.addEventListener('blur', () => finish(true));
}

// --- Knob dial -------------------------------------------------------------------------------------

function dialPoint(deg) {
  const rad = (deg - 90) * Math.PI / 180;
  return [DIAL_CENTRE + DIAL_RADIUS * Math.cos(rad), DIAL_CENTRE + DIAL_RADIUS * Math.sin(rad)];
}

function arcPath(a, b) {
  const [x1, y1] = dialPoint(a);
  const [x2, y2] = dialPoint(b);
  const large = b - a > 180 ? 1 : 0;
  return `M ${x1.toFixed(2)} ${y1.toFixed(2)} A ${DIAL_RADIUS} ${DIAL_RADIUS} 0 ${large} 1 ${x2.toFixed(2)} ${y2.toFixed(2)}`;
}

function buildKnobDial(knob) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('class', 'knob-dial-svg');
  svg.setAttribute('viewBox', '0 0 64 64');
  svg.setAttribute('aria-hidden', 'true');
  const track = document.createElementNS(SVG_NS, 'path');
  track.setAttribute('class', 'knob-track');
  track.setAttribute('d', arcPath(ARC_START, ARC_START + ARC_SWEEP));
  const value = document.createElementNS(SVG_NS, 'path');
  value.setAttribute('class', 'knob-value');
  value.setAttribute('d', '');
  svg.append(track, value);
  const face = document.createElement('div');
  face.className = 'knob-face';
  const indicator = document.createElement('div');
  indicator.className = 'knob-indicator';
  knob.append(svg, face, indicator);
}

// The value arc runs from the minimum, or from zero on a bipolar control, to the value.
function valueArcPath(el, norm) {
  const min = numAttr(el, 'min');
  const max = numAttr(el, 'max');
  const end = ARC_START + ARC_SWEEP * norm;
  const origin = (min < 0 && max > 0) ? ARC_START + ARC_SWEEP * valueToNorm(el, 0) : ARC_START;
  const a = Math.min(origin, end);
  const b = Math.max(origin, end);
  return b - a < 0.01 ? '' : arcPath(a, b);
}

function updateControlVisual(el, value) {
  const norm = drawnNorm(el, value);
  if (el.classList.contains('knob')) {
    el.style.setProperty('--rot', (-135 + 270 * norm) + 'deg');
    const arc = el.querySelector('.knob-value');
    if (arc) arc.setAttribute('d', valueArcPath(el, norm));
    const wrap = el.nextElementSibling;
    if (wrap && wrap.classList.contains('knob-readout-wrap')) {
      wrap.querySelector('.knob-readout').textContent = formatKnobValue(el, value, false);
    }
  } else {
    el.style.setProperty('--pos', (norm * 100) + '%');
  }
}

function updateAllControlsForParam(id) {
  document.querySelectorAll(`[data-param="${id}"]`).forEach((el) => updateControlVisual(el, params[id]));
}

// --- Knobs, faders and wheels ------------------------------------------------------------------------

// One mouse-wheel notch. When 1% of the travel would not change what the readout shows, the notch moves
// the shown value by one unit of its last digit instead, so every notch is visible.
function wheelNotchValue(el, current, direction, fine) {
  const step = (fine ? WHEEL_NOTCH_FINE : WHEEL_NOTCH) * direction;
  const from = valueToNorm(el, current);
  let next = normToValue(el, clamp((Number.isFinite(from) ? from : 0) + step, 0, 1));
  const shownNow = formatKnobValue(el, current, true);
  if (formatKnobValue(el, next, true) === shownNow) {
    const spec = displaySpec(el);
    let decimals = spec.decimals;
    if (decimals === undefined) decimals = numAttr(el, 'step') >= 1 ? 0 : 2;
    const unitStep = Math.pow(10, -decimals) * direction;
    const candidate = spec.fromDisplay(parseFloat(shownNow) + unitStep);
    if (Number.isFinite(candidate)) next = clamp(candidate, numAttr(el, 'min'), numAttr(el, 'max'));
  }
  return next;
}

function bindContinuousControl(el, id) {
  const isKnob = el.classList.contains('knob');
  const springBack = el.dataset.center === 'true';
  const travelPixels = isKnob ? KNOB_DRAG_PIXELS : SLIDER_DRAG_PIXELS;
  let drag = null;

  el.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    startPreviewAudio();
    const from = valueToNorm(el, params[id]);
    drag = { y: e.clientY, norm: Number.isFinite(from) ? clamp(from, 0, 1) : 0, pointer: e.pointerId };
    try { el.setPointerCapture(e.pointerId); } catch (err) { /* capture is a nicety */ }
  });

  el.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const travel = clamp(drag.norm + (drag.y - e.clientY) / travelPixels, 0, 1);
    setParam(id, normToValue(el, travel), false);
  });

  // A cancelled pointer ends the drag like a release, so a sprung wheel never stays bent.
  const endDrag = () => {
    if (!drag) return;
    const pointer = drag.pointer;
    drag = null;
    try { el.releasePointerCapture(pointer); } catch (err) { /* already released */ }
    if (springBack) setParam(id, 0, true);
    else recordHistory();
  };
  el.addEventListener('pointerup', endDrag);
  el.addEventListener('pointercancel', endDrag);

  el.addEventListener('wheel', (e) => {
    e.preventDefault();
    if (springBack || e.deltaY === 0) return;
    startPreviewAudio();
    const current = params[id];
    const next = wheelNotchValue(el, current, e.deltaY > 0 ? -1 : 1, e.shiftKey);
    if (next !== current) {
      setParam(id, next, false);
      recordHistory();
    }
  }, { passive: false });

  el.addEventListener('dblclick', () => setParam(id, numAttr(el, 'default'), true));
}

function initKnobsAndSliders() {
  document.querySelectorAll('.knob, .vslider, .wheel').forEach((el) => {
    const id = el.dataset.param;
    if (!id || !Object.prototype.hasOwnProperty.call(params, id)) return;
    if (el.classList.contains('knob')) {
      buildKnobDial(el);
      buildKnobReadout(el, id);
    }
    updateControlVisual(el, params[id]);
    bindContinuousControl(el, id);
  });
}

// --- Button groups, switches and selects ---------------------------------------------------------------

function initButtonGroups() {
  document.querySelectorAll('[data-group]').forEach((group) => {
    const id = group.dataset.group;
    const buttons = Array.from(group.querySelectorAll('button[data-value]'));
    buttons.forEach((btn) => {
      btn.addEventListener('click', () => {
        buttons.forEach((b) => b.classList.remove('active'));
        btn.classList.add('active');
        startPreviewAudio();
        const raw = btn.dataset.value;
        params[id] = isFiniteNum(raw) ? Number(raw) : raw;
        applyToPreview(id);
        pushToNative(id, params[id]);
        recordHistory();
      });
    });
  });
}

function setSectionBypass(switchEl, on) {
  const panel = switchEl.closest('.module');
  if (panel) panel.classList.toggle('bypassed', !on);
}

function initToggleButtons() {
  document.querySelectorAll('button[data-toggle]').forEach((btn) => {
    const id = btn.dataset.toggle;
    const isSection = btn.classList.contains('section-switch');
    if (isSection) setSectionBypass(btn, btn.classList.contains('active'));
    btn.addEventListener('click', () => {
      startPreviewAudio();
      const on = !btn.classList.contains('active');
      btn.classList.toggle('active', on);
      if (isSection) setSectionBypass(btn, on);
      params[id] = on;
      document.querySelectorAll('.rate-div-swap[data-sync-toggle]').forEach((swap) => {
        if (swap.dataset.syncToggle === id) swap.classList.toggle('is-synced', on);
      });
      applyToPreview(id);
      pushToNative(id, on);
      recordHistory();
    });
  });
}

function initDivisionSelects() {
  document.querySelectorAll('select[data-select-param]').forEach((sel) => {
    const id = sel.dataset.selectParam;
    if (params[id] !== undefined) sel.value = String(params[id]);
    sel.addEventListener('change', () => {
      startPreviewAudio();
      params[id] = sel.dataset.numeric === 'true' ? Number(sel.value) : sel.value;
      applyToPreview(id);
      pushToNative(id, params[id]);
      recordHistory();
    });
  });
}

// --- XY pad ----------------------------------------------------------------------------------------------

let xyPad = null;   // { pad, dot, selX, selY } once bound

function xyTargetControl(id) {
  return document.querySelector(`[data-param="${id}"]`);
}

function updateXYPadDot() {
  if (!xyPad) return;
  const cx = xyTargetControl(xyPad.selX.value);
  const cy = xyTargetControl(xyPad.selY.value);
  if (cx) xyPad.dot.style.left = (drawnNorm(cx, params[xyPad.selX.value]) * 100) + '%';
  if (cy) xyPad.dot.style.bottom = (drawnNorm(cy, params[xyPad.selY.value]) * 100) + '%';
}

function initXYPad() {
  const pad = document.getElementById('modFxXY');
  const dot = pad ? pad.querySelector('.xy-pad-dot') : null;
  const selX = document.getElementById('xyTargetX');
  const selY = document.getElementById('xyTargetY');
  if (!pad || !dot || !selX || !selY) return;
  xyPad = { pad, dot, selX, selY };
  let dragging = false;

  const moveTo = (e) => {
    if (!params.xyPadOn) return;
    const rect = pad.getBoundingClientRect();
    const nx = clamp((e.clientX - rect.left) / rect.width, 0, 1);
    const ny = clamp(1 - (e.clientY - rect.top) / rect.height, 0, 1);
    const idX = selX.value;
    const idY = selY.value;
    const cx = xyTargetControl(idX);
    const cy = xyTargetControl(idY);
    if (cx) setParam(idX, normToValue(cx, nx), false);
    if (cy) setParam(idY, normToValue(cy, ny), false);
    updateXYPadDot();
  };

  pad.addEventListener('pointerdown', (e) => {
    const panel = pad.closest('.module');
    if (panel && panel.classList.contains('bypassed')) return;
    startPreviewAudio();
    dragging = true;
    try { pad.setPointerCapture(e.pointerId); } catch (err) { /* capture is a nicety */ }
    moveTo(e);
  });
  pad.addEventListener('pointermove', (e) => {
    if (dragging) moveTo(e);
  });
  const stop = () => {
    if (!dragging) return;
    dragging = false;
    recordHistory();
  };
  pad.addEventListener('pointerup', stop);
  pad.addEventListener('pointercancel', stop);
  selX.addEventListener('change', updateXYPadDot);
  selY.addEventListener('change', updateXYPadDot);
  updateXYPadDot();
}

// --- Tempo field -----------------------------------------------------------------------------------------

const BPM_DRAG_THRESHOLD = 3;      // pixels before a press on the field becomes a drag
const BPM_PER_PIXEL = 0.5;

function storedTempo() {
  return Number.isFinite(params.bpm) ? params.bpm : PARAM_DEFAULTS.bpm;
}

function initBpmDisplay() {
  const field = document.getElementById('bpmDisplay');
  if (!field) return;
  field.value = String(storedTempo());
  let drag = null;

  const setTempo = (tempo) => {
    params.bpm = tempo;
    field.value = String(tempo);
    applyToPreview('bpm');
    pushToNative('bpm', tempo);
  };

  field.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    startPreviewAudio();
    drag = { y: e.clientY, tempo: storedTempo(), moved: false, pointer: e.pointerId };
  });

  field.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const dy = drag.y - e.clientY;
    if (!drag.moved) {
      if (Math.abs(dy) < BPM_DRAG_THRESHOLD) return;
      drag.moved = true;
      field.blur();
      // Once it is a drag, keep the moves coming even when the pointer leaves the small field.
      try { field.setPointerCapture(drag.pointer); } catch (err) { /* capture is a nicety */ }
    }
    e.preventDefault();
    const tempo = Math.round(clamp(drag.tempo + dy * BPM_PER_PIXEL, BPM_MIN, BPM_MAX));
    if (tempo !== params.bpm) setTempo(tempo);
  });

  document.addEventListener('pointerup', () => {
    if (!drag) return;
    const moved = drag.moved;
    try { field.releasePointerCapture(drag.pointer); } catch (err) { /* already released */ }
    drag = null;
    if (moved) recordHistory();
  });

  field.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') field.blur();
  });

  field.addEventListener('change', () => {
    const typed = parseInt(field.value, 10);
    const tempo = clamp(Number.isNaN(typed) ? storedTempo() : typed, BPM_MIN, BPM_MAX);
    setTempo(tempo);
    recordHistory();
  });
}

// =====================================================================================================
// PATCH BAY
// =====================================================================================================

// The bridge member `name` when the page is hosted and the bridge offers it, else null.
function bridgeFn(name) {
  const bridge = window.__vantBridge;
  if (!RUNNING_IN_PLUGIN || !bridge || typeof bridge[name] !== 'function') return null;
  return bridge[name];
}

// Fire-and-forget native call: a failure, thrown or rejected, never reaches the page.
function callNative(name, args) {
  const fn = bridgeFn(name);
  if (!fn) return;
  try {
    const reply = args === undefined ? fn() : fn(args);
    if (reply && typeof reply.catch === 'function') reply.catch(() => {});
  } catch (err) { /* the page keeps what it shows */ }
}

// Builds the preview graph for a gesture. The preview is a convenience: if it cannot be built, the
// gesture still reaches the store and, hosted, the native side.
let previewFaultReported = false;
function startPreviewForGesture() {
  try {
    startPreviewAudio();
  } catch (err) {
    if (!previewFaultReported) console.warn('Vantaro: preview audio unavailable -', err);
    previewFaultReported = true;
  }
}

const PATCH_SOURCES = ['LFO1_OUT', 'LFO2_OUT', 'ENV_OUT', 'EG_OUT', 'OSC1', 'OSC2', 'SUB', 'NOISE',
  'GATE', 'TRIG', 'VEL', 'KYBD'];
const PATCH_DESTINATIONS = ['PITCH1', 'PITCH2', 'LPF_IN', 'HPF_IN', 'MOD3', 'VCA_IN', 'MOD4', 'MIX_IN'];

const PATCH_HINT_IDLE = 'Klik een jack, klik dan een tweede om te patchen';
const PATCH_HINT_SAME_KIND = 'Verbind een OUT met een IN jack';
const PATCH_HINT_REFUSED = 'Die combinatie kan niet gepatcht worden';

// Cable colours follow list positions; read once, so both A/B slots keep them.
const CABLE_COLORS = (() => {
  const root = getComputedStyle(document.documentElement);
  return ['--data-4', '--data-3', '--data-2', '--data-1'].map((t) => root.getPropertyValue(t).trim());
})();

const patchConnections = [];
let selectedJack = null;

function patchPanel() {
  return document.querySelector('.module-patchbay');
}

function patchJacks() {
  const panel = patchPanel();
  return panel ? Array.from(panel.querySelectorAll('.jack')) : [];
}

function showPatchHint(text) {
  const hint = document.getElementById('patchbayHint');
  if (hint) hint.textContent = text;
}

// The preview's wiring for a cable (browser preview engine); nothing before its graph exists.
function previewSourceNode(sourceId) {
  return typeof getSourceNode === 'function' ? getSourceNode(sourceId) || null : null;
}

function previewModTarget(destId) {
  return typeof destToModTarget === 'function' ? destToModTarget(destId) || null : null;
}

function previewVoices() {
  return typeof voices !== 'undefined' && Array.isArray(voices) ? voices : [];
}

function connectPatch(sourceId, destId) {
  if (!PATCH_SOURCES.includes(sourceId) || !PATCH_DESTINATIONS.includes(destId)) return false;
  const cable = { sourceId, destId };
  const target = previewModTarget(destId);
  if (target) cable.target = target;
  const src = previewSourceNode(sourceId);
  if (src && target) {
    cable.src = src;
    for (const voice of previewVoices()) {
      if (voice && voice[target]) src.connect(voice[target]);
    }
  }
  patchConnections.push(cable);
  callNative('patchConnectFn', [sourceId, destId]);
  return true;
}

// Acts per source and input group in the preview, as the native side does per source and slot.
function disconnectPatch(cable) {
  if (cable.src && cable.target) {
    for (const voice of previewVoices()) {
      try { cable.src.disconnect(voice[cable.target]); } catch (err) { /* nothing was wired */ }
    }
  }
  const at = patchConnections.indexOf(cable);
  if (at >= 0) patchConnections.splice(at, 1);
  callNative('patchDisconnectFn', [cable.sourceId, cable.destId]);
}

function findConnectionForJack(name) {
  return patchConnections.find((c) => c.sourceId === name || c.destId === name);
}

function refreshJackVisuals() {
  for (const jack of patchJacks()) {
    jack.classList.toggle('connected', !!findConnectionForJack(jack.dataset.jack));
  }
}

function redrawCables() {
  const panel = patchPanel();
  const layer = document.getElementById('cableLayer');
  if (!panel || !layer) return;
  const box = panel.getBoundingClientRect();
  layer.setAttribute('viewBox', `0 0 ${box.width} ${box.height}`);
  layer.replaceChildren();
  const centre = (jack) => {
    const r = jack.getBoundingClientRect();
    return [r.left + r.width / 2 - box.left, r.top + r.height / 2 - box.top];
  };
  patchConnections.forEach((cable, i) => {
    const from = panel.querySelector(`.jack[data-jack="${cable.sourceId}"]`);
    const to = panel.querySelector(`.jack[data-jack="${cable.destId}"]`);
    if (!from || !to) return;
    const [x1, y1] = centre(from);
    const [x2, y2] = centre(to);
    const midY = (y1 + y2) / 2 - 40 - (i % 3) * 10;   // bows upward; neighbours separate
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', `M ${x1} ${y1} C ${x1} ${midY} ${x2} ${midY} ${x2} ${y2}`);
    path.setAttribute('stroke', CABLE_COLORS[i % 4]);
    path.setAttribute('stroke-width', '3');
    path.setAttribute('fill', 'none');
    path.setAttribute('opacity', '0.85');
    layer.appendChild(path);
  });
}

function clearSelectedJack() {
  if (selectedJack) selectedJack.classList.remove('selected');
  selectedJack = null;
}

function clearAllPatches() {
  for (const cable of patchConnections.slice()) disconnectPatch(cable);
  for (const jack of patchJacks()) jack.classList.remove('connected', 'selected');
  selectedJack = null;
  showPatchHint(PATCH_HINT_IDLE);
  if (typeof window.__redrawCables === 'function') window.__redrawCables();
}

function onJackClick(jack) {
  startPreviewForGesture();
  const name = jack.dataset.jack;
  const existing = findConnectionForJack(name);
  if (existing) {
    disconnectPatch(existing);
    refreshJackVisuals();
    redrawCables();
    if (selectedJack) {
      clearSelectedJack();
      showPatchHint(PATCH_HINT_IDLE);
    }
    return;
  }
  if (!selectedJack) {
    selectedJack = jack;
    jack.classList.add('selected');
    showPatchHint('Verbind ' + name + ' met een andere jack\u2026');
    return;
  }
  if (selectedJack === jack) {
    clearSelectedJack();
    showPatchHint(PATCH_HINT_IDLE);
    return;
  }
  if (selectedJack.dataset.kind === jack.dataset.kind) {
    showPatchHint(PATCH_HINT_SAME_KIND);
    return;
  }
  const [source, dest] = selectedJack.dataset.kind === 'out' ? [selectedJack, jack] : [jack, selectedJack];
  const made = connectPatch(source.dataset.jack, dest.dataset.jack);
  clearSelectedJack();
  if (made) {
    showPatchHint(PATCH_HINT_IDLE);
    refreshJackVisuals();
    redrawCables();
  } else {
    showPatchHint(PATCH_HINT_REFUSED);
  }
}

function initPatchBay() {
  for (const jack of patchJacks()) jack.addEventListener('click', () => onJackClick(jack));
  window.__redrawCables = redrawCables;
  window.__refreshJackVisuals = refreshJackVisuals;
  window.addEventListener('resize', redrawCables);
}

// =====================================================================================================
// KEYBOARD
// =====================================================================================================

const LOW = 36;     // C2
const HIGH = 91;    // G6
const WHITE_KEY_COUNT = 33;
const MIN_KEY_VELOCITY = 0.3;
const COMPUTER_KEY_VELOCITY = 0.9;

// Two octaves from middle C: the lower row from z, the upper from q.
const KEY_MAP = {
  z: 60, s: 61, x: 62, d: 63, c: 64, v: 65, g: 66, b: 67, h: 68, n: 69, j: 70, m: 71,
  q: 72, 2: 73, w: 74, 3: 75, e: 76, r: 77, 5: 78, t: 79, 6: 80, y: 81, 7: 82, u: 83,
};

const keyElByNote = new Map();
const activeComputerKeys = new Set();

function isBlack(n) {
  return [1, 3, 6, 8, 10].includes(n % 12);
}

// The page's note functions (browser preview engine) play the preview and, hosted, the native side.
// Until they exist, a hosted page still sends its notes natively.
function keyNoteOn(note, velocity) {
  startPreviewForGesture();
  if (typeof noteOn === 'function') noteOn(note, velocity);
  else callNative('noteOnFn', [note, velocity]);
}

function keyNoteOff(note) {
  if (typeof noteOff === 'function') noteOff(note);
  else callNative('noteOffFn', [note]);
}

function buildKeyboard() {
  const keyboard = document.getElementById('keyboard');
  if (!keyboard) return;
  keyboard.replaceChildren();
  keyElByNote.clear();
  const keyWidth = 100 / WHITE_KEY_COUNT;
  let whites = 0;
  for (let n = LOW; n <= HIGH; n++) {
    if (isBlack(n)) continue;
    const key = document.createElement('div');
    key.className = 'wkey';
    key.dataset.note = String(n);
    key.style.left = (whites * keyWidth) + '%';
    key.style.width = keyWidth + '%';
    keyboard.appendChild(key);
    keyElByNote.set(n, key);
    whites++;
  }
  whites = 0;
  for (let n = LOW; n <= HIGH; n++) {
    if (!isBlack(n)) {
      whites++;
      continue;
    }
    const key = document.createElement('div');
    key.className = 'bkey';
    key.dataset.note = String(n);
    key.style.left = (whites * keyWidth - 1.2) + '%';   // centred on the line between its neighbours
    keyboard.appendChild(key);
    keyElByNote.set(n, key);
  }
  bindKeyboardPointer(keyboard);
}

// One held note per pointer gesture; a second pointer takes the gesture over, ending the first note.
function bindKeyboardPointer(keyboard) {
  let pointer = null;        // id of the pointer holding the keyboard, or null
  let currentNote = null;

  const keyAt = (target) => {
    const key = target && target.closest ? target.closest('.wkey, .bkey') : null;
    return key && keyboard.contains(key) ? key : null;
  };

  const press = (key, clientY) => {
    const rect = key.getBoundingClientRect();
    const velocity = Math.min(1, Math.max(MIN_KEY_VELOCITY, (clientY - rect.top) / rect.height));
    const note = Number(key.dataset.note);
    currentNote = note;
    keyNoteOn(note, velocity);
    key.classList.add('active');
  };

  const release = () => {
    if (currentNote === null) return;
    const note = currentNote;
    currentNote = null;
    const key = keyElByNote.get(note);
    if (key && !activeComputerKeys.has(note)) key.classList.remove('active');
    keyNoteOff(note);
  };

  keyboard.addEventListener('pointerdown', (e) => {
    const key = keyAt(e.target);
    if (!key) return;
    release();
    pointer = e.pointerId;
    press(key, e.clientY);
    try { keyboard.setPointerCapture(e.pointerId); } catch (err) { /* leaving the keyboard ends the note */ }
  });

  keyboard.addEventListener('pointermove', (e) => {
    if (pointer !== e.pointerId) return;
    const key = keyAt(document.elementFromPoint(e.clientX, e.clientY));
    if (!key || Number(key.dataset.note) === currentNote) return;
    release();
    press(key, e.clientY);
  });

  const end = (e) => {
    if (pointer !== e.pointerId) return;
    pointer = null;
    release();
  };
  keyboard.addEventListener('pointerup', end);
  keyboard.addEventListener('pointercancel', end);
  keyboard.addEventListener('pointerleave', end);
}

function initComputerKeyboard() {
  window.addEventListener('keydown', (e) => {
    const note = KEY_MAP[String(e.key).toLowerCase()];
    if (note === undefined) return;
    const focused = document.activeElement;
    if (focused && (focused.tagName === 'INPUT' || focused.tagName === 'TEXTAREA')) return;
    // Claimed before anything else, repeats included: an unclaimed key travels on to the window
    // around the web view, which may answer every press with a beep.
    e.preventDefault();
    if (e.repeat || activeComputerKeys.has(note)) return;
    activeComputerKeys.add(note);
    keyNoteOn(note, COMPUTER_KEY_VELOCITY);
    const key = keyElByNote.get(note);
    if (key) key.classList.add('active');
  });
  window.addEventListener('keyup', (e) => {
    const note = KEY_MAP[String(e.key).toLowerCase()];
    if (note === undefined) return;
    e.preventDefault();
    activeComputerKeys.delete(note);
    keyNoteOff(note);
    const key = keyElByNote.get(note);
    if (key) key.classList.remove('active');
  });
}

// In a plug-in host the host plays the computer keyboard; a web view that keeps the focus after a click
// would swallow the key releases and leave the host's notes hanging. Fields being edited keep it.
function initHostFocusRelease() {
  if (!bridgeFn('giveFocusToHostFn')) return;
  const handBack = () => {
    const focused = document.activeElement;
    if (focused && ['INPUT', 'SELECT', 'TEXTAREA'].includes(focused.tagName)) return;
    callNative('giveFocusToHostFn');
  };
  // After a pointer release, wait for the click it produces: a click may open a field (a knob's typed
  // value) that must keep the focus.
  const afterClick = () => setTimeout(handBack, 0);
  window.addEventListener('pointerup', afterClick);
  window.addEventListener('pointercancel', afterClick);
  window.addEventListener('focus', handBack);
}

// =====================================================================================================
// START-UP
// =====================================================================================================

// The preview's own version; hosted, the native side's once it has answered.
let APP_VERSION = 'v0.1.29';

const CABLE_REDRAW_MS = 400;
const UPDATE_ANNOUNCE_MS = [2500, 9000];

function renderVersionCorner() {
  const corner = document.getElementById('version');
  if (corner) corner.textContent = APP_VERSION;
}

// Handles the reply of a native read when it comes; a failed call leaves the page as it is.
function whenNativeAnswers(name, handle) {
  const fn = bridgeFn(name);
  if (!fn) return false;
  try {
    Promise.resolve(fn()).then(handle).catch(() => {});
  } catch (err) { /* the page keeps what it shows */ }
  return true;
}

function adoptPluginVersion() {
  whenNativeAnswers('getViewStateFn', (state) => {
    const version = state && state.version;
    if (version === undefined || version === null || String(version) === '') return;
    APP_VERSION = 'v' + String(version);
    renderVersionCorner();
    const label = document.getElementById('menuVersion');
    if (label) label.textContent = 'Vantaro ' + APP_VERSION;
  });
}

function initPanicButton() {
  if (!bridgeFn('panicFn')) return;
  const row = document.getElementById('header-controls');
  if (!row) return;
  const button = document.createElement('button');
  button.id = 'vantPanicButton';
  button.type = 'button';
  button.className = 'action warn';
  button.textContent = 'Panic';
  button.title = 'Stop alle hangende noten';
  button.addEventListener('click', () => callNative('panicFn'));
  const power = document.getElementById('btnPower');
  const group = power ? power.parentElement : null;
  if (group && group.parentElement === row) row.insertBefore(button, group);
  else row.appendChild(button);
}

// A failing step is reported and costs only itself.
function step(name, fn) {
  try {
    fn();
  } catch (err) {
    console.error('Vantaro: ' + name + ' failed -', err);
  }
}

// Steps whose owners are not part of this page yet are left out rather than faked.
function startupSteps() {
  return [
    ['initZoomControl', typeof initZoomControl === 'function' ? initZoomControl : null],
    ['initPanicButton', initPanicButton],
    ['initKnobsAndSliders', initKnobsAndSliders],
    ['initButtonGroups', initButtonGroups],
    ['initToggleButtons', initToggleButtons],
    ['initDivisionSelects', initDivisionSelects],
    ['initXYPad', initXYPad],
    ['initBpmDisplay', initBpmDisplay],
    ['initPatchBay', initPatchBay],
    ['buildKeyboard', buildKeyboard],
    ['initTopBar', typeof initTopBar === 'function' ? initTopBar : null],
    ['buildEQGraph', typeof buildEQGraph === 'function' ? buildEQGraph : null],
    ['buildDistFilterGraph', typeof buildDistFilterGraph === 'function' ? buildDistFilterGraph : null],
    ['renderVersionCorner', renderVersionCorner],
    ['adoptPluginVersion', adoptPluginVersion],
  ];
}

// The update notice (menu and notices) announces a newer version the native side found.
function scheduleUpdateAnnouncement() {
  for (const ms of UPDATE_ANNOUNCE_MS) {
    setTimeout(() => {
      if (typeof announceUpdateIfAny === 'function') step('announceUpdateIfAny', announceUpdateIfAny);
    }, ms);
  }
}

// Standalone, the page plays the computer keyboard itself; in a plug-in host the host does, and the
// page hands the focus back to it instead. A failed answer binds neither.
function bindKeyboardInput() {
  if (!RUNNING_IN_PLUGIN) {
    initComputerKeyboard();
    return;
  }
  whenNativeAnswers('isStandaloneFn', (standalone) => {
    if (standalone === true) initComputerKeyboard();
    else if (standalone === false) initHostFocusRelease();
  });
}

// Stand-in for the presets' snapshot loader while the page has none: the same steps, for a load.
function loadSnapshotIntoPage(snapshot) {
  for (const [id, value] of Object.entries(snapshot)) {
    if (Object.prototype.hasOwnProperty.call(params, id)) params[id] = value;
  }
  document.querySelectorAll('[data-param]').forEach((el) => updateControlVisual(el, params[el.dataset.param]));
  document.querySelectorAll('[data-group]').forEach((group) => {
    const value = params[group.dataset.group];
    group.querySelectorAll('button[data-value]').forEach((btn) => {
      const raw = btn.dataset.value;
      btn.classList.toggle('active', (isFiniteNum(raw) ? Number(raw) : raw) === value);
    });
  });
  document.querySelectorAll('button[data-toggle]').forEach((btn) => {
    const id = btn.dataset.toggle;
    const on = params[id] === true;
    btn.classList.toggle('active', on);
    if (btn.classList.contains('section-switch')) setSectionBypass(btn, on);
    document.querySelectorAll('.rate-div-swap[data-sync-toggle]').forEach((swap) => {
      if (swap.dataset.syncToggle === id) swap.classList.toggle('is-synced', on);
    });
  });
  document.querySelectorAll('select[data-select-param]').forEach((sel) => {
    const value = params[sel.dataset.selectParam];
    if (value !== undefined) sel.value = String(value);
  });
  const bpmField = document.getElementById('bpmDisplay');
  if (bpmField) bpmField.value = String(params.bpm);
  if (typeof audioReady !== 'undefined' && audioReady && typeof applyAllParamsToAudio === 'function') {
    applyAllParamsToAudio();
  }
  const bridge = bridgeFn('pushAllParams');
  if (bridge) bridge(params);
  if (typeof redrawEQ === 'function') redrawEQ();
  if (typeof redrawDistFilterGraph === 'function') redrawDistFilterGraph();
  updateXYPadDot();
}

// Hosted, the page shows the engine's values and cables as they are now.
function restoreNativeState() {
  whenNativeAnswers('getAllParamsFn', (snapshot) => {
    if (!snapshot || typeof snapshot !== 'object') return;
    if (typeof applySnapshot === 'function') applySnapshot(snapshot);
    else loadSnapshotIntoPage(snapshot);
  });
  whenNativeAnswers('getPatchConnectionsFn', (pairs) => {
    if (!Array.isArray(pairs) || pairs.length === 0) return;
    for (const pair of pairs) {
      if (Array.isArray(pair)) connectPatch(pair[0], pair[1]);
    }
    if (typeof window.__refreshJackVisuals === 'function') window.__refreshJackVisuals();
    if (typeof window.__redrawCables === 'function') window.__redrawCables();
  });
}

function init() {
  for (const [name, fn] of startupSteps()) {
    if (fn) step(name, fn);
  }
  setInterval(() => {
    if (typeof window.__redrawCables === 'function') window.__redrawCables();
  }, CABLE_REDRAW_MS);
  scheduleUpdateAnnouncement();
  bindKeyboardInput();
  restoreNativeState();
}

document.addEventListener('DOMContentLoaded', init);

})();
