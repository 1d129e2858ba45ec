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

const KNOB_DRAG_PIXELS = 220;      // one full travel of a knob, in pixels of the page (pagePixels)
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

// --- The pointer under the page zoom -----------------------------------------------------------------

// Under the root's CSS zoom the pointer comes in viewport pixels, but boxes do not in every web engine:
// chromium measures them in viewport pixels too, WebKitGTK in the zoomed page's own pixels (shifted by
// the scroll in viewport pixels). The root element's own box maps the one onto the other: its width
// against the viewport's is the scale, and its corner is where the scrolled document starts.
function pointerInBoxSpace(e) {
  const root = document.documentElement;
  const box = root.getBoundingClientRect();
  const scale = root.clientWidth > 0 && box.width > 0 ? box.width / root.clientWidth : 1;
  return {
    x: box.left + (e.clientX + window.scrollX) * scale,
    y: box.top + (e.clientY + window.scrollY) * scale,
  };
}

// A drag's length counted in the page's own pixels, which the zoom scales: a zoomed control's drag
// shrinks or grows with the control.
function pagePixels(pointerPixels) {
  const zoom = parseFloat(getComputedStyle(document.documentElement).zoom);
  return zoom > 0 ? pointerPixels / zoom : pointerPixels;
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
  if (typeof refreshGraphsForParam === 'function') refreshGraphsForParam(id);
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
    const travel = clamp(drag.norm + pagePixels(drag.y - e.clientY) / travelPixels, 0, 1);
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
    // Shift turns the wheel sideways in some web views (WebKitGTK): deltaX then carries the notch.
    const delta = e.deltaY === 0 && e.shiftKey ? e.deltaX : e.deltaY;
    if (springBack || delta === 0) return;
    startPreviewAudio();
    const current = params[id];
    const next = wheelNotchValue(el, current, delta > 0 ? -1 : 1, e.shiftKey);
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
        updateAllControlsForParam(id);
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
      updateAllControlsForParam(id);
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
      updateAllControlsForParam(id);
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
    const at = pointerInBoxSpace(e);
    const nx = clamp((at.x - rect.left) / rect.width, 0, 1);
    const ny = clamp(1 - (at.y - rect.top) / rect.height, 0, 1);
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

const BPM_DRAG_THRESHOLD = 3;      // pixels of the page before a press on the field becomes a drag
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
    // Captured at once: a quick flick leaves the small field before its first move arrives.
    try { field.setPointerCapture(e.pointerId); } catch (err) { /* capture is a nicety */ }
  });

  field.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const dy = pagePixels(drag.y - e.clientY);
    if (!drag.moved) {
      if (Math.abs(dy) < BPM_DRAG_THRESHOLD) return;
      drag.moved = true;
      field.blur();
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
// Who holds each sounding note: the pointer, the computer keys or both. A note sounds from its first
// holder's press to its last holder's release, so each note-on gets exactly one note-off.
const noteHolders = new Map();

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

function holdNote(note, holder, velocity) {
  const holders = noteHolders.get(note) || new Set();
  if (holders.has(holder)) return;
  holders.add(holder);
  noteHolders.set(note, holders);
  if (holders.size > 1) return;
  keyNoteOn(note, velocity);
  const key = keyElByNote.get(note);
  if (key) key.classList.add('active');
}

function letGoOfNote(note, holder) {
  const holders = noteHolders.get(note);
  if (!holders || !holders.delete(holder) || holders.size > 0) return;
  noteHolders.delete(note);
  keyNoteOff(note);
  const key = keyElByNote.get(note);
  if (key) key.classList.remove('active');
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

  const press = (key, e) => {
    const rect = key.getBoundingClientRect();
    const y = pointerInBoxSpace(e).y;
    const velocity = Math.min(1, Math.max(MIN_KEY_VELOCITY, (y - rect.top) / rect.height));
    currentNote = Number(key.dataset.note);
    holdNote(currentNote, 'pointer', velocity);
  };

  const release = () => {
    if (currentNote === null) return;
    const note = currentNote;
    currentNote = null;
    letGoOfNote(note, 'pointer');
  };

  keyboard.addEventListener('pointerdown', (e) => {
    const key = keyAt(e.target);
    if (!key) return;
    release();
    pointer = e.pointerId;
    press(key, e);
    try { keyboard.setPointerCapture(e.pointerId); } catch (err) { /* leaving the keyboard ends the note */ }
  });

  keyboard.addEventListener('pointermove', (e) => {
    if (pointer !== e.pointerId) return;
    const key = keyAt(document.elementFromPoint(e.clientX, e.clientY));
    if (!key || Number(key.dataset.note) === currentNote) return;
    release();
    press(key, e);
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
    holdNote(note, 'keys', COMPUTER_KEY_VELOCITY);
  });
  window.addEventListener('keyup', (e) => {
    const note = KEY_MAP[String(e.key).toLowerCase()];
    if (note === undefined) return;
    e.preventDefault();
    releaseComputerKey(note);
  });
  // A window that loses the focus gets no key-up for the keys still down: end their notes now, so none hangs.
  window.addEventListener('blur', () => {
    for (const note of Array.from(activeComputerKeys)) releaseComputerKey(note);
  });
}

function releaseComputerKey(note) {
  activeComputerKeys.delete(note);
  letGoOfNote(note, 'keys');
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
// PREVIEW VOICES
// =====================================================================================================
//
// The page's own Web Audio copy of the voices, so the panel sounds in a plain browser. The graph is
// fixed once built: 8 voices x (32 unit oscillators + sub) run all the time and gains mute what is
// silent, so nothing is created while playing. Hosted, the same graph runs but is never connected to
// the output: the native engine makes the sound.
//
// Output path: every voice's amplifier -> voicesBus -> (preview effects chain) -> masterGain ->
// destination (plain browser only). The effects section wires the chain between voicesBus and
// masterGain by defining buildEffectsChain(); without it voicesBus feeds masterGain directly. Its
// parameters reach it through applyEffectParamToAudio(name).

const MAX_VOICES = 8;
const UNISON_COUNT = 6;          // voices stacked in unison mode
const MAX_UNISON = 16;           // oscillator units per preview oscillator
const FILTER_ENV_DEPTH = 6000;   // Hz
const PITCH_ENV_DEPTH = 12;      // semitones
const ENV_RANGE = Object.freeze({ attack: [0.003, 2.003], decay: [0.01, 3.01], release: [0.01, 4.01] });
const ENV_CURVE = Math.log(1000);
const SMOOTHING = 0.01;          // time constant of every continuous change, seconds
const DEFAULT_VELOCITY = 0.9;
const TRIG_PULSE_SECONDS = 0.05;
const NOISE_SECONDS = 2;
const UNISON_SPREAD_CENTS = 6;   // between neighbouring voices of the unison stack
const ARP_MIN_STEP_MS = 30;
const ARP_TIE_GATE = 0.98;       // at or above this gate, arpeggiated notes are tied
const LFO_SH_MIN_MS = 15;

let ctx = null;
let audioReady = false;          // the graph exists (never goes back)
let audioEnabled = false;        // the power state
let audioUnavailable = false;    // no audio context could be made: the page runs without the preview
const voices = [];
const noteStack = [];
const activeNotes = new Map();
const arpHeld = [];
let arpTimer = null;
let arpGateTimer = null;
let arpStepIdx = 0;
let lfo1ShTimer = null;
let lfo2ShTimer = null;

let masterGain = null;
let voicesBus = null;
let noiseColorOut = null;
let noiseColorGains = null;      // colour -> gain
let lfo1Osc = null;
let lfo2Osc = null;
let lfo1SH = null;
let lfo2SH = null;
let lfo1Gain = null;
let lfo2Gain = null;
let envMonitor = null;
let envOutTap = null;
let egOutTap = null;
let gateSource = null;
let trigSource = null;
let velSource = null;
let kybdSource = null;
let osc1MonitorGain = null;
let osc2MonitorGain = null;
let subMonitorGain = null;
let noiseMonitorGain = null;

// --- Shared laws -----------------------------------------------------------------------------------

function midiToFreq(note) {
  return 440 * Math.pow(2, (note - 69) / 12);
}

function filterEnvReach(cutoff) {
  return Math.max(0, Math.min(1, (cutoff - 20) / 480));
}

// BiquadFilterNode reads Q in decibels for the low- and high-pass types.
function webAudioQ(type, q) {
  return type === 'lowpass' || type === 'highpass' ? 20 * Math.log10(q) : q;
}

function envTime(value, kind) {
  const [lo, hi] = ENV_RANGE[kind];
  const v = clamp(Number(value) || 0, 0, 10);
  return lo * Math.pow(hi / lo, v / 10);
}

const DIVISION_BEATS = Object.freeze({
  '1/1': 4, '1/2': 2, '1/4': 1, '1/8': 1 / 2, '1/16': 1 / 4, '1/4t': 2 / 3, '1/8t': 1 / 3,
});

function divisionToSeconds(division, bpm) {
  const beats = Object.prototype.hasOwnProperty.call(DIVISION_BEATS, division) ? DIVISION_BEATS[division] : 1;
  return (60 / bpm) * beats;
}

function getEffectiveLfoRate(n) {
  if (params.modSync) return 1 / divisionToSeconds(params['lfo' + n + 'Division'], params.bpm);
  return params['lfo' + n + 'Rate'];
}

function lfo1WheelScale() {
  return params.lfo1ModWheelLink ? params.modWheel : 1;
}

function lfo2WheelScale() {
  return params.lfo2ModWheelLink ? params.modWheel : 1;
}

function unisonDetunes(count, spread) {
  const d = new Array(MAX_UNISON).fill(0);
  if (count > 1) {
    for (let i = 0; i < count && i < MAX_UNISON; i++) d[i] = (i / (count - 1) - 0.5) * 2 * spread;
  }
  return d;
}

function unisonCount(value) {
  return clamp(Math.round(Number(value) || 1), 1, MAX_UNISON);
}

// --- Scheduling helpers ------------------------------------------------------------------------------

function smoothTo(param, value, timeConstant = SMOOTHING) {
  if (!param || !ctx || !Number.isFinite(value)) return;
  param.setTargetAtTime(value, ctx.currentTime, timeConstant);
}

function setNow(param, value) {
  if (!param || !ctx || !Number.isFinite(value)) return;
  const now = ctx.currentTime;
  param.cancelScheduledValues(now);
  param.setValueAtTime(value, now);
}

// A new frequency, gliding linearly from where it is when the glide is long enough to hear.
function scheduleFreq(param, freq, glideSeconds) {
  if (!Number.isFinite(freq)) return;
  const now = ctx.currentTime;
  param.cancelScheduledValues(now);
  if (glideSeconds > 0.01) {
    param.setValueAtTime(param.value, now);
    param.linearRampToValueAtTime(freq, now + glideSeconds);
  } else {
    param.setValueAtTime(freq, now);
  }
}

function disconnectQuietly(node, target) {
  try {
    if (target === undefined) node.disconnect();
    else node.disconnect(target);
  } catch (err) { /* was not connected */ }
}

// --- Building the graph ----------------------------------------------------------------------------

function makeGain(value) {
  const g = ctx.createGain();
  g.gain.value = value;
  return g;
}

function makeConstant(offset) {
  const c = ctx.createConstantSource();
  c.offset.value = offset;
  c.start();
  return c;
}

function makeFilter(type, freq, q) {
  const f = ctx.createBiquadFilter();
  f.type = type;
  f.frequency.value = freq;
  f.Q.value = q;
  return f;
}

function makeUnisonStack(wave, into) {
  const units = [];
  for (let i = 0; i < MAX_UNISON; i++) {
    const osc = ctx.createOscillator();
    osc.type = wave;
    osc.frequency.value = 220;
    const gain = makeGain(i === 0 ? 1 : 0);
    osc.connect(gain);
    gain.connect(into);
    osc.start();
    units.push({ osc, gain });
  }
  return units;
}

function makeVoice() {
  const v = { inUse: false, releasing: false, note: null, baseOsc1Freq: 220, baseOsc2Freq: 220, noiseTapped: false };
  v.gOsc1 = makeGain(0);
  v.gOsc2 = makeGain(0);
  v.gSub = makeGain(0);
  v.gNoise = makeGain(0);
  v.sumNode = makeGain(1);
  v.osc1Units = makeUnisonStack(params.osc1Wave, v.gOsc1);
  v.osc2Units = makeUnisonStack(params.osc2Wave, v.gOsc2);
  v.sub = ctx.createOscillator();
  v.sub.type = params.subWave;
  v.sub.frequency.value = 110;
  v.sub.connect(v.gSub);
  v.sub.start();

  const o1 = v.osc1Units[0].osc;
  const o2 = v.osc2Units[0].osc;
  v.fmDepthGain = makeGain(params.fmAmount * 200);
  o1.connect(v.fmDepthGain);
  v.fmDepthGain.connect(o2.frequency);
  // Ring modulation: a gain of 0 whose gain is driven by oscillator 1 passes the product of the raw units.
  v.ringGate = makeGain(0);
  o2.connect(v.ringGate);
  o1.connect(v.ringGate.gain);
  v.ringModMixGain = makeGain(params.ringModMix / 10);
  v.ringGate.connect(v.ringModMixGain);

  for (const g of [v.gOsc1, v.gOsc2, v.gSub, v.gNoise, v.ringModMixGain]) g.connect(v.sumNode);

  v.filterNode = makeFilter(params.filterMode, params.filterCutoff,
    webAudioQ(params.filterMode, filterQ(params.filterResonance)));
  v.ampGain = makeGain(0);
  v.sumNode.connect(params.filterOn ? v.filterNode : v.ampGain);
  v.filterNode.connect(v.ampGain);
  v.ampGain.connect(voicesBus);

  v.envSource = makeConstant(0);
  v.envScaleGain = makeGain(1);
  v.envSource.connect(v.envScaleGain);
  v.envScaleGain.connect(v.ampGain.gain);

  v.filterEnvSource = makeConstant(0);
  v.filterEnvScaleGain = makeGain(FILTER_ENV_DEPTH * filterEnvReach(params.filterCutoff));
  v.filterEnvSource.connect(v.filterEnvScaleGain);
  v.filterEnvScaleGain.connect(v.filterNode.frequency);

  v.pitchEnvSource = makeConstant(0);
  v.pitchEnvScaleGain = makeGain(PITCH_ENV_DEPTH * 100);
  v.pitchEnvSource.connect(v.pitchEnvScaleGain);
  for (const u of v.osc1Units.concat(v.osc2Units)) v.pitchEnvScaleGain.connect(u.osc.detune);
  v.pitchEnvScaleGain.connect(v.sub.detune);

  // Patch inputs: a cable connects its source into these, scaled to the destination's range.
  v.pitchMod1Gain = makeGain(8);
  v.pitchMod2Gain = makeGain(8);
  for (const u of v.osc1Units) v.pitchMod1Gain.connect(u.osc.frequency);
  for (const u of v.osc2Units) v.pitchMod2Gain.connect(u.osc.frequency);
  v.filterModGain = makeGain(3000);
  v.filterModGain.connect(v.filterNode.frequency);
  v.ampModGain = makeGain(0.3);
  v.ampModGain.connect(v.ampGain.gain);
  return v;
}

function buildNoise() {
  const length = Math.max(1, Math.floor(NOISE_SECONDS * ctx.sampleRate));
  const buffer = ctx.createBuffer(1, length, ctx.sampleRate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < length; i++) data[i] = Math.random() * 2 - 1;
  const noise = ctx.createBufferSource();
  noise.buffer = buffer;
  noise.loop = true;

  noiseColorOut = makeGain(3);
  noiseColorGains = {};
  const chain = (colour, filters) => {
    const g = makeGain(0);
    let node = noise;
    for (const f of filters) {
      node.connect(f);
      node = f;
    }
    node.connect(g);
    g.connect(noiseColorOut);
    noiseColorGains[colour] = g;
  };
  chain('white', []);
  chain('pink', [makeFilter('lowpass', 1200, 0.4), makeFilter('lowpass', 600, 0.4)]);
  chain('red', [makeFilter('lowpass', 350, 0.3), makeFilter('lowpass', 180, 0.3), makeFilter('lowpass', 90, 0.3)]);
  chain('blue', [makeFilter('highpass', 2000, 0.4), makeFilter('highpass', 4000, 0.4)]);
  noise.start();
}

function buildModSources() {
  lfo1Osc = ctx.createOscillator();
  lfo2Osc = ctx.createOscillator();
  lfo1SH = makeConstant(0);
  lfo2SH = makeConstant(0);
  lfo1Gain = makeGain(0);
  lfo2Gain = makeGain(0);
  for (const n of [1, 2]) {
    const osc = n === 1 ? lfo1Osc : lfo2Osc;
    osc.type = lfoOscType(params['lfo' + n + 'Shape']);
    osc.frequency.value = finiteOr(getEffectiveLfoRate(n), 1);
    osc.start();
  }
  updateLfoShapeRouting(1);
  updateLfoShapeRouting(2);

  envMonitor = makeConstant(0);
  envOutTap = makeGain(1);
  egOutTap = makeGain(1);
  envMonitor.connect(envOutTap);
  envMonitor.connect(egOutTap);

  gateSource = makeConstant(0);
  trigSource = makeConstant(0);
  velSource = makeConstant(0);
  kybdSource = makeConstant(0);
}

function finiteOr(value, fallback) {
  return Number.isFinite(value) ? value : fallback;
}

// Drops every node of a graph that could not be finished, so the page runs as if it had none.
function abandonGraph() {
  const dead = ctx;
  ctx = null;
  voices.length = 0;
  masterGain = voicesBus = noiseColorOut = noiseColorGains = null;
  lfo1Osc = lfo2Osc = lfo1SH = lfo2SH = lfo1Gain = lfo2Gain = null;
  envMonitor = envOutTap = egOutTap = gateSource = trigSource = velSource = kybdSource = null;
  osc1MonitorGain = osc2MonitorGain = subMonitorGain = noiseMonitorGain = null;
  if (lfo1ShTimer !== null) clearInterval(lfo1ShTimer);
  if (lfo2ShTimer !== null) clearInterval(lfo2ShTimer);
  lfo1ShTimer = lfo2ShTimer = null;
  if (dead && typeof dead.close === 'function') {
    try { dead.close().catch(() => {}); } catch (err) { /* already gone */ }
  }
}

// Builds the whole graph on the first gesture; later calls return at once. A web view without an
// audio sink may refuse the context: then the page goes on without the preview, and every control
// and key still reaches the store and, hosted, the native side.
function initAudio() {
  if (audioReady || audioUnavailable) return;
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  try {
    if (!AudioContextClass) throw new Error('no Web Audio');
    ctx = new AudioContextClass();
    masterGain = makeGain(dbToGain(params.masterVolume));
    voicesBus = makeGain(1);
    if (typeof buildEffectsChain === 'function') buildEffectsChain();
    else voicesBus.connect(masterGain);
    if (!RUNNING_IN_PLUGIN) masterGain.connect(ctx.destination);
    buildNoise();
    buildModSources();
    for (let i = 0; i < MAX_VOICES; i++) {
      const v = makeVoice();
      voices.push(v);
      updateUnisonGains(v);
    }
    osc1MonitorGain = makeGain(0.5);
    osc2MonitorGain = makeGain(0.5);
    subMonitorGain = makeGain(0.5);
    noiseMonitorGain = makeGain(0.3);
    voices[0].osc1Units[0].osc.connect(osc1MonitorGain);
    voices[0].osc2Units[0].osc.connect(osc2MonitorGain);
    voices[0].sub.connect(subMonitorGain);
    noiseColorOut.connect(noiseMonitorGain);
  } catch (err) {
    audioUnavailable = true;
    abandonGraph();
    console.warn('Vantaro: preview audio unavailable -', err);
    return;
  }
  audioReady = true;
  applyAllParamsToAudio();
  window.__synth = { ctx, params, voices, noteOn, noteOff };
}

// --- Power -------------------------------------------------------------------------------------------

function setPowerState(on) {
  audioEnabled = on;
  const button = document.getElementById('btnPower');
  if (button) button.classList.toggle('on', on);
}

function resumeContext() {
  if (!ctx || ctx.state === 'running') return;
  try { ctx.resume().catch(() => {}); } catch (err) { /* stays suspended */ }
}

function ensurePowerOn() {
  initAudio();
  if (!audioEnabled) {
    setPowerState(true);
    resumeContext();
  }
}

// Switching off ends every preview note: keys released while off never reach the preview, and a
// note left on the unison or mono stack would hold the voices after power returns.
function silencePreview() {
  clearArpTimers();
  arpHeld.length = 0;
  noteStack.length = 0;
  activeNotes.clear();
  if (!audioReady) return;
  for (const v of voices) {
    if (v.inUse || v.note !== null) releaseVoice(v);
  }
  setNow(gateSource.offset, 0);
}

function initPowerButton() {
  const button = document.getElementById('btnPower');
  if (!button) return;
  button.addEventListener('click', () => {
    initAudio();
    const on = !audioEnabled;
    setPowerState(on);
    if (on) {
      resumeContext();
    } else {
      silencePreview();
      if (ctx && ctx.state === 'running') {
        try { ctx.suspend().catch(() => {}); } catch (err) { /* keeps running */ }
      }
    }
  });
}

// The top bar's set-up: the power button here; the presets and the menu add theirs to this function.
function initTopBar() {
  initPresetBar();
  initHistoryButtons();
  initAbButtons();
  initPowerButton();
  initMenuButton();
}

// --- Voice pitch, unison and envelopes ------------------------------------------------------------------

function setVoiceFreqs(voice, note, glideOn, extraCents = 0) {
  const multiplier = Math.pow(2, params.masterTune / 12) *
    Math.pow(2, (params.pitchWheel * params.pitchBendRange) / 12);
  const base = midiToFreq(note) * multiplier;
  const f1 = base * Math.pow(2, params.osc1Octave) * Math.pow(2, params.osc1Tune / 12) *
    Math.pow(2, (params.osc1Detune + extraCents) / 1200);
  let f2 = base * Math.pow(2, params.osc2Octave) * Math.pow(2, params.osc2Tune / 12) *
    Math.pow(2, (params.osc2Detune + extraCents) / 1200);
  // No hard sync in Web Audio: oscillator 2 snaps to the nearest whole multiple of oscillator 1.
  if (params.osc2Sync) f2 = f1 * Math.max(1, Math.round(f2 / f1));
  const subFreq = f1 * Math.pow(2, params.subOctave);
  const g = params.glide / 10;
  const glideSeconds = glideOn ? g * g * 1.5 : 0;
  const d1 = unisonDetunes(unisonCount(params.osc1Voices), params.osc1Spread);
  const d2 = unisonDetunes(unisonCount(params.osc2Voices), params.osc2Spread);
  for (let i = 0; i < MAX_UNISON; i++) {
    scheduleFreq(voice.osc1Units[i].osc.frequency, f1 * Math.pow(2, d1[i] / 1200), glideSeconds);
    scheduleFreq(voice.osc2Units[i].osc.frequency, f2 * Math.pow(2, d2[i] / 1200), glideSeconds);
  }
  scheduleFreq(voice.sub.frequency, subFreq, glideSeconds);
  voice.baseOsc1Freq = f1;
  voice.baseOsc2Freq = f2;
}

function updateUnisonGains(voice) {
  const stacks = [[voice.osc1Units, unisonCount(params.osc1Voices)], [voice.osc2Units, unisonCount(params.osc2Voices)]];
  for (const [units, count] of stacks) {
    const level = 1 / Math.sqrt(count);
    units.forEach((u, i) => smoothTo(u.gain.gain, i < count ? level : 0));
  }
}

function envelopeOn(param, peak, attack, decay, sustain, now) {
  param.cancelScheduledValues(now);
  param.setValueAtTime(param.value, now);
  param.linearRampToValueAtTime(peak, now + attack);
  param.setTargetAtTime(peak * sustain, now + attack, decay / ENV_CURVE);
}

function envelopeOff(param, release, now) {
  param.cancelScheduledValues(now);
  param.setValueAtTime(param.value, now);
  param.setTargetAtTime(0, now, release / ENV_CURVE);
  param.setValueAtTime(0, now + release);
}

function triggerEnvOn(voice, velocity) {
  const now = ctx.currentTime;
  const vel = finiteOr(velocity, DEFAULT_VELOCITY);
  const stage = (prefix) => [envTime(params[prefix + 'Attack'], 'attack'), envTime(params[prefix + 'Decay'], 'decay'),
    clamp(finiteOr(params[prefix + 'Sustain'] / 10, 0), 0, 1)];
  const [a, d, s] = stage('env');
  envelopeOn(voice.envSource.offset, vel, a, d, s, now);
  envelopeOn(envMonitor.offset, vel, a, d, s, now);
  const [fa, fd, fs] = stage('filterEnv');
  envelopeOn(voice.filterEnvSource.offset, vel, fa, fd, fs, now);
  if (params.pitchEnvOn) {
    const [pa, pd, ps] = stage('pitchEnv');
    envelopeOn(voice.pitchEnvSource.offset, vel, pa, pd, ps, now);
  } else {
    setNow(voice.pitchEnvSource.offset, 0);
  }
}

function triggerEnvOff(voice) {
  const now = ctx.currentTime;
  const r = envTime(params.envRelease, 'release');
  envelopeOff(voice.envSource.offset, r, now);
  envelopeOff(envMonitor.offset, r, now);
  envelopeOff(voice.filterEnvSource.offset, envTime(params.filterEnvRelease, 'release'), now);
  if (params.pitchEnvOn) envelopeOff(voice.pitchEnvSource.offset, envTime(params.pitchEnvRelease, 'release'), now);
  else setNow(voice.pitchEnvSource.offset, 0);
}

function releaseVoice(voice) {
  voice.inUse = false;
  voice.releasing = true;
  voice.note = null;
  triggerEnvOff(voice);
}

function pulseTrig() {
  const now = ctx.currentTime;
  const offset = trigSource.offset;
  offset.cancelScheduledValues(now);
  offset.setValueAtTime(1, now);
  offset.linearRampToValueAtTime(0, now + TRIG_PULSE_SECONDS);
}

// --- Notes and voice allocation -------------------------------------------------------------------------

function pickFreeVoiceIndex() {
  let i = voices.findIndex((v) => !v.inUse);
  if (i < 0) i = voices.findIndex((v) => v.releasing);
  return i < 0 ? 0 : i;
}

function unisonCents(i) {
  return (i - (UNISON_COUNT - 1) / 2) * UNISON_SPREAD_CENTS;
}

function stackedVoices() {
  return params.voiceMode === 'unison' ? voices.slice(0, UNISON_COUNT) : voices.slice(0, 1);
}

function stackCents(i) {
  return params.voiceMode === 'unison' ? unisonCents(i) : 0;
}

function noteOn(note, velocity) {
  ensurePowerOn();
  const vel = velocity === undefined ? DEFAULT_VELOCITY : velocity;
  callNative('noteOnFn', [note, vel]);   // hosted only
  if (audioReady) {
    setNow(kybdSource.offset, (note - 60) / 24);
    setNow(velSource.offset, vel);
    setNow(gateSource.offset, 1);
    pulseTrig();
  }
  if (params.arpOn) {
    if (!arpHeld.includes(note)) arpHeld.push(note);
    if (arpTimer === null) scheduleArp();
    return;
  }
  if (!audioReady) return;
  if (params.voiceMode === 'poly') {
    // A repeated note restarts its own voice, as the native engine does; another voice would keep
    // sounding with no key left to release it.
    const held = activeNotes.get(note);
    const index = held !== undefined && voices[held].inUse && voices[held].note === note ? held : pickFreeVoiceIndex();
    const voice = voices[index];
    voice.inUse = true;
    voice.releasing = false;
    voice.note = note;
    activeNotes.set(note, index);
    setVoiceFreqs(voice, note, false);
    triggerEnvOn(voice, vel);
    return;
  }
  const wasEmpty = noteStack.length === 0;
  noteStack.push(note);
  stackedVoices().forEach((voice, i) => {
    voice.inUse = true;
    voice.releasing = false;
    voice.note = note;
    setVoiceFreqs(voice, note, !wasEmpty, stackCents(i));
    if (wasEmpty) triggerEnvOn(voice, vel);
  });
}

function noteOff(note) {
  callNative('noteOffFn', [note]);
  if (!audioEnabled) return;
  if (params.arpOn) {
    const at = arpHeld.indexOf(note);
    if (at >= 0) arpHeld.splice(at, 1);
    if (arpHeld.length === 0 && audioReady) {
      setNow(gateSource.offset, 0);
      releaseVoice(voices[0]);
    }
    return;
  }
  if (!audioReady) return;
  if (params.voiceMode === 'poly') {
    const index = activeNotes.get(note);
    if (index === undefined) return;
    releaseVoice(voices[index]);
    activeNotes.delete(note);
    if (activeNotes.size === 0) setNow(gateSource.offset, 0);
    return;
  }
  const at = noteStack.indexOf(note);
  if (at >= 0) noteStack.splice(at, 1);
  const stacked = stackedVoices();
  if (noteStack.length > 0) {
    const last = noteStack[noteStack.length - 1];
    stacked.forEach((voice, i) => {
      voice.note = last;
      setVoiceFreqs(voice, last, true, stackCents(i));
    });
    return;
  }
  for (const voice of stacked) releaseVoice(voice);
  setNow(gateSource.offset, 0);
}

function retuneActiveVoices() {
  if (params.voiceMode === 'poly') {
    for (const voice of voices) {
      if (voice.note !== null) setVoiceFreqs(voice, voice.note, true);
    }
    return;
  }
  if (noteStack.length === 0) return;
  const last = noteStack[noteStack.length - 1];
  stackedVoices().forEach((voice, i) => setVoiceFreqs(voice, last, true, stackCents(i)));
}

// --- Arpeggiator -----------------------------------------------------------------------------------------

function clearArpTimers() {
  if (arpTimer !== null) clearTimeout(arpTimer);
  if (arpGateTimer !== null) clearTimeout(arpGateTimer);
  arpTimer = null;
  arpGateTimer = null;
}

function arpBuildSequence() {
  const sorted = arpHeld.slice().sort((a, b) => a - b);
  const octaves = Math.max(1, Math.round(Number(params.arpOctaves) || 1));
  let seq = [];
  for (let o = 0; o < octaves; o++) seq = seq.concat(sorted.map((n) => n + 12 * o));
  if (params.arpMode === 'down') seq.reverse();
  else if (params.arpMode === 'updown' && seq.length > 1) seq = seq.concat(seq.slice(1, -1).reverse());
  return seq;
}

function scheduleArp() {
  clearArpTimers();
  if (!params.arpOn) return;
  arpStepIdx = 0;
  const base = params.arpSync ? divisionToSeconds(params.arpDivision, params.bpm) : 1 / params.arpRate;
  const baseMs = Math.max(ARP_MIN_STEP_MS, finiteOr(base * 1000, 1000));
  const next = () => {
    const swing = clamp(finiteOr(params.arpSwing / 100, 0), 0, 0.9);
    const wait = baseMs * (arpStepIdx % 2 === 1 ? 1 + swing : 1 - swing);
    arpTimer = setTimeout(() => {
      arpTimer = null;
      if (audioReady) {
        const seq = arpBuildSequence();
        if (seq.length > 0) {
          let note;
          if (params.arpMode === 'random') {
            note = seq[Math.floor(Math.random() * seq.length)];
          } else {
            note = seq[arpStepIdx % seq.length];
            arpStepIdx++;
          }
          playArpStep(note, wait);
        }
      }
      next();
    }, wait);
  };
  next();
}

function playArpStep(note, stepMs) {
  const voice = voices[0];
  voice.inUse = true;
  voice.releasing = false;
  voice.note = note;
  setVoiceFreqs(voice, note, false);
  triggerEnvOn(voice, DEFAULT_VELOCITY);
  if (arpGateTimer !== null) clearTimeout(arpGateTimer);
  arpGateTimer = null;
  const gate = clamp(finiteOr((params.arpGate === undefined ? 100 : params.arpGate) / 100, 1), 0, 1);
  if (gate < ARP_TIE_GATE) {
    arpGateTimer = setTimeout(() => {
      arpGateTimer = null;
      if (voice.inUse && voice.note === note) releaseVoice(voice);
    }, Math.max(5, stepMs * gate));
  }
}

function stopArp() {
  clearArpTimers();
  arpHeld.length = 0;
  if (!audioReady) return;
  releaseVoice(voices[0]);
  setNow(gateSource.offset, 0);
}

// --- LFOs and noise ------------------------------------------------------------------------------------

function lfoOscType(shape) {
  return shape === 'square' || shape === 'triangle' ? shape : 'sine';
}

function lfoNodes(n) {
  return n === 1 ? { osc: lfo1Osc, sh: lfo1SH, gain: lfo1Gain } : { osc: lfo2Osc, sh: lfo2SH, gain: lfo2Gain };
}

function stopLfoSH(n) {
  if (n === 1 && lfo1ShTimer !== null) clearInterval(lfo1ShTimer);
  if (n === 2 && lfo2ShTimer !== null) clearInterval(lfo2ShTimer);
  if (n === 1) lfo1ShTimer = null;
  else lfo2ShTimer = null;
}

function scheduleLfoSH(n) {
  stopLfoSH(n);
  const rate = getEffectiveLfoRate(n);
  const ms = rate > 0 ? Math.max(LFO_SH_MIN_MS, 1000 / rate) : 1000;
  const { sh } = lfoNodes(n);
  const timer = setInterval(() => {
    if (ctx) sh.offset.setValueAtTime(Math.random() * 2 - 1, ctx.currentTime);
  }, ms);
  if (n === 1) lfo1ShTimer = timer;
  else lfo2ShTimer = timer;
}

function updateLfoShapeRouting(n) {
  const { osc, sh, gain } = lfoNodes(n);
  if (!osc || !sh || !gain) return;
  disconnectQuietly(osc, gain);
  disconnectQuietly(sh, gain);
  if (params['lfo' + n + 'Shape'] === 'random') {
    sh.connect(gain);
    scheduleLfoSH(n);
  } else {
    osc.connect(gain);
    stopLfoSH(n);
  }
}

function updateLfoRate(n) {
  const { osc } = lfoNodes(n);
  smoothTo(osc.frequency, getEffectiveLfoRate(n));
  if (params['lfo' + n + 'Shape'] === 'random') scheduleLfoSH(n);
}

function updateLfoGain(n) {
  const scale = n === 1 ? lfo1WheelScale() : lfo2WheelScale();
  smoothTo(lfoNodes(n).gain.gain, params.modOn ? params['lfo' + n + 'Amount'] / 10 * scale : 0);
}

function rewireNoiseTaps() {
  const level = params.subNoiseOn ? params.mixNoise / 10 : 0;
  for (const v of voices) {
    if (!v.noiseTapped) {
      noiseColorOut.connect(v.gNoise);
      v.noiseTapped = true;
    }
    smoothTo(v.gNoise.gain, level);
  }
}

// --- Patch wiring (the patch bay connects these) -------------------------------------------------------

function getSourceNode(id) {
  if (!audioReady) return null;
  switch (id) {
    case 'OSC1': return osc1MonitorGain;
    case 'OSC2': return osc2MonitorGain;
    case 'SUB': return subMonitorGain;
    case 'NOISE': return noiseMonitorGain;
    case 'ENV_OUT': return envOutTap;
    case 'LFO1_OUT': return lfo1Gain;
    case 'LFO2_OUT': return lfo2Gain;
    case 'EG_OUT': return egOutTap;
    case 'GATE': return gateSource;
    case 'TRIG': return trigSource;
    case 'VEL': return velSource;
    case 'KYBD': return kybdSource;
    default: return null;
  }
}

function destToModTarget(id) {
  switch (id) {
    case 'PITCH1': return 'pitchMod1Gain';
    case 'PITCH2': return 'pitchMod2Gain';
    case 'MOD3': case 'LPF_IN': case 'HPF_IN': return 'filterModGain';
    case 'MOD4': case 'VCA_IN': return 'ampModGain';
    case 'MIX_IN': return 'sumNode';
    default: return null;
  }
}

// --- Parameters into the graph ---------------------------------------------------------------------------

const RETUNE_PARAMS = new Set(['osc1Tune', 'osc1Octave', 'osc1Detune', 'osc1Spread', 'osc2Tune', 'osc2Octave',
  'osc2Detune', 'osc2Spread', 'osc2Sync', 'masterTune', 'pitchWheel', 'pitchBendRange', 'subOctave']);

function forEachVoice(fn) {
  for (const v of voices) fn(v);
}

function applyFilterQ(v) {
  smoothTo(v.filterNode.Q, webAudioQ(params.filterMode, filterQ(params.filterResonance)));
}

function applySubLevel() {
  forEachVoice((v) => smoothTo(v.gSub.gain, params.subNoiseOn ? params.mixSub / 10 : 0));
}

function applyVoiceParamToAudio(name) {
  const value = params[name];
  if (RETUNE_PARAMS.has(name)) {
    retuneActiveVoices();
    return;
  }
  const lfo = /^lfo([12])(Rate|Division|Shape|Amount|ModWheelLink)$/.exec(name);
  if (lfo) {
    const n = Number(lfo[1]);
    if (lfo[2] === 'Rate' || lfo[2] === 'Division') {
      updateLfoRate(n);
    } else if (lfo[2] === 'Shape') {
      lfoNodes(n).osc.type = lfoOscType(value);
      updateLfoShapeRouting(n);
    } else {
      updateLfoGain(n);
    }
    return;
  }
  switch (name) {
    case 'masterVolume': smoothTo(masterGain.gain, dbToGain(value)); break;
    case 'arpOn': if (value) scheduleArp(); else stopArp(); break;
    case 'arpRate': case 'arpSync': case 'arpDivision': if (params.arpOn) scheduleArp(); break;
    case 'bpm':
      if (params.arpOn && params.arpSync) scheduleArp();
      if (params.modSync) { updateLfoRate(1); updateLfoRate(2); }
      break;
    case 'osc1Wave': forEachVoice((v) => v.osc1Units.forEach((u) => { u.osc.type = value; })); break;
    case 'osc2Wave': forEachVoice((v) => v.osc2Units.forEach((u) => { u.osc.type = value; })); break;
    case 'osc1Voices': case 'osc2Voices': forEachVoice(updateUnisonGains); retuneActiveVoices(); break;
    case 'osc1On': case 'mixOsc1': forEachVoice((v) => smoothTo(v.gOsc1.gain, params.osc1On ? params.mixOsc1 / 10 : 0)); break;
    case 'osc2On': case 'mixOsc2': forEachVoice((v) => smoothTo(v.gOsc2.gain, params.osc2On ? params.mixOsc2 / 10 : 0)); break;
    case 'fmAmount': forEachVoice((v) => smoothTo(v.fmDepthGain.gain, value * 200)); break;
    case 'ringModMix': forEachVoice((v) => smoothTo(v.ringModMixGain.gain, value / 10)); break;
    case 'subNoiseOn': applySubLevel(); rewireNoiseTaps(); break;
    case 'mixSub': applySubLevel(); break;
    case 'mixNoise': rewireNoiseTaps(); break;
    case 'subWave': forEachVoice((v) => { v.sub.type = value; }); break;
    case 'noiseColor':
      for (const colour of Object.keys(noiseColorGains)) smoothTo(noiseColorGains[colour].gain, colour === value ? 1 : 0);
      break;
    case 'filterOn':
      forEachVoice((v) => {
        disconnectQuietly(v.sumNode);
        v.sumNode.connect(value ? v.filterNode : v.ampGain);
      });
      break;
    case 'pitchEnvOn': if (!value) forEachVoice((v) => setNow(v.pitchEnvSource.offset, 0)); break;
    case 'filterCutoff':
      forEachVoice((v) => {
        smoothTo(v.filterNode.frequency, value);
        smoothTo(v.filterEnvScaleGain.gain, FILTER_ENV_DEPTH * filterEnvReach(value));
      });
      break;
    case 'filterResonance': forEachVoice(applyFilterQ); break;
    case 'filterMode': forEachVoice((v) => { v.filterNode.type = value; applyFilterQ(v); }); break;
    case 'modOn': case 'modWheel': updateLfoGain(1); updateLfoGain(2); break;
    case 'modSync': updateLfoRate(1); updateLfoRate(2); break;
    default: break;   // read when the next note or step starts
  }
}

// One parameter of the store into the graph; nothing before the graph exists. The effects section
// takes its own parameters (and its part of bpm) through applyEffectParamToAudio.
function applyParamToAudio(name) {
  if (audioReady) {
    applyVoiceParamToAudio(name);
    if (typeof applyEffectParamToAudio === 'function') applyEffectParamToAudio(name);
  }
  updateXYPadDot();
}

function applyAllParamsToAudio() {
  for (const name of Object.keys(params)) applyParamToAudio(name);
}

// =====================================================================================================
// PREVIEW EFFECTS
// =====================================================================================================
//
// The master chain behind the preview voices, in the native chain's order: distortion (with its
// optional pre-filter), delay, chorus, flanger, reverb, then the four-band equaliser into masterGain.
// Each stage sums an untouched dry path with its wet path, so a stage at mix 0 or switched off passes
// its input unchanged. Built once by buildEffectsChain() (called from initAudio between voicesBus and
// masterGain); later changes only move node values, swap the shaper curves and the reverb impulse, or
// rewire the pre-filter and the equaliser's stages in place.

const DIST_CURVE_SIZE = 2048;
const DIST_STEREO_SPREAD = 1.08;     // the right shaper runs this much hotter when "distStereo" is on
const DIST_TONE_MIN_HZ = 400;
const DIST_TONE_SPAN_HZ = 11600;
const DELAY_MAX_SECONDS = 2.0;
const CHORUS_MAX_SECONDS = 0.05;
const CHORUS_BASE_1 = 0.012;
const CHORUS_BASE_2 = 0.018;
const CHORUS_DEPTH_SECONDS = 0.005;  // per unit of "chorusDepth"
const FLANGER_MAX_SECONDS = 0.02;
const FLANGER_BASE = 0.003;
const FLANGER_DEPTH_SECONDS = 0.003; // per unit of "flangerDepth"
const REVERB_PRE_DELAY_MAX = 0.5;
const REVERB_MIN_DECAY = 0.05;
const REVERB_FREEZE_TIME = 0.02;
const EQ_MAX_STAGES = 4;
const FX_BUTTERWORTH_Q = Math.SQRT1_2;   // the tone and reverb cut filters: flat second-order

let distFilter = null;
let distIn = null;
let distSplitter = null;
let distShaper = null;
let distShaperR = null;
let distMerger = null;
let distTone = null;
let distWet = null;
let distDry = null;
let distSum = null;
let delayNode = null;
let delayFeedbackGain = null;
let delayWet = null;
let delayDry = null;
let delaySum = null;
let chorusDelay1 = null;
let chorusDelay2 = null;
let chorusLfo = null;
let chorusLfo2 = null;
let chorusLfoGain = null;
let chorusLfoGain2 = null;
let chorusTapSum = null;
let chorusWet = null;
let chorusDry = null;
let chorusSum = null;
let flangerDelay = null;
let flangerLfo = null;
let flangerLfoGain = null;
let flangerFeedbackGain = null;
let flangerWet = null;
let flangerDry = null;
let flangerSum = null;
let reverbFeed = null;
let reverbPreDelayNode = null;
let reverbConvolver = null;
let reverbLowCutNode = null;
let reverbHighCutNode = null;
let reverbWidthDirect = null;   // [left->left, right->right]: (1 + width) / 2
let reverbWidthCross = null;    // [left->right, right->left]: (1 - width) / 2
let reverbWet = null;
let reverbDry = null;
let reverbSum = null;
let eqIn = null;
let eqOut = null;
const eqLowNodes = [];
const eqHighNodes = [];
let eqLowMidFilter = null;
let eqHiMidFilter = null;

// --- Curves and impulse ------------------------------------------------------------------------------

function makeDistortionCurve(drive, type) {
  const amt = (Number(drive) || 0) / 10;
  const n = DIST_CURVE_SIZE;
  const curve = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    const x = (2 * i) / n - 1;
    let y;
    switch (type) {
      case 'hard': {
        const t = 1 - 0.9 * amt;
        y = clamp(x * (1 + 9 * amt), -t, t) / t;
        break;
      }
      case 'overdrive': {
        const xg = (1 + 25 * amt) * x;
        y = xg >= 0 ? Math.tanh(1.3 * xg) : Math.tanh(0.75 * xg);
        break;
      }
      case 'fold': {
        let v = ((1 + 12 * amt) * x) % 4;
        if (v < -2) v += 4;
        else if (v > 2) v -= 4;
        if (v > 1) y = 2 - v;
        else if (v < -1) y = -2 - v;
        else y = v;
        break;
      }
      case 'tube': {
        const xg = (1 + 10 * amt) * x;
        y = xg >= 0 ? Math.tanh(0.9 * xg) : 0.92 * Math.tanh(1.1 * xg);
        break;
      }
      case 'bitcrush': {
        const levels = Math.pow(2, 16 - 13 * amt);
        y = Math.floor(x * levels + 0.5) / levels;
        break;
      }
      default: {   // soft, and any unknown type
        const k = 100 * amt;
        y = ((Math.PI + k) * x) / (Math.PI + k * Math.abs(x));
      }
    }
    curve[i] = clamp(y, -1, 1);
  }
  return curve;
}

// Decaying noise, smoothed by a one-pole low-pass: the decay sets the tail's length (to -60 dB), the
// size its brightness (a small room smooths the noise heavily).
function makeImpulseResponse(size, decaySeconds) {
  const rate = ctx.sampleRate;
  const length = Math.max(1, Math.floor(rate * Math.max(REVERB_MIN_DECAY, Number(decaySeconds) || 0)));
  const damp = 1 - clamp((Number(size) || 0) / 10, 0, 1);
  const coeff = 0.02 + 0.92 * damp;
  const buffer = ctx.createBuffer(2, length, rate);
  const fall = Math.pow(10, -3 / length);
  for (let ch = 0; ch < 2; ch++) {
    const data = buffer.getChannelData(ch);
    let state = 0;
    let envelope = 1;   // 10^(-3 i / length), stepped: a long tail is rebuilt on every drag step
    for (let i = 0; i < length; i++) {
      state += (Math.random() * 2 - 1 - state) * (1 - coeff);
      data[i] = state * envelope;
      envelope *= fall;
    }
  }
  return buffer;
}

// --- Stage settings ------------------------------------------------------------------------------------

function getEffectiveDelayTime() {
  return params.delaySync ? divisionToSeconds(params.delayDivision, params.bpm) : params.delayTime;
}

// Wet and dry of one stage: the mix while the stage is on; dry only while it is off.
function applyWetDry(wet, dry, on, mix) {
  const m = clamp(Number(mix) || 0, 0, 1);
  smoothTo(wet.gain, on ? m : 0);
  smoothTo(dry.gain, on ? 1 - m : 1);
}

function applyDistCurves() {
  if (!distShaper || !distShaperR) return;
  const drive = Number(params.distDrive) || 0;
  const driveR = params.distStereo ? Math.min(10, drive * DIST_STEREO_SPREAD) : drive;
  distShaper.curve = makeDistortionCurve(drive, params.distType);
  distShaperR.curve = makeDistortionCurve(driveR, params.distType);
  applyDistOversample();
}

function applyDistOversample() {
  const mode = params.distOversample ? '2x' : 'none';
  distShaper.oversample = mode;
  distShaperR.oversample = mode;
}

function distFilterNodeType() {
  const t = params.distFilterType;
  return t === 'bandpass' || t === 'highpass' ? t : 'lowpass';
}

// The node reads Q in decibels for low- and high-pass and as a factor for band-pass, so the Q is
// rewritten whenever the type changes.
function applyDistFilterTypeAndQ() {
  const type = distFilterNodeType();
  distFilter.type = type;
  smoothTo(distFilter.Q, webAudioQ(type, distResToQ(params.distFilterRes)));
}

function updateDistFilterRouting() {
  if (!distFilter || !distIn || !voicesBus) return;
  disconnectQuietly(voicesBus, distIn);
  disconnectQuietly(voicesBus, distFilter);
  disconnectQuietly(distFilter);
  if (params.distFilterOn) {
    voicesBus.connect(distFilter);
    distFilter.connect(distIn);
  } else {
    voicesBus.connect(distIn);
  }
}

function applyReverbWidth() {
  const w = clamp(Number(params.reverbWidth), 0, 1);
  const width = Number.isFinite(w) ? w : 1;
  for (const g of reverbWidthDirect) smoothTo(g.gain, (1 + width) / 2);
  for (const g of reverbWidthCross) smoothTo(g.gain, (1 - width) / 2);
}

function applyDelayTime() {
  smoothTo(delayNode.delayTime, Math.min(DELAY_MAX_SECONDS, getEffectiveDelayTime()));
}

// --- Equaliser -------------------------------------------------------------------------------------------

function eqStageCount(type, passType, slope) {
  if (type !== passType) return 1;
  const stages = Math.floor(Number(slope) / 12);
  return Number.isFinite(stages) ? Math.max(1, Math.min(EQ_MAX_STAGES, stages)) : 1;
}

function eqLowStageCount() {
  return eqStageCount(params.eqLowType, 'highpass', params.eqLowSlope);
}

function eqHighStageCount() {
  return eqStageCount(params.eqHighType, 'lowpass', params.eqHighSlope);
}

// Frequency, Q (raw: the pass type reads it in decibels) and, for a shelf, gain of the active stages.
// Rewires nothing, so a graph drag may call it on every step.
function updateEQBandNodes(nodes, count, freq, q, gain, shelf) {
  for (let i = 0; i < count && i < nodes.length; i++) {
    smoothTo(nodes[i].frequency, Number(freq));
    smoothTo(nodes[i].Q, Number(q));
    if (shelf) smoothTo(nodes[i].gain, Number(gain));
  }
}

function updateEQLowParams() {
  if (!ctx || !eqLowNodes.length) return;
  updateEQBandNodes(eqLowNodes, eqLowStageCount(), params.eqLowFreq, params.eqLowQ, params.eqLowGain,
    params.eqLowType !== 'highpass');
}

function updateEQHighParams() {
  if (!ctx || !eqHighNodes.length) return;
  updateEQBandNodes(eqHighNodes, eqHighStageCount(), params.eqHighFreq, params.eqHighQ, params.eqHighGain,
    params.eqHighType !== 'lowpass');
}

function setPeakingNow(node, freq, gain, q) {
  setNow(node.frequency, Number(freq));
  setNow(node.gain, Number(gain));
  setNow(node.Q, Number(q));
}

// Chains the first `count` stages of a cut band after `last`, all of one filter type; returns the chain's new end.
function chainEqStages(last, nodes, count, type) {
  for (let i = 0; i < count; i++) {
    nodes[i].type = type;
    last.connect(nodes[i]);
    last = nodes[i];
  }
  return last;
}

function rebuildEQChain() {
  if (!ctx || !eqIn || !eqOut) return;
  disconnectQuietly(eqIn);
  for (const node of eqLowNodes) disconnectQuietly(node);
  for (const node of eqHighNodes) disconnectQuietly(node);
  disconnectQuietly(eqLowMidFilter);
  disconnectQuietly(eqHiMidFilter);
  if (!params.eqOn) {
    eqIn.connect(eqOut);
  } else {
    let last = chainEqStages(eqIn, eqLowNodes, eqLowStageCount(), params.eqLowType === 'highpass' ? 'highpass' : 'lowshelf');
    updateEQLowParams();
    setPeakingNow(eqLowMidFilter, params.eqLowMidFreq, params.eqLowMidGain, params.eqLowMidQ);
    setPeakingNow(eqHiMidFilter, params.eqHiMidFreq, params.eqHiMidGain, params.eqHiMidQ);
    last.connect(eqLowMidFilter);
    eqLowMidFilter.connect(eqHiMidFilter);
    last = chainEqStages(eqHiMidFilter, eqHighNodes, eqHighStageCount(), params.eqHighType === 'lowpass' ? 'lowpass' : 'highshelf');
    updateEQHighParams();
    last.connect(eqOut);
  }
}

// --- Building ------------------------------------------------------------------------------------------

function makeDelay(maxSeconds, seconds) {
  const d = ctx.createDelay(maxSeconds);
  d.delayTime.value = seconds;
  return d;
}

// Wet and dry gains of one stage and the sum they meet in.
function makeWetDrySum(mix) {
  return { wet: makeGain(mix), dry: makeGain(1 - mix), sum: makeGain(1) };
}

function buildEqualiser() {
  eqIn = makeGain(1);
  eqOut = makeGain(1);
  eqLowNodes.length = 0;
  eqHighNodes.length = 0;
  for (let i = 0; i < EQ_MAX_STAGES; i++) {
    eqLowNodes.push(makeFilter('lowshelf', params.eqLowFreq, params.eqLowQ));
    eqHighNodes.push(makeFilter('highshelf', params.eqHighFreq, params.eqHighQ));
  }
  eqLowMidFilter = makeFilter('peaking', params.eqLowMidFreq, params.eqLowMidQ);
  eqHiMidFilter = makeFilter('peaking', params.eqHiMidFreq, params.eqHiMidQ);
  rebuildEQChain();
}

function buildDistortion() {
  const type = distFilterNodeType();
  distFilter = makeFilter(type, params.distFilterFreq, webAudioQ(type, distResToQ(params.distFilterRes)));
  // The voices arrive as one channel: distIn hands both shapers the full voice sum.
  distIn = makeGain(1);
  distIn.channelCount = 2;
  distIn.channelCountMode = 'explicit';
  distIn.channelInterpretation = 'speakers';
  distSplitter = ctx.createChannelSplitter(2);
  distShaper = ctx.createWaveShaper();
  distShaperR = ctx.createWaveShaper();
  distMerger = ctx.createChannelMerger(2);
  distTone = makeFilter('lowpass', DIST_TONE_MIN_HZ + params.distTone / 10 * DIST_TONE_SPAN_HZ,
    webAudioQ('lowpass', FX_BUTTERWORTH_Q));
  ({ wet: distWet, dry: distDry, sum: distSum } = makeWetDrySum(params.distOn ? params.distMix : 0));
  applyDistCurves();
  updateDistFilterRouting();
  distIn.connect(distSplitter);
  distSplitter.connect(distShaper, 0);
  distSplitter.connect(distShaperR, 1);
  distShaper.connect(distMerger, 0, 0);
  distShaperR.connect(distMerger, 0, 1);
  distMerger.connect(distTone);
  distTone.connect(distWet);
  distWet.connect(distSum);
  voicesBus.connect(distDry);
  distDry.connect(distSum);
}

function buildDelay() {
  delayNode = makeDelay(DELAY_MAX_SECONDS, Math.min(DELAY_MAX_SECONDS, getEffectiveDelayTime()));
  delayFeedbackGain = makeGain(params.delayFeedback);
  ({ wet: delayWet, dry: delayDry, sum: delaySum } = makeWetDrySum(params.delayOn ? params.delayMix : 0));
  distSum.connect(delayDry);
  distSum.connect(delayNode);
  delayNode.connect(delayFeedbackGain);
  delayFeedbackGain.connect(delayNode);
  delayNode.connect(delayWet);
  delayDry.connect(delaySum);
  delayWet.connect(delaySum);
}

function buildChorus() {
  chorusDelay1 = makeDelay(CHORUS_MAX_SECONDS, CHORUS_BASE_1);
  chorusDelay2 = makeDelay(CHORUS_MAX_SECONDS, CHORUS_BASE_2);
  chorusLfo = ctx.createOscillator();
  chorusLfo.type = 'sine';
  chorusLfo2 = ctx.createOscillator();
  // A cosine, so the second tap moves a quarter cycle after the first.
  chorusLfo2.setPeriodicWave(ctx.createPeriodicWave(new Float32Array([0, 1]), new Float32Array([0, 0])));
  chorusLfo.frequency.value = params.chorusRate;
  chorusLfo2.frequency.value = params.chorusRate;
  chorusLfoGain = makeGain(params.chorusDepth * CHORUS_DEPTH_SECONDS);
  chorusLfoGain2 = makeGain(params.chorusDepth * CHORUS_DEPTH_SECONDS);
  chorusTapSum = makeGain(0.5);
  ({ wet: chorusWet, dry: chorusDry, sum: chorusSum } = makeWetDrySum(params.chorusOn ? params.chorusMix : 0));
  chorusLfo.connect(chorusLfoGain);
  chorusLfoGain.connect(chorusDelay1.delayTime);
  chorusLfo2.connect(chorusLfoGain2);
  chorusLfoGain2.connect(chorusDelay2.delayTime);
  delaySum.connect(chorusDry);
  delaySum.connect(chorusDelay1);
  delaySum.connect(chorusDelay2);
  chorusDelay1.connect(chorusTapSum);
  chorusDelay2.connect(chorusTapSum);
  chorusTapSum.connect(chorusWet);
  chorusDry.connect(chorusSum);
  chorusWet.connect(chorusSum);
  const start = ctx.currentTime;
  chorusLfo.start(start);
  chorusLfo2.start(start);
}

function buildFlanger() {
  flangerDelay = makeDelay(FLANGER_MAX_SECONDS, FLANGER_BASE);
  flangerLfo = ctx.createOscillator();
  flangerLfo.type = 'sine';
  flangerLfo.frequency.value = params.flangerRate;
  flangerLfoGain = makeGain(params.flangerDepth * FLANGER_DEPTH_SECONDS);
  flangerFeedbackGain = makeGain(params.flangerFeedback);
  ({ wet: flangerWet, dry: flangerDry, sum: flangerSum } = makeWetDrySum(params.flangerOn ? params.flangerMix : 0));
  flangerLfo.connect(flangerLfoGain);
  flangerLfoGain.connect(flangerDelay.delayTime);
  chorusSum.connect(flangerDry);
  chorusSum.connect(flangerDelay);
  flangerDelay.connect(flangerFeedbackGain);
  flangerFeedbackGain.connect(flangerDelay);
  flangerDelay.connect(flangerWet);
  flangerDry.connect(flangerSum);
  flangerWet.connect(flangerSum);
  flangerLfo.start();
}

function buildReverb() {
  reverbFeed = makeGain(params.reverbFreeze ? 0 : 1);
  reverbPreDelayNode = makeDelay(REVERB_PRE_DELAY_MAX, clamp(params.reverbPreDelay / 1000, 0, REVERB_PRE_DELAY_MAX));
  reverbConvolver = ctx.createConvolver();
  reverbConvolver.buffer = makeImpulseResponse(params.reverbSize, params.reverbDecay);
  reverbLowCutNode = makeFilter('highpass', params.reverbLowCut, webAudioQ('highpass', FX_BUTTERWORTH_Q));
  reverbHighCutNode = makeFilter('lowpass', params.reverbHighCut, webAudioQ('lowpass', FX_BUTTERWORTH_Q));
  // Width as mid/side: left = M + w S, right = M - w S, i.e. each side keeps (1 + w)/2 of itself and
  // takes (1 - w)/2 of the other.
  const split = ctx.createChannelSplitter(2);
  const merge = ctx.createChannelMerger(2);
  reverbWidthDirect = [makeGain(1), makeGain(1)];
  reverbWidthCross = [makeGain(0), makeGain(0)];
  split.connect(reverbWidthDirect[0], 0);
  split.connect(reverbWidthCross[0], 0);
  split.connect(reverbWidthDirect[1], 1);
  split.connect(reverbWidthCross[1], 1);
  reverbWidthDirect[0].connect(merge, 0, 0);
  reverbWidthCross[1].connect(merge, 0, 0);
  reverbWidthDirect[1].connect(merge, 0, 1);
  reverbWidthCross[0].connect(merge, 0, 1);
  ({ wet: reverbWet, dry: reverbDry, sum: reverbSum } = makeWetDrySum(params.reverbOn ? params.reverbMix : 0));
  applyReverbWidth();
  flangerSum.connect(reverbDry);
  flangerSum.connect(reverbFeed);
  reverbFeed.connect(reverbPreDelayNode);
  reverbPreDelayNode.connect(reverbConvolver);
  reverbConvolver.connect(reverbLowCutNode);
  reverbLowCutNode.connect(reverbHighCutNode);
  reverbHighCutNode.connect(split);
  merge.connect(reverbWet);
  reverbDry.connect(reverbSum);
  reverbWet.connect(reverbSum);
}

// Called by initAudio once voicesBus and masterGain exist: voicesBus -> chain -> masterGain.
function buildEffectsChain() {
  buildEqualiser();
  buildDistortion();
  buildDelay();
  buildChorus();
  buildFlanger();
  buildReverb();
  reverbSum.connect(eqIn);
  eqOut.connect(masterGain);
  publishEffectsForInspection();
}

// For the browser console (like window.__synth): the chain's nodes and laws.
function publishEffectsForInspection() {
  window.__synthEffects = {
    nodes: {
      voicesBus, distFilter, distIn, distShaper, distShaperR, distTone, distWet, distDry,
      delayNode, delayFeedbackGain, delayWet, delayDry,
      chorusDelay1, chorusDelay2, chorusLfo, chorusLfo2, chorusLfoGain, chorusLfoGain2, chorusWet, chorusDry,
      flangerDelay, flangerLfo, flangerLfoGain, flangerFeedbackGain, flangerWet, flangerDry,
      reverbFeed, reverbPreDelayNode, reverbConvolver, reverbLowCutNode, reverbHighCutNode,
      reverbWidthDirect, reverbWidthCross, reverbWet, reverbDry,
      eqIn, eqOut, eqLowNodes, eqHighNodes, eqLowMidFilter, eqHiMidFilter, masterGain,
    },
    makeDistortionCurve, makeImpulseResponse, getEffectiveDelayTime, eqLowStageCount, eqHighStageCount,
    applyParamToAudio,
  };
}

// --- Parameters into the chain -------------------------------------------------------------------------

const EQ_REWIRE_PARAMS = new Set(['eqOn', 'eqLowType', 'eqLowSlope', 'eqHighType', 'eqHighSlope']);
const EQ_LOW_PARAMS = new Set(['eqLowFreq', 'eqLowGain', 'eqLowQ']);
const EQ_HIGH_PARAMS = new Set(['eqHighFreq', 'eqHighGain', 'eqHighQ']);
const EQ_PEAK_PARAMS = Object.freeze({
  eqLowMidFreq: ['low', 'frequency'], eqLowMidGain: ['low', 'gain'], eqLowMidQ: ['low', 'Q'],
  eqHiMidFreq: ['high', 'frequency'], eqHiMidGain: ['high', 'gain'], eqHiMidQ: ['high', 'Q'],
});

// The effect-side parameters; the voice side (and masterVolume) is applyVoiceParamToAudio's.
function applyEffectParamToAudio(name) {
  if (!ctx || !eqIn) return;
  const value = params[name];
  if (EQ_REWIRE_PARAMS.has(name)) { rebuildEQChain(); return; }
  if (EQ_LOW_PARAMS.has(name)) { updateEQLowParams(); return; }
  if (EQ_HIGH_PARAMS.has(name)) { updateEQHighParams(); return; }
  if (Object.prototype.hasOwnProperty.call(EQ_PEAK_PARAMS, name)) {
    const [band, field] = EQ_PEAK_PARAMS[name];
    smoothTo((band === 'low' ? eqLowMidFilter : eqHiMidFilter)[field], Number(value));
    return;
  }
  switch (name) {
    case 'distDrive': case 'distType': case 'distStereo': applyDistCurves(); break;
    case 'distOversample': applyDistOversample(); break;
    case 'distTone': smoothTo(distTone.frequency, DIST_TONE_MIN_HZ + value / 10 * DIST_TONE_SPAN_HZ); break;
    case 'distFilterOn': updateDistFilterRouting(); break;
    case 'distFilterType': case 'distFilterRes': applyDistFilterTypeAndQ(); break;
    case 'distFilterFreq': smoothTo(distFilter.frequency, Number(value)); break;
    case 'distOn': case 'distMix': applyWetDry(distWet, distDry, params.distOn, params.distMix); break;
    case 'delayTime': case 'delaySync': case 'delayDivision': case 'bpm': applyDelayTime(); break;
    case 'delayFeedback': smoothTo(delayFeedbackGain.gain, Number(value)); break;
    case 'delayOn': case 'delayMix': applyWetDry(delayWet, delayDry, params.delayOn, params.delayMix); break;
    case 'chorusRate':
      smoothTo(chorusLfo.frequency, Number(value));
      smoothTo(chorusLfo2.frequency, Number(value));
      break;
    case 'chorusDepth':
      smoothTo(chorusLfoGain.gain, value * CHORUS_DEPTH_SECONDS);
      smoothTo(chorusLfoGain2.gain, value * CHORUS_DEPTH_SECONDS);
      break;
    case 'chorusOn': case 'chorusMix': applyWetDry(chorusWet, chorusDry, params.chorusOn, params.chorusMix); break;
    case 'flangerRate': smoothTo(flangerLfo.frequency, Number(value)); break;
    case 'flangerDepth': smoothTo(flangerLfoGain.gain, value * FLANGER_DEPTH_SECONDS); break;
    case 'flangerFeedback': smoothTo(flangerFeedbackGain.gain, Number(value)); break;
    case 'flangerOn': case 'flangerMix': applyWetDry(flangerWet, flangerDry, params.flangerOn, params.flangerMix); break;
    case 'reverbSize': case 'reverbDecay':
      reverbConvolver.buffer = makeImpulseResponse(params.reverbSize, params.reverbDecay);
      break;
    case 'reverbPreDelay': smoothTo(reverbPreDelayNode.delayTime, clamp(value / 1000, 0, REVERB_PRE_DELAY_MAX)); break;
    case 'reverbLowCut': smoothTo(reverbLowCutNode.frequency, Number(value)); break;
    case 'reverbHighCut': smoothTo(reverbHighCutNode.frequency, Number(value)); break;
    case 'reverbWidth': applyReverbWidth(); break;
    case 'reverbFreeze': smoothTo(reverbFeed.gain, value ? 0 : 1, REVERB_FREEZE_TIME); break;
    case 'reverbOn': case 'reverbMix': applyWetDry(reverbWet, reverbDry, params.reverbOn, params.reverbMix); break;
    default: break;
  }
}

// =====================================================================================================
// GRAPHS
// =====================================================================================================

// Both graphs share one coordinate space: a logarithmic frequency axis across the width and
// -24 ... +24 dB over the height, 0 dB on the middle line. The drawing stretches to its container.
const EQ_F_MIN = 20;
const EQ_F_MAX = 20000;
const EQ_VIEW_W = 1000;
const EQ_VIEW_H = 260;
const EQ_DB_RANGE = 24;
const DIST_VIEW_W = EQ_VIEW_W;
const DIST_VIEW_H = EQ_VIEW_H;
const EQ_ZERO_Y = EQ_VIEW_H / 2;
const EQ_OCTAVES = Math.log2(EQ_F_MAX / EQ_F_MIN);   // the full width, so a node follows the pointer

// The curves are only drawn, never played: one fixed rate, whatever the engine runs at.
const GRAPH_SAMPLE_RATE = 44100;
const EQ_CURVE_POINTS = 151;
const DIST_CURVE_POINTS = 101;
const EQ_GRID_FREQS = [50, 100, 200, 500, 1000, 2000, 5000, 10000];
const DIST_GRID_FREQS = [100, 500, 1000, 5000, 10000];
const GRAPH_GRID_DBS = [-24, -12, 0, 12, 24];

// Section Qs of a Butterworth cut of 1 to 4 stages, lowest first: the native equaliser's table. The
// user's Q scales the last (corner) stage relative to the plain Butterworth corner.
const EQ_BUTTERWORTH_Q = [
  [0.70711],
  [0.54120, 1.30656],
  [0.51764, 0.70711, 1.93185],
  [0.50980, 0.60134, 0.89998, 2.56292],
];
const BUTTERWORTH_CORNER_Q = 0.70711;
const EQ_STAGE_Q_MIN = 0.05;
const EQ_STAGE_Q_MAX = 40;
const EQ_CUT_Q_RESET = 0.707;        // a double click on a cut node
const EQ_CUT_Q_PER_HALF = 6;         // Q units over half the graph's height
const EQ_WHEEL_STEP = 0.1;           // proportional Q step per notch
const EQ_WHEEL_STEP_FINE = 0.02;
const NODE_FINE_FACTOR = 0.25;       // Shift moves a node a quarter as far
const DIST_RES_MAX = 10;
const DIST_WHEEL_STEP = 0.3;         // additive resonance step per notch
const DIST_WHEEL_STEP_FINE = 0.05;

// The four nodes in drawing (and signal) order, with the ranges of their parameters.
const EQ_BANDS = [
  { key: 'low', outer: true, passType: 'highpass', shelfType: 'lowshelf', freq: 'eqLowFreq', gain: 'eqLowGain',
    q: 'eqLowQ', typeParam: 'eqLowType', slopeParam: 'eqLowSlope', short: 'L', passShort: 'HP',
    freqRange: [20, 1000], qRange: [0.2, 12] },
  { key: 'lowMid', outer: false, shelfType: 'peaking', freq: 'eqLowMidFreq', gain: 'eqLowMidGain',
    q: 'eqLowMidQ', short: 'LM', freqRange: [100, 2000], qRange: [0.2, 24] },
  { key: 'hiMid', outer: false, shelfType: 'peaking', freq: 'eqHiMidFreq', gain: 'eqHiMidGain',
    q: 'eqHiMidQ', short: 'HM', freqRange: [500, 8000], qRange: [0.2, 24] },
  { key: 'high', outer: true, passType: 'lowpass', shelfType: 'highshelf', freq: 'eqHighFreq', gain: 'eqHighGain',
    q: 'eqHighQ', typeParam: 'eqHighType', slopeParam: 'eqHighSlope', short: 'H', passShort: 'LP',
    freqRange: [500, 20000], qRange: [0.2, 12] },
];

const DIST_FILTER_LABELS = { bandpass: 'BP', highpass: 'HP' };   // anything else filters as low-pass

let eqSvgEls = null;           // { svg, curve, fill, nodeEls: [{ g, dot, label }] } once built
let distFilterSvgEls = null;   // { svg, curve, fill, node: { g, dot, label } } once built

// --- Pure curve maths --------------------------------------------------------------------------------

function eqFreqToX(f) {
  return Math.log2(f / EQ_F_MIN) / EQ_OCTAVES * EQ_VIEW_W;
}

function eqGainToY(db) {
  return EQ_ZERO_Y - db / EQ_DB_RANGE * EQ_ZERO_Y;
}

// Magnitude in dB of one Audio EQ Cookbook biquad. The band-pass is the constant 0 dB peak variant.
function eqBiquadDb(type, freq, q, gainDb, atFreq) {
  const A = Math.pow(10, gainDb / 40);
  const w0 = 2 * Math.PI * freq / GRAPH_SAMPLE_RATE;
  const alpha = Math.sin(w0) / (2 * q);
  const c = Math.cos(w0);
  const s = 2 * Math.sqrt(A) * alpha;
  let b0, b1, b2, a0, a1, a2;
  switch (type) {
    case 'lowshelf':
      b0 = A * ((A + 1) - (A - 1) * c + s);
      b1 = 2 * A * ((A - 1) - (A + 1) * c);
      b2 = A * ((A + 1) - (A - 1) * c - s);
      a0 = (A + 1) + (A - 1) * c + s;
      a1 = -2 * ((A - 1) + (A + 1) * c);
      a2 = (A + 1) + (A - 1) * c - s;
      break;
    case 'highshelf':
      b0 = A * ((A + 1) + (A - 1) * c + s);
      b1 = -2 * A * ((A - 1) + (A + 1) * c);
      b2 = A * ((A + 1) + (A - 1) * c - s);
      a0 = (A + 1) - (A - 1) * c + s;
      a1 = 2 * ((A - 1) - (A + 1) * c);
      a2 = (A + 1) - (A - 1) * c - s;
      break;
    case 'peaking':
      b0 = 1 + alpha * A;
      b1 = -2 * c;
      b2 = 1 - alpha * A;
      a0 = 1 + alpha / A;
      a1 = -2 * c;
      a2 = 1 - alpha / A;
      break;
    case 'highpass':
      b0 = (1 + c) / 2;
      b1 = -(1 + c);
      b2 = (1 + c) / 2;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      break;
    case 'bandpass':
      b0 = alpha;
      b1 = 0;
      b2 = -alpha;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      break;
    default:   // low-pass
      b0 = (1 - c) / 2;
      b1 = 1 - c;
      b2 = (1 - c) / 2;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
  }
  b0 /= a0; b1 /= a0; b2 /= a0; a1 /= a0; a2 /= a0;
  const w = 2 * Math.PI * atFreq / GRAPH_SAMPLE_RATE;
  const c1 = Math.cos(w), s1 = Math.sin(w), c2 = Math.cos(2 * w), s2 = Math.sin(2 * w);
  const num = Math.hypot(b0 + b1 * c1 + b2 * c2, b1 * s1 + b2 * s2);
  const den = Math.hypot(1 + a1 * c1 + a2 * c2, a1 * s1 + a2 * s2);
  return 20 * Math.log10(num / Math.max(den, 1e-9));
}

// A cut as the native equaliser builds it: slope / 12 Butterworth stages, the user's Q on the corner one.
function eqCutDb(type, freq, q, slope, atFreq) {
  const stages = clamp(Math.floor(Number(slope) / 12) || 1, 1, EQ_BUTTERWORTH_Q.length);
  const row = EQ_BUTTERWORTH_Q[stages - 1];
  let db = 0;
  for (let i = 0; i < stages; i++) {
    let stageQ = row[i];
    if (i === stages - 1) stageQ *= q / BUTTERWORTH_CORNER_Q;
    db += eqBiquadDb(type, freq, clamp(stageQ, EQ_STAGE_Q_MIN, EQ_STAGE_Q_MAX), 0, atFreq);
  }
  return db;
}

// An outer band is a cut while its type parameter holds its pass type; otherwise a shelf.
function isCutBand(band) {
  return band.outer && params[band.typeParam] === band.passType;
}

function eqBandDbAt(band, atFreq) {
  if (isCutBand(band)) return eqCutDb(band.passType, params[band.freq], params[band.q], params[band.slopeParam], atFreq);
  return eqBiquadDb(band.shelfType, params[band.freq], params[band.q], params[band.gain], atFreq);
}

function eqTotalDbAt(atFreq) {
  let db = 0;
  for (const band of EQ_BANDS) db += eqBandDbAt(band, atFreq);
  return db;
}

function distResToQ(res) {
  return 0.5 + clamp(res, 0, DIST_RES_MAX) / DIST_RES_MAX * 9.5;
}

function distFilterDbAt(atFreq) {
  return eqBiquadDb(params.distFilterType, params.distFilterFreq, distResToQ(params.distFilterRes), 0, atFreq);
}

// --- Drawing -----------------------------------------------------------------------------------------

// Off-axis values are drawn at the edge; an unreadable one on the middle line.
function drawnDb(db) {
  return Number.isNaN(db) ? 0 : clamp(db, -EQ_DB_RANGE, EQ_DB_RANGE);
}

function curvePathData(points, dbAt) {
  let d = '';
  for (let i = 0; i < points; i++) {
    const f = EQ_F_MIN * Math.pow(EQ_F_MAX / EQ_F_MIN, i / (points - 1));
    d += (i === 0 ? 'M' : 'L') + eqFreqToX(f).toFixed(1) + ' ' + eqGainToY(drawnDb(dbAt(f))).toFixed(1) + ' ';
  }
  return d;
}

// The area between the curve and the 0 dB line.
function fillPathData(curve) {
  return curve + 'L' + EQ_VIEW_W + ' ' + EQ_ZERO_Y + ' L0 ' + EQ_ZERO_Y + ' Z';
}

function placeNode(node, x, y) {
  node.g.setAttribute('transform', `translate(${x.toFixed(1)}, ${y.toFixed(1)})`);
}

function svgEl(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, String(value));
  return el;
}

function buildGraphSvg(gridFreqs, viewW, viewH) {
  const svg = svgEl('svg', { class: 'eq-svg', viewBox: `0 0 ${viewW} ${viewH}`, preserveAspectRatio: 'none' });
  const grid = svgEl('g', { class: 'eq-grid' });
  for (const db of GRAPH_GRID_DBS) {
    const y = eqGainToY(db);
    const line = svgEl('line', { x1: 0, y1: y, x2: viewW, y2: y });
    if (db === 0) line.setAttribute('class', 'zero');
    grid.appendChild(line);
  }
  for (const f of gridFreqs) {
    const x = eqFreqToX(f).toFixed(1);
    grid.appendChild(svgEl('line', { x1: x, y1: 0, x2: x, y2: viewH }));
  }
  const fill = svgEl('path', { class: 'eq-fill' });
  const curve = svgEl('path', { class: 'eq-curve' });
  svg.append(grid, fill, curve);
  return { svg, curve, fill };
}

function buildGraphNode(className) {
  const g = svgEl('g', { class: className });
  const halo = svgEl('circle', { class: 'eq-node-halo', r: 20 });
  const dot = svgEl('circle', { class: 'eq-node-dot', r: 8 });
  const label = svgEl('text', { class: 'eq-node-label', 'text-anchor': 'middle', y: 3 });
  g.append(halo, dot, label);
  return { g, dot, label };
}

// The curve stretches with its box, the visible node must not: its dot and label are scaled back by
// the stretch, so the dot stays round and the label upright, one view-box unit to one CSS pixel. The
// node group keeps its plain translate, and the invisible hit circle keeps the stretch, so a node
// never reaches sideways over a close neighbour. The layout size (clientWidth) ignores the page
// zoom, which scales the nodes like everything else.
function unstretchNodes(svg, nodes) {
  const w = svg.clientWidth;
  const h = svg.clientHeight;
  if (!(w > 0 && h > 0)) return;
  const view = svg.viewBox.baseVal;
  const scale = `scale(${(view.width / w).toFixed(4)} ${(view.height / h).toFixed(4)})`;
  for (const node of nodes) {
    node.dot.setAttribute('transform', scale);
    node.label.setAttribute('transform', scale);
  }
}

function keepNodesUnstretched(svg, nodes) {
  const update = () => unstretchNodes(svg, nodes);
  update();
  if (typeof ResizeObserver === 'function') new ResizeObserver(update).observe(svg);
  else window.addEventListener('resize', update);
}

function updateEQDimming() {
  const low = document.getElementById('eqLowSlopeCombo');
  if (low) low.classList.toggle('dimmed', params.eqLowType !== 'highpass');
  const high = document.getElementById('eqHighSlopeCombo');
  if (high) high.classList.toggle('dimmed', params.eqHighType !== 'lowpass');
}

function redrawEQ() {
  updateEQDimming();
  if (!eqSvgEls) return;
  const d = curvePathData(EQ_CURVE_POINTS, eqTotalDbAt);
  eqSvgEls.curve.setAttribute('d', d);
  eqSvgEls.fill.setAttribute('d', fillPathData(d));
  EQ_BANDS.forEach((band, i) => {
    const node = eqSvgEls.nodeEls[i];
    const cut = isCutBand(band);
    placeNode(node, eqFreqToX(params[band.freq]), cut ? EQ_ZERO_Y : eqGainToY(params[band.gain]));
    node.g.classList.toggle('pass', cut);
    node.label.textContent = cut ? band.passShort : band.short;
  });
}

// The graphs show the store, like every other control of their parameters, whether or not the preview runs.
function refreshGraphsForParam(id) {
  if (id.startsWith('eq')) redrawEQ();
  else if (id.startsWith('distFilter')) redrawDistFilterGraph();
}

function redrawDistFilterGraph() {
  if (!distFilterSvgEls) return;
  const d = curvePathData(DIST_CURVE_POINTS, distFilterDbAt);
  distFilterSvgEls.curve.setAttribute('d', d);
  distFilterSvgEls.fill.setAttribute('d', fillPathData(d));
  const freq = params.distFilterFreq;
  placeNode(distFilterSvgEls.node, eqFreqToX(freq), eqGainToY(drawnDb(distFilterDbAt(freq))));
  distFilterSvgEls.node.label.textContent = distFilterLabel();
  distFilterSvgEls.svg.classList.toggle('off', !params.distFilterOn);
}

// --- Readouts ----------------------------------------------------------------------------------------

function distFilterLabel() {
  return DIST_FILTER_LABELS[params.distFilterType] || 'LP';
}

function graphFreqText(f) {
  return (f < 1000 ? String(Math.round(f)) : (f / 1000).toFixed(1) + 'k') + 'Hz';
}

function showEQReadout(index) {
  const out = document.getElementById('eqReadout');
  const band = EQ_BANDS[index];
  if (!out || !band) return;
  const freq = graphFreqText(params[band.freq]);
  const q = 'Q ' + Number(params[band.q]).toFixed(2);
  if (isCutBand(band)) {
    out.textContent = [band.passShort, freq, q].join('  ');
  } else {
    const gain = Number(params[band.gain]);
    out.textContent = [band.short, freq, (gain >= 0 ? '+' : '') + gain.toFixed(1) + 'dB', q].join('  ');
  }
}

function showDistFilterReadout() {
  const out = document.getElementById('distFilterReadout');
  if (!out) return;
  out.textContent = [distFilterLabel(), graphFreqText(params.distFilterFreq),
    'Q ' + distResToQ(params.distFilterRes).toFixed(2)].join('  ');
}

function clearReadout(id) {
  const out = document.getElementById(id);
  if (out) out.textContent = '';
}

// --- Gestures ----------------------------------------------------------------------------------------

// A graph change takes the same path as a control's: store, preview, native side (the graphs have no
// other controls to redraw).
function setGraphParam(id, value) {
  params[id] = value;
  applyToPreview(id);
}

// Press, drag, release, wheel, double click and hover on one node. `behaviour` says what each does to
// the values; this keeps the pointer bookkeeping, which both graphs share.
function bindNodeGestures(node, svg, behaviour) {
  const g = node.g;
  const state = { dragging: false, startX: 0, startY: 0 };

  g.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    startPreviewForGesture();
    state.dragging = true;
    g.classList.add('active');
    try { g.setPointerCapture(e.pointerId); } catch (err) { /* the drag works while over the node */ }
    const at = pointerInBoxSpace(e);
    state.startX = at.x;
    state.startY = at.y;
    behaviour.press(state);
    e.stopPropagation();
  });

  g.addEventListener('pointermove', (e) => {
    if (!state.dragging) return;
    const rect = svg.getBoundingClientRect();
    if (!(rect.width > 0 && rect.height > 0)) return;
    const view = svg.viewBox.baseVal;
    const k = e.shiftKey ? NODE_FINE_FACTOR : 1;
    const at = pointerInBoxSpace(e);
    const dx = (at.x - state.startX) * view.width / rect.width * k;
    const dy = (at.y - state.startY) * view.height / rect.height * k;
    behaviour.move(state, dx, dy);
  });

  const release = () => {
    if (!state.dragging) return;
    state.dragging = false;
    g.classList.remove('active');
    recordHistory();
  };
  g.addEventListener('pointerup', release);
  g.addEventListener('pointercancel', release);

  g.addEventListener('wheel', (e) => {
    e.preventDefault();
    startPreviewForGesture();
    // Shift turns a vertical wheel into a horizontal one in some browsers: read that delta then.
    const delta = e.deltaY !== 0 ? e.deltaY : e.deltaX;
    behaviour.wheel(delta > 0 ? -1 : 1, e.shiftKey);
    recordHistory();
  }, { passive: false });

  g.addEventListener('dblclick', () => {
    startPreviewForGesture();
    behaviour.reset();
    recordHistory();
  });

  g.addEventListener('pointerenter', behaviour.enter);
  g.addEventListener('pointerleave', behaviour.leave);
}

function movedFreq(startFreq, dx, range) {
  return clamp(startFreq * Math.pow(2, dx / EQ_VIEW_W * EQ_OCTAVES), range[0], range[1]);
}

function eqNodeBehaviour(index) {
  const band = EQ_BANDS[index];
  return {
    press(state) {
      state.cut = isCutBand(band);
      state.startFreq = params[band.freq];
      state.startVal = state.cut ? params[band.q] : params[band.gain];
    },
    move(state, dx, dy) {
      const freq = movedFreq(state.startFreq, dx, band.freqRange);
      setGraphParam(band.freq, freq);
      const id = state.cut ? band.q : band.gain;
      const value = state.cut
        ? clamp(state.startVal - dy / EQ_ZERO_Y * EQ_CUT_Q_PER_HALF, band.qRange[0], band.qRange[1])
        : clamp(state.startVal - dy / EQ_ZERO_Y * EQ_DB_RANGE, -EQ_DB_RANGE, EQ_DB_RANGE);
      setGraphParam(id, value);
      pushToNative(band.freq, freq);
      pushToNative(id, value);
      redrawEQ();
      showEQReadout(index);
    },
    wheel(direction, fine) {
      const q = params[band.q];
      const next = clamp(q + q * (fine ? EQ_WHEEL_STEP_FINE : EQ_WHEEL_STEP) * direction, band.qRange[0], band.qRange[1]);
      setGraphParam(band.q, next);
      pushToNative(band.q, next);
      redrawEQ();
    },
    reset() {
      const id = isCutBand(band) ? band.q : band.gain;
      const value = isCutBand(band) ? EQ_CUT_Q_RESET : 0;
      setGraphParam(id, value);
      pushToNative(id, value);
      redrawEQ();
    },
    enter: () => showEQReadout(index),
    leave: () => clearReadout('eqReadout'),
  };
}

const DIST_NODE_BEHAVIOUR = {
  press(state) {
    state.startFreq = params.distFilterFreq;
    state.startRes = params.distFilterRes;
  },
  move(state, dx, dy) {
    const freq = movedFreq(state.startFreq, dx, [EQ_F_MIN, EQ_F_MAX]);
    const res = clamp(state.startRes - dy / EQ_ZERO_Y * DIST_RES_MAX, 0, DIST_RES_MAX);
    setGraphParam('distFilterFreq', freq);
    setGraphParam('distFilterRes', res);
    pushToNative('distFilterFreq', freq);
    pushToNative('distFilterRes', res);
    redrawDistFilterGraph();
    showDistFilterReadout();
  },
  wheel(direction, fine) {
    const res = clamp(params.distFilterRes + (fine ? DIST_WHEEL_STEP_FINE : DIST_WHEEL_STEP) * direction, 0, DIST_RES_MAX);
    setGraphParam('distFilterRes', res);
    pushToNative('distFilterRes', res);
    redrawDistFilterGraph();
  },
  reset() {
    setGraphParam('distFilterRes', 0);
    pushToNative('distFilterRes', 0);
    redrawDistFilterGraph();
  },
  enter: showDistFilterReadout,
  leave: () => clearReadout('distFilterReadout'),
};

// --- Building ----------------------------------------------------------------------------------------

function buildEQGraph() {
  const container = document.getElementById('eqGraph');
  if (!container || eqSvgEls) return;
  const { svg, curve, fill } = buildGraphSvg(EQ_GRID_FREQS, EQ_VIEW_W, EQ_VIEW_H);
  const nodes = svgEl('g');
  const nodeEls = EQ_BANDS.map((band, i) => {
    const node = buildGraphNode('eq-node band-' + i);
    nodes.appendChild(node.g);
    bindNodeGestures(node, svg, eqNodeBehaviour(i));
    return node;
  });
  svg.appendChild(nodes);
  container.appendChild(svg);
  eqSvgEls = { svg, curve, fill, nodeEls };
  keepNodesUnstretched(svg, nodeEls);
  redrawEQ();
}

function buildDistFilterGraph() {
  const container = document.getElementById('distFilterGraph');
  if (!container || distFilterSvgEls) return;
  const { svg, curve, fill } = buildGraphSvg(DIST_GRID_FREQS, DIST_VIEW_W, DIST_VIEW_H);
  const node = buildGraphNode('eq-node dist-filter-node');
  svg.appendChild(node.g);
  bindNodeGestures(node, svg, DIST_NODE_BEHAVIOUR);
  container.appendChild(svg);
  distFilterSvgEls = { svg, curve, fill, node };
  keepNodesUnstretched(svg, [node]);
  redrawDistFilterGraph();
}

// =====================================================================================================
// PRESETS
// =====================================================================================================

// --- Factory presets ---------------------------------------------------------------------------------

const CATEGORY_ORDER = ['Basis', 'Bass', 'Lead', 'Pad', 'Keys', 'Pluck', 'Arp', 'FX'];

// A deep copy of the store, so later edits never reach a stored setting.
function snapshotParams() {
  return JSON.parse(JSON.stringify(params));
}

// Each factory preset: name, category, where it differs from the defaults, and the section switches it
// turns off (every section it does not use, and the XY pad). Presets carry no cables.
const FACTORY_PRESET_TABLE = [
  ['Init', 'Basis',
    { masterVolume: -3.1, voiceMode: 'poly', envRelease: 6.5 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],

  ['Fuzz Bass', 'Bass',
    { masterVolume: -1.9, osc1Octave: -1, mixOsc1: 8, filterCutoff: 800, filterResonance: 4, envSustain: 6,
      envRelease: 5.45, distType: 'hard', distDrive: 7, distTone: 6, distMix: 0.5 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Bass Growl', 'Bass',
    { masterVolume: -1.9, voiceMode: 'mono', osc1Octave: -1, osc2Wave: 'square', osc2Octave: -1, osc2Detune: 7,
      mixOsc1: 2.6, mixOsc2: 1.7, filterCutoff: 500, filterResonance: 5, filterEnvDecay: 5.5, filterEnvSustain: 2,
      envAttack: 0, envDecay: 6, envSustain: 8, envRelease: 4, distType: 'overdrive', distDrive: 6, distTone: 4.5,
      distMix: 0.22 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Sub Drone', 'Bass',
    { masterVolume: -4.4, voiceMode: 'mono', osc1Wave: 'triangle', osc1Octave: -1, mixOsc1: 8, mixSub: 5,
      filterCutoff: 300, filterResonance: 1, filterEnvSustain: 3, envAttack: 6.5, envDecay: 8, envSustain: 9,
      envRelease: 8, reverbSize: 7, reverbDecay: 3.5, reverbMix: 0.2 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'eqOn', 'xyPadOn']],
  ['Analog Fuzz Bass', 'Bass',
    { masterVolume: -1.9, voiceMode: 'mono', glide: 1.5, osc1Octave: -1, osc2Octave: -1, osc2Detune: -9,
      mixOsc1: 2.2, mixOsc2: 1.6, filterCutoff: 700, filterResonance: 3, filterEnvDecay: 5, filterEnvSustain: 3,
      envAttack: 0, envDecay: 6.5, envSustain: 7.5, envRelease: 4.5, distType: 'tube', distDrive: 6.5, distTone: 5,
      distMix: 0.27, eqLowGain: 2},
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'xyPadOn']],
  ['Deep Sub', 'Bass',
    { masterVolume: -3.1, voiceMode: 'mono', osc1Wave: 'triangle', osc1Octave: -1, mixOsc1: 8, mixSub: 6,
      filterCutoff: 400, filterResonance: 0.5, filterEnvDecay: 5, filterEnvSustain: 2, envAttack: 0.5,
      envDecay: 7, envSustain: 8.5, envRelease: 4.5 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'eqOn', 'xyPadOn']],
  ['Dirty Sub', 'Bass',
    { masterVolume: -1.9, voiceMode: 'mono', osc1Wave: 'triangle', osc1Octave: -1, mixOsc1: 2.5, mixSub: 5,
      filterCutoff: 600, filterResonance: 2, filterEnvDecay: 5, filterEnvSustain: 2.5, envAttack: 0, envDecay: 6.5,
      envSustain: 8, envRelease: 4.5, distType: 'hard', distDrive: 5.5, distTone: 4, distMix: 0.2 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'eqOn', 'xyPadOn']],
  ['Acid Bassline', 'Bass',
    { masterVolume: -1.9, voiceMode: 'mono', glide: 2.5, osc1Octave: -1, mixOsc1: 6, filterCutoff: 350,
      filterResonance: 7.5, filterEnvAttack: 0, filterEnvDecay: 4.8, filterEnvSustain: 0.5, filterEnvRelease: 4,
      envAttack: 0, envDecay: 6, envSustain: 7, envRelease: 3.5, distType: 'overdrive', distDrive: 4, distTone: 6,
      distMix: 0.25, delaySync: true, delayDivision: '1/8t', delayFeedback: 0.25, delayMix: 0.12 },
    ['chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Wobble Bass', 'Bass',
    { masterVolume: -3.1, voiceMode: 'mono', osc1Octave: -1, osc2Wave: 'square', osc2Octave: -1, osc2Detune: 10,
      mixOsc1: 2.7, mixOsc2: 2.3, filterCutoff: 600, filterResonance: 5, filterEnvDecay: 6, filterEnvSustain: 4,
      envAttack: 0, envDecay: 7, envSustain: 8, envRelease: 4.5, distType: 'soft', distDrive: 4, distMix: 0.3,
      lfo2Rate: 3, lfo2Shape: 'sine', lfo2Amount: 12 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Distorted Growl', 'Bass',
    { masterVolume: -1.9, voiceMode: 'mono', osc1Octave: -1, osc2Octave: -1, osc2Detune: 7, mixOsc1: 3,
      mixOsc2: 1.7, filterCutoff: 600, filterResonance: 6, filterEnvDecay: 5.5, filterEnvSustain: 3, envAttack: 0,
      envDecay: 6.5, envSustain: 8, envRelease: 4.5, distType: 'overdrive', distDrive: 6, distTone: 5, distMix: 0.22 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],

  ['Purpose', 'Lead',
    { masterVolume: -2.5, glide: 3.4, osc1Detune: -8, osc1Voices: 3, osc1Spread: 22, osc2Wave: 'sawtooth',
      osc2Detune: 11, mixOsc2: 5.5, filterCutoff: 1900, filterResonance: 3.2, filterEnvDecay: 5.6,
      filterEnvSustain: 4.5, filterEnvRelease: 5.8, envAttack: 1.2, envDecay: 7, envSustain: 7.5, envRelease: 6,
      distDrive: 2.5, distTone: 7.5, distMix: 0.3, delaySync: true, delayDivision: '1/8', delayFeedback: 0.28,
      delayMix: 0.18, reverbDecay: 1.6, reverbMix: 0.16 },
    ['chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Jet Flanger Lead', 'Lead',
    { masterVolume: -3.1, voiceMode: 'mono', glide: 2, osc2Detune: 9, mixOsc1: 10, mixOsc2: 7, filterCutoff: 3000,
      filterResonance: 3, filterEnvDecay: 6, filterEnvSustain: 5, envAttack: 0.5, envDecay: 7, envSustain: 8,
      envRelease: 5.5, flangerRate: 0.35, flangerDepth: 0.8, flangerFeedback: 0.75, flangerMix: 0.55,
      delayTime: 0.32, delayFeedback: 0.3, delayMix: 0.15 },
    ['distOn', 'chorusOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Overdrive Riff', 'Lead',
    { masterVolume: -3.1, voiceMode: 'mono', osc1Wave: 'square', osc2Detune: 6, mixOsc1: 2.6, mixOsc2: 1.9,
      filterCutoff: 2500, filterResonance: 2, filterEnvDecay: 5.5, filterEnvSustain: 4, envAttack: 0, envDecay: 6.5,
      envSustain: 7, envRelease: 4.5, distType: 'overdrive', distDrive: 7, distTone: 6, distMix: 0.27,
      reverbSize: 3, reverbDecay: 1, reverbMix: 0.1 },
    ['chorusOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Lead Sync', 'Lead',
    { masterVolume: -3.1, voiceMode: 'mono', glide: 1.5, osc2Sync: true, osc2Tune: 7, osc2Octave: 1, mixOsc1: 6.5,
      mixOsc2: 9, filterCutoff: 5000, filterResonance: 2, filterEnvDecay: 6, filterEnvSustain: 5, envAttack: 0,
      envDecay: 7, envSustain: 8, envRelease: 5, delaySync: true, delayDivision: '1/8', delayFeedback: 0.3,
      delayMix: 0.15 },
    ['distOn', 'chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Velvet Fuzz', 'Lead',
    { masterVolume: -3.1, voiceMode: 'mono', glide: 2, osc1Wave: 'triangle', osc2Detune: -6, mixOsc1: 7,
      mixOsc2: 4, filterCutoff: 1800, filterResonance: 1.5, envAttack: 1.5, envDecay: 7.5, envSustain: 8,
      envRelease: 6, distType: 'soft', distDrive: 5, distTone: 4, distMix: 0.45, chorusRate: 0.8, chorusDepth: 0.4,
      chorusMix: 0.3, reverbMix: 0.15 },
    ['flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Grunge Stab', 'Lead',
    { masterVolume: -3.1, voiceMode: 'poly', osc2Wave: 'square', osc2Detune: 12, mixOsc1: 4, mixOsc2: 3.5,
      filterCutoff: 1500, filterResonance: 3, filterEnvDecay: 5, filterEnvSustain: 1, envAttack: 0, envDecay: 5.5,
      envSustain: 2, envRelease: 4, distType: 'hard', distDrive: 6.5, distTone: 5, distMix: 0.3 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Resonant Jet', 'Lead',
    { masterVolume: -3.1, voiceMode: 'mono', glide: 2.5, osc1Voices: 3, osc1Spread: 18, mixOsc1: 8.5,
      filterCutoff: 1200, filterResonance: 6, filterEnvAttack: 3, filterEnvDecay: 8, filterEnvSustain: 5,
      envAttack: 0.5, envDecay: 7, envSustain: 8, envRelease: 5.5, flangerRate: 0.2, flangerDepth: 0.7,
      flangerFeedback: 0.7, flangerMix: 0.5, reverbMix: 0.12 },
    ['distOn', 'chorusOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Screamer Lead', 'Lead',
    { masterVolume: -3.1, voiceMode: 'mono', glide: 1, osc2Wave: 'square', osc2Octave: 1, osc2Detune: 5,
      mixOsc1: 4.5, mixOsc2: 3, filterCutoff: 3500, filterResonance: 5.5, filterEnvDecay: 6, filterEnvSustain: 6,
      envAttack: 0, envDecay: 7, envSustain: 8.5, envRelease: 5, distType: 'overdrive', distDrive: 8,
      distTone: 7.5, distMix: 0.35, delayTime: 0.36, delayFeedback: 0.35, delayMix: 0.18 },
    ['chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Fuzzed Lead', 'Lead',
    { masterVolume: -3.1, voiceMode: 'mono', osc1Wave: 'square', osc2Detune: 8, mixOsc1: 2.6, mixOsc2: 1,
      filterCutoff: 2800, filterResonance: 2.5, envAttack: 0, envDecay: 7, envSustain: 8, envRelease: 5,
      distType: 'hard', distDrive: 8.5, distTone: 6, distMix: 0.27, reverbSize: 4, reverbMix: 0.12 },
    ['chorusOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Thick Unison Fuzz', 'Lead',
    { masterVolume: -4.4, voiceMode: 'unison', osc1Voices: 5, osc1Spread: 30, osc2Detune: 12, osc2Voices: 3,
      osc2Spread: 25, mixOsc1: 1.4, mixOsc2: 0.8, filterCutoff: 2200, filterResonance: 2, envAttack: 0.5, envDecay: 7,
      envSustain: 8, envRelease: 5.5, distType: 'soft', distDrive: 6, distTone: 5.5, distMix: 0.25, chorusMix: 0.25 },
    ['flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],

  ['Chorus Dream', 'Pad',
    { masterVolume: -4.4, voiceMode: 'poly', osc2Wave: 'triangle', osc2Octave: 1, mixOsc1: 5.5, mixOsc2: 4.5,
      filterCutoff: 2800, filterResonance: 1, filterEnvAttack: 6, filterEnvSustain: 5, envAttack: 7.5, envDecay: 8,
      envSustain: 8, envRelease: 8.5, chorusRate: 0.5, chorusDepth: 0.6, chorusMix: 0.6, reverbSize: 7,
      reverbDecay: 3.5, reverbMix: 0.3 },
    ['distOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Pad Drift', 'Pad',
    { masterVolume: -4.4, voiceMode: 'unison', osc2Wave: 'square', osc2Tune: 4, mixOsc1: 6, mixOsc2: 5,
      filterCutoff: 3500, filterResonance: 2, envAttack: 8.9, envDecay: 8.55, envRelease: 9.29, chorusMix: 0.5,
      chorusDepth: 0.5, chorusRate: 0.6, delayMix: 0.25, delayTime: 0.45, delayFeedback: 0.35 },
    ['distOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Unison Stack', 'Pad',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Voices: 7, osc1Spread: 35, osc2Detune: 8, osc2Voices: 5,
      osc2Spread: 30, mixOsc1: 3.2, mixOsc2: 2.1, filterCutoff: 4000, filterResonance: 1.5, envAttack: 6, envDecay: 8,
      envSustain: 8, envRelease: 8, reverbSize: 6, reverbDecay: 2.8, reverbMix: 0.25 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Ambient Wash', 'Pad',
    { masterVolume: -4.4, voiceMode: 'poly', osc2Wave: 'triangle', osc2Octave: 1, osc2Detune: 7, mixOsc1: 2.3,
      mixOsc2: 2.6, mixNoise: 0.65, filterCutoff: 2000, filterResonance: 1.5, filterEnvAttack: 8, filterEnvDecay: 9,
      filterEnvSustain: 5, envAttack: 9, envDecay: 9, envSustain: 8, envRelease: 9.5, delayTime: 0.5,
      delayFeedback: 0.5, delayMix: 0.3, reverbSize: 9, reverbDecay: 6, reverbMix: 0.45 },
    ['distOn', 'chorusOn', 'flangerOn', 'eqOn', 'xyPadOn']],
  ['Swirling Chorus Pad', 'Pad',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Voices: 3, osc1Spread: 20, osc2Wave: 'triangle', osc2Detune: 10,
      mixOsc1: 9, mixOsc2: 7.5, filterCutoff: 3000, filterResonance: 2, envAttack: 7, envDecay: 8, envSustain: 8,
      envRelease: 8.5, chorusRate: 1.6, chorusDepth: 0.8, chorusMix: 0.7, flangerRate: 0.1, flangerDepth: 0.6,
      flangerFeedback: 0.3, flangerMix: 0.25, reverbMix: 0.25 },
    ['distOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Warm Strings', 'Pad',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Voices: 3, osc2Wave: 'triangle', osc2Detune: 9, mixOsc1: 7,
      mixOsc2: 3, filterCutoff: 2500, filterResonance: 0.5, filterEnvAttack: 5, filterEnvSustain: 4, envAttack: 6.5,
      envDecay: 8, envSustain: 8.5, envRelease: 7.5, chorusRate: 0.7, chorusDepth: 0.4, chorusMix: 0.4,
      reverbSize: 6, reverbDecay: 2.5, reverbMix: 0.25 },
    ['distOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Analog Brass', 'Pad',
    { masterVolume: -3.1, voiceMode: 'poly', osc2Detune: 7, mixOsc1: 4, mixOsc2: 3, filterCutoff: 900,
      filterResonance: 1.5, filterEnvAttack: 4.5, filterEnvDecay: 6.5, filterEnvSustain: 5, filterEnvRelease: 5,
      envAttack: 4.5, envDecay: 7, envSustain: 8, envRelease: 5, reverbSize: 5, reverbMix: 0.15 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Airy Pad', 'Pad',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Wave: 'triangle', osc2Octave: 1, osc2Detune: 6, mixOsc1: 3.1,
      mixOsc2: 1.6, mixNoise: 0.9, noiseColor: 'white', filterCutoff: 6000, filterResonance: 1, envAttack: 8,
      envDecay: 8.5, envSustain: 8, envRelease: 9, reverbSize: 8, reverbDecay: 4.5, reverbMix: 0.4, eqHighGain: 3 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'xyPadOn']],
  ['Big Room Pad', 'Pad',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Voices: 7, osc1Spread: 45, osc2Octave: 1, osc2Detune: 5,
      osc2Voices: 5, osc2Spread: 40, mixOsc1: 3.5, mixOsc2: 1.75, filterCutoff: 5000, filterResonance: 1,
      envAttack: 5, envDecay: 8, envSustain: 8.5, envRelease: 8.5, delaySync: true, delayDivision: '1/4',
      delayFeedback: 0.35, delayMix: 0.2, reverbSize: 9, reverbDecay: 5, reverbMix: 0.3 },
    ['distOn', 'chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],

  ['Pluck Bell', 'Keys',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'square', osc2Tune: 12, mixOsc2: 4,
      filterCutoff: 6000, filterResonance: 3, envDecay: 6.65, envRelease: 5.45, chorusMix: 0.35, chorusDepth: 0.4,
      chorusRate: 1.2, delayMix: 0.2, delayTime: 0.28, delayFeedback: 0.3 },
    ['distOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Crunchy Keys', 'Keys',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', osc2Octave: 1, osc2Detune: 4, mixOsc1: 5,
      mixOsc2: 2, filterCutoff: 2500, filterResonance: 2, filterEnvDecay: 5.5, filterEnvSustain: 2, envAttack: 0,
      envDecay: 6.5, envSustain: 2, envRelease: 5, distType: 'tube', distDrive: 4, distTone: 6, distMix: 0.3,
      chorusMix: 0.25 },
    ['flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Glass Keys', 'Keys',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'triangle', osc2Octave: 2,
      osc2Detune: 3, mixOsc1: 10, mixOsc2: 6, filterCutoff: 8000, filterResonance: 1, envAttack: 0, envDecay: 6.8,
      envSustain: 3, envRelease: 6, chorusRate: 1, chorusDepth: 0.3, chorusMix: 0.3, reverbSize: 6,
      reverbDecay: 2.5, reverbMix: 0.25 },
    ['distOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Metallic Bell', 'Keys',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'square', osc2Tune: 6,
      osc2Octave: 1, osc2Detune: 17, mixOsc1: 6, mixOsc2: 5, filterCutoff: 7000, filterResonance: 3,
      filterEnvDecay: 6.5, filterEnvSustain: 0, envAttack: 0, envDecay: 7.5, envSustain: 0, envRelease: 7,
      reverbSize: 7, reverbDecay: 3, reverbMix: 0.3 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Vintage EP', 'Keys',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'triangle', osc2Octave: 1,
      mixOsc1: 10, mixOsc2: 3.5, filterCutoff: 3000, filterResonance: 0.5, filterEnvDecay: 6, filterEnvSustain: 2,
      envAttack: 0, envDecay: 7.2, envSustain: 3.5, envRelease: 5.5, chorusRate: 2.5, chorusDepth: 0.5,
      chorusMix: 0.45, reverbMix: 0.15 },
    ['distOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],

  ['Percussive Pluck', 'Pluck',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', mixOsc1: 8, filterCutoff: 5000,
      filterResonance: 4, envDecay: 5.24, envSustain: 0, envRelease: 4.5, filterEnvDecay: 5.24, filterEnvSustain: 0,
      delayMix: 0.1, delayTime: 0.18, delayFeedback: 0.2 },
    ['distOn', 'chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Crystal Pluck', 'Pluck',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'square', osc2Octave: 1,
      osc2Detune: 4, mixOsc1: 10, mixOsc2: 4.5, filterCutoff: 7000, filterResonance: 2, filterEnvDecay: 5,
      filterEnvSustain: 0, envAttack: 0, envDecay: 6.6, envSustain: 0, envRelease: 5, delaySync: true,
      delayDivision: '1/8', delayFeedback: 0.3, delayMix: 0.2, reverbSize: 6, reverbMix: 0.25 },
    ['distOn', 'chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],

  ['Arp Pulse', 'Arp',
    { masterVolume: -3.1, mixOsc1: 8, filterCutoff: 4000, filterResonance: 3, envDecay: 6.65, envSustain: 3,
      envRelease: 5, arpOn: true, arpSync: true, arpDivision: '1/16', bpm: 128, delayMix: 0.15, delayTime: 0.2 },
    ['distOn', 'chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Trance Gate Arp', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Voices: 3, osc1Spread: 20, osc2Detune: 8, mixOsc1: 10, mixOsc2: 7,
      filterCutoff: 3500, filterResonance: 2.5, filterEnvDecay: 5, filterEnvSustain: 2, envAttack: 0, envDecay: 6.3,
      envSustain: 0, envRelease: 3.5, arpOn: true, arpSync: true, arpDivision: '1/16', arpMode: 'up',
      arpOctaves: 2, bpm: 138, delaySync: true, delayDivision: '1/8', delayFeedback: 0.35, delayMix: 0.2,
      reverbMix: 0.2 },
    ['distOn', 'chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Slow Arpeggio', 'Arp',
    { masterVolume: -4.4, voiceMode: 'poly', osc2Wave: 'triangle', osc2Octave: 1, mixOsc1: 6, mixOsc2: 5,
      filterCutoff: 2500, filterResonance: 1.5, envAttack: 2, envDecay: 7.5, envSustain: 5, envRelease: 7,
      arpOn: true, arpSync: false, arpRate: 2.5, arpMode: 'updown', arpOctaves: 2, bpm: 70, delayTime: 0.6,
      delayFeedback: 0.4, delayMix: 0.2, reverbSize: 7, reverbDecay: 3.5, reverbMix: 0.35 },
    ['distOn', 'chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Techno Stab Arp', 'Arp',
    { masterVolume: -1.9, voiceMode: 'poly', osc2Wave: 'square', osc2Detune: 10, mixOsc1: 7, mixOsc2: 6,
      filterCutoff: 1800, filterResonance: 4.5, filterEnvDecay: 4.5, filterEnvSustain: 0.5, envAttack: 0,
      envDecay: 5, envSustain: 1, envRelease: 3.5, arpOn: true, arpSync: true, arpDivision: '1/8', arpMode: 'up',
      bpm: 132, distType: 'overdrive', distDrive: 4, distTone: 6, distMix: 0.3, delaySync: true,
      delayDivision: '1/8t', delayFeedback: 0.3, delayMix: 0.15 },
    ['chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Retro Arp Bass', 'Arp',
    { masterVolume: -1.9, voiceMode: 'mono', osc1Wave: 'square', osc1Octave: -1, mixOsc1: 7, filterCutoff: 900,
      filterResonance: 3.5, filterEnvDecay: 4.5, filterEnvSustain: 1, envAttack: 0, envDecay: 5, envSustain: 3,
      envRelease: 3, arpOn: true, arpSync: true, arpDivision: '1/16', arpMode: 'up', arpOctaves: 2, bpm: 118 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Dreamy Arp Pad', 'Arp',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Voices: 3, osc2Wave: 'triangle', osc2Octave: 1, osc2Detune: 6,
      mixOsc1: 6, mixOsc2: 5, filterCutoff: 2200, filterResonance: 1.5, envAttack: 4, envDecay: 7.5,
      envSustain: 6, envRelease: 8, arpOn: true, arpSync: true, arpDivision: '1/8', arpMode: 'updown',
      arpOctaves: 2, bpm: 90, chorusDepth: 0.5, chorusMix: 0.4, reverbSize: 8, reverbDecay: 4, reverbMix: 0.4 },
    ['distOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Acid Arp Squelch', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', mixOsc1: 3.5, filterCutoff: 400, filterResonance: 7.5,
      filterEnvDecay: 4.6, filterEnvSustain: 0.5, envAttack: 0, envDecay: 5.5, envSustain: 4, envRelease: 3.5,
      arpOn: true, arpSync: true, arpDivision: '1/16', arpMode: 'updown', arpOctaves: 2, bpm: 126,
      distType: 'overdrive', distDrive: 5, distTone: 6, distMix: 0.25, delaySync: true, delayDivision: '1/8t',
      delayMix: 0.15 },
    ['chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Chiptune Arp', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', mixOsc1: 8, filterCutoff: 12000,
      filterResonance: 0, envAttack: 0, envDecay: 5, envSustain: 5, envRelease: 2, arpOn: true, arpSync: true,
      arpDivision: '1/16', arpMode: 'up', arpOctaves: 3, bpm: 150, distType: 'bitcrush', distDrive: 3,
      distMix: 0.3 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Ambient Arp Wash', 'Arp',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Wave: 'triangle', osc2Octave: 1, osc2Detune: 7, mixOsc1: 4.5,
      mixOsc2: 2, filterCutoff: 3000, filterResonance: 1, envAttack: 3, envDecay: 7.5, envSustain: 5,
      envRelease: 8.5, arpOn: true, arpSync: true, arpDivision: '1/8', arpMode: 'random', arpOctaves: 2, bpm: 80,
      delaySync: true, delayDivision: '1/4', delayFeedback: 0.35, delayMix: 0.35, reverbSize: 9, reverbDecay: 5,
      reverbMix: 0.45 },
    ['distOn', 'chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Deep House Arp', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc2Wave: 'square', osc2Octave: -1, osc2Detune: 5, mixOsc1: 10,
      mixOsc2: 8.5, filterCutoff: 1400, filterResonance: 3, filterEnvDecay: 5, filterEnvSustain: 1, envAttack: 0,
      envDecay: 5.8, envSustain: 3, envRelease: 4, arpOn: true, arpSync: true, arpDivision: '1/8', arpMode: 'up',
      bpm: 122, chorusMix: 0.3, reverbSize: 5, reverbMix: 0.2 },
    ['distOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Arp Bells', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'square', osc2Tune: 7,
      osc2Octave: 1, mixOsc1: 10, mixOsc2: 7, filterCutoff: 8000, filterResonance: 1.5, envAttack: 0,
      envDecay: 7.2, envSustain: 0, envRelease: 6, arpOn: true, arpSync: true, arpDivision: '1/8', arpMode: 'up',
      arpOctaves: 2, bpm: 110, delaySync: true, delayDivision: '1/4', delayFeedback: 0.35, delayMix: 0.2,
      reverbSize: 6, reverbMix: 0.3 },
    ['distOn', 'chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Driving Arp Sequence', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc2Detune: 12, mixOsc1: 6, mixOsc2: 5, filterCutoff: 2200,
      filterResonance: 3.5, filterEnvDecay: 5, filterEnvSustain: 1.5, envAttack: 0, envDecay: 5.5, envSustain: 3,
      envRelease: 3.5, arpOn: true, arpSync: true, arpDivision: '1/16', arpMode: 'up', arpOctaves: 2, bpm: 140,
      distType: 'soft', distDrive: 3, distMix: 0.25, delaySync: true, delayDivision: '1/8', delayMix: 0.12 },
    ['chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Arp Flutter', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'square', osc2Octave: 1,
      osc2Detune: 6, mixOsc1: 10, mixOsc2: 6, filterCutoff: 5000, filterResonance: 2, envAttack: 0, envDecay: 6.2,
      envSustain: 0, envRelease: 3, arpOn: true, arpSync: true, arpDivision: '1/16', arpMode: 'random',
      arpOctaves: 3, bpm: 160, flangerRate: 0.5, flangerDepth: 0.6, flangerFeedback: 0.5, flangerMix: 0.3,
      delaySync: true, delayDivision: '1/16', delayMix: 0.15 },
    ['distOn', 'chorusOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Dark Arp Pulse', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', osc1Octave: -1, osc2Detune: 7, mixOsc1: 7,
      mixOsc2: 4, filterCutoff: 700, filterResonance: 3, filterEnvDecay: 5, filterEnvSustain: 1, envAttack: 0,
      envDecay: 5.5, envSustain: 3, envRelease: 4, arpOn: true, arpSync: true, arpDivision: '1/8', arpMode: 'down',
      bpm: 100, reverbSize: 6, reverbMix: 0.2, eqLowGain: 3, eqHighGain: -4 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'xyPadOn']],
  ['Arp Sparkle', 'Arp',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Wave: 'triangle', osc1Octave: 1, osc2Wave: 'square',
      osc2Octave: 2, mixOsc1: 10, mixOsc2: 4, filterCutoff: 10000, filterResonance: 1, envAttack: 0, envDecay: 6,
      envSustain: 0, envRelease: 5.5, arpOn: true, arpSync: true, arpDivision: '1/16', arpMode: 'updown',
      arpOctaves: 3, bpm: 124, delaySync: true, delayDivision: '1/8t', delayFeedback: 0.45, delayMix: 0.3,
      reverbSize: 8, reverbMix: 0.35 },
    ['distOn', 'chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Cinematic Arp Rise', 'Arp',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Voices: 3, osc1Spread: 25, osc2Octave: 1, osc2Detune: 8,
      mixOsc1: 4, mixOsc2: 2.4, filterCutoff: 600, filterResonance: 3, filterEnvAttack: 9.5, filterEnvDecay: 9,
      filterEnvSustain: 9, filterEnvRelease: 8, envAttack: 2, envDecay: 7, envSustain: 6, envRelease: 7,
      arpOn: true, arpSync: true, arpDivision: '1/16', arpMode: 'up', arpOctaves: 3, bpm: 96, delaySync: true,
      delayDivision: '1/8', delayMix: 0.2, reverbSize: 8.5, reverbDecay: 4, reverbMix: 0.4 },
    ['distOn', 'chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Funky Arp Pluck', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', osc2Detune: 5, mixOsc1: 10, mixOsc2: 8,
      filterCutoff: 2200, filterResonance: 4, filterEnvDecay: 4.2, filterEnvSustain: 0, envAttack: 0,
      envDecay: 6, envSustain: 0, envRelease: 3, arpOn: true, arpSync: true, arpDivision: '1/16',
      arpMode: 'updown', bpm: 112, chorusRate: 1.5, chorusMix: 0.25 },
    ['distOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Arp Growl Bass', 'Arp',
    { masterVolume: -1.9, voiceMode: 'mono', osc1Octave: -1, osc2Wave: 'square', osc2Octave: -1, osc2Detune: 9,
      mixOsc1: 3.5, mixOsc2: 2.3, filterCutoff: 600, filterResonance: 5, filterEnvDecay: 4.8, filterEnvSustain: 1.5,
      envAttack: 0, envDecay: 5.5, envSustain: 5, envRelease: 3.5, arpOn: true, arpSync: true, arpDivision: '1/8',
      arpMode: 'up', arpOctaves: 2, bpm: 124, distType: 'overdrive', distDrive: 6, distTone: 4.5, distMix: 0.25 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Retro Arp', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', osc2Octave: 1, osc2Detune: 6, mixOsc1: 10,
      mixOsc2: 5.5, filterCutoff: 3500, filterResonance: 2, envAttack: 0, envDecay: 5.6, envSustain: 1,
      envRelease: 4, bpm: 116, delaySync: true, delayDivision: '1/8', delayFeedback: 0.55, delayMix: 0.4 },
    ['distOn', 'chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Space Arp Sequence', 'Arp',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Wave: 'triangle', osc2Octave: 1, osc2Detune: 10, mixOsc1: 10,
      mixOsc2: 7, filterCutoff: 4000, filterResonance: 2.5, envAttack: 0, envDecay: 6.5, envSustain: 4,
      envRelease: 6, arpOn: true, arpSync: true, arpDivision: '1/16', arpMode: 'random', arpOctaves: 2, bpm: 105,
      flangerRate: 0.15, flangerDepth: 0.7, flangerFeedback: 0.6, flangerMix: 0.35, delaySync: true,
      delayDivision: '1/8t', delayFeedback: 0.45, delayMix: 0.3, reverbSize: 8, reverbMix: 0.35 },
    ['distOn', 'chorusOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Classic Analog Arp', 'Arp',
    { masterVolume: -3.1, voiceMode: 'poly', osc2Wave: 'square', osc2Detune: 6, mixOsc1: 10, mixOsc2: 6,
      filterCutoff: 2000, filterResonance: 3, filterEnvDecay: 5, filterEnvSustain: 2, envAttack: 0, envDecay: 5.5,
      envSustain: 4, envRelease: 4, arpOn: true, arpSync: false, arpRate: 7, arpMode: 'up', arpOctaves: 2,
      bpm: 120, reverbMix: 0.15 },
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],

  ['Folded Metal', 'FX',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'square', osc2Tune: 5,
      osc2Detune: 13, mixOsc1: 2.2, mixOsc2: 1.3, filterCutoff: 6000, filterResonance: 3, envAttack: 0, envDecay: 7,
      envSustain: 6, envRelease: 6, distType: 'fold', distDrive: 8, distTone: 7, distMix: 0.35, reverbMix: 0.2 },
    ['chorusOn', 'flangerOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Space Flange', 'FX',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Wave: 'triangle', osc2Octave: 1, osc2Detune: 15, mixOsc1: 2.8,
      mixOsc2: 1.6, filterCutoff: 5000, filterResonance: 2, envAttack: 5, envDecay: 8, envSustain: 8,
      envRelease: 8.5, flangerRate: 0.08, flangerDepth: 0.9, flangerFeedback: 0.65, flangerMix: 0.6,
      reverbSize: 8, reverbDecay: 4, reverbMix: 0.35 },
    ['distOn', 'chorusOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Noise Riser', 'FX',
    { masterVolume: -4.4, voiceMode: 'poly', mixOsc1: 0, mixNoise: 8.1, noiseColor: 'white', filterCutoff: 2500,
      filterResonance: 6, envAttack: 9.52, envDecay: 8.55, envRelease: 8.5, reverbSize: 6, reverbDecay: 2.19,
      reverbMix: 0.35, delayMix: 0.15, delayTime: 0.35, delayFeedback: 0.4 },
    ['distOn', 'chorusOn', 'flangerOn', 'eqOn', 'xyPadOn']],
  ['Metallic Fold', 'FX',
    { masterVolume: -4.4, voiceMode: 'poly', osc2Sync: true, osc2Tune: 9, osc2Octave: 1, mixOsc1: 4, mixOsc2: 6,
      filterCutoff: 4500, filterResonance: 5, envAttack: 0, envDecay: 7, envSustain: 7, envRelease: 6,
      distType: 'fold', distDrive: 7, distTone: 6, distMix: 0.5, flangerRate: 0.4, flangerDepth: 0.4,
      flangerFeedback: 0.7, flangerMix: 0.3 },
    ['chorusOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Flange Sweep', 'FX',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Voices: 3, osc1Spread: 20, osc2Detune: 9, mixOsc1: 3,
      mixOsc2: 2, mixNoise: 1, noiseColor: 'white', filterCutoff: 6000, filterResonance: 2, envAttack: 4,
      envDecay: 8, envSustain: 8, envRelease: 8, flangerRate: 0.12, flangerDepth: 1, flangerFeedback: 0.75,
      flangerMix: 0.7 },
    ['distOn', 'chorusOn', 'delayOn', 'reverbOn', 'eqOn', 'xyPadOn']],
  ['Broken Radio', 'FX',
    { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', osc2Detune: 20, mixOsc1: 10, mixOsc2: 6,
      mixNoise: 3, noiseColor: 'white', filterMode: 'bandpass', filterCutoff: 1500, filterResonance: 0,
      envAttack: 0, envDecay: 7, envSustain: 7, envRelease: 5, distType: 'bitcrush', distDrive: 6, distTone: 3,
      distMix: 0.7, eqLowGain: -12, eqHighGain: -10 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'xyPadOn']],
  ['Warped Tape', 'FX',
    { masterVolume: -3.1, voiceMode: 'poly', osc2Wave: 'triangle', osc2Detune: -18, mixOsc1: 6, mixOsc2: 5,
      filterCutoff: 2000, filterResonance: 1, envAttack: 1, envDecay: 7.5, envSustain: 7, envRelease: 6.5,
      chorusRate: 0.3, chorusDepth: 0.9, chorusMix: 0.5, distType: 'tube', distDrive: 3, distTone: 4, distMix: 0.3,
      delayTime: 0.42, delayFeedback: 0.45, delayMix: 0.25 },
    ['flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Screech FX', 'FX',
    { masterVolume: -4.4, voiceMode: 'mono', glide: 4, osc2Wave: 'square', osc2Sync: true, osc2Tune: 11,
      osc2Octave: 1, mixOsc1: 1.5, mixOsc2: 3, filterCutoff: 3000, filterResonance: 8, filterEnvDecay: 7,
      filterEnvSustain: 6, envAttack: 0, envDecay: 7, envSustain: 8, envRelease: 5, distType: 'hard', distDrive: 7,
      distTone: 8, distMix: 0.2, delayTime: 0.25, delayFeedback: 0.4, delayMix: 0.2 },
    ['chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Dark Drone', 'FX',
    { masterVolume: -4.4, voiceMode: 'mono', osc1Wave: 'triangle', osc1Octave: -1, osc2Octave: -1, osc2Detune: 6,
      mixOsc1: 4.5, mixOsc2: 3, mixSub: 3, filterCutoff: 350, filterResonance: 3, filterEnvSustain: 2, envAttack: 8,
      envDecay: 9, envSustain: 9, envRelease: 9, reverbSize: 9, reverbDecay: 6, reverbMix: 0.3},
    ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'eqOn', 'xyPadOn']],
  ['Telephone Voice', 'FX',
    { masterVolume: -3.1, voiceMode: 'poly', osc2Wave: 'square', osc2Detune: 5, mixOsc1: 7, mixOsc2: 4,
      filterMode: 'bandpass', filterCutoff: 1500, filterResonance: 2.2, envAttack: 0, envDecay: 7, envSustain: 7,
      envRelease: 5, distType: 'hard', distDrive: 4, distMix: 0.3, eqLowGain: -18, eqLowMidGain: -6,
      eqHiMidGain: 6, eqHighGain: -18 },
    ['chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'xyPadOn']],
  ['Wind Noise', 'FX',
    { masterVolume: -6, voiceMode: 'poly', mixOsc1: 0, mixNoise: 10, noiseColor: 'white', filterMode: 'bandpass',
      filterCutoff: 900, filterResonance: 1.2, filterEnvAttack: 9, filterEnvDecay: 9.5, filterEnvSustain: 3,
      envAttack: 8, envDecay: 9, envSustain: 9, envRelease: 9, chorusRate: 0.15, chorusDepth: 0.8, chorusMix: 0.3,
      reverbSize: 8, reverbDecay: 3.5, reverbMix: 0.35 },
    ['distOn', 'flangerOn', 'delayOn', 'eqOn', 'xyPadOn']],
  ['Laser FX', 'FX',
    { masterVolume: -3.1, voiceMode: 'mono', glide: 2, osc1Wave: 'square', osc2Sync: true, osc2Tune: 12,
      osc2Octave: 2, mixOsc1: 4.5, mixOsc2: 8.5, filterCutoff: 1200, filterResonance: 7, filterEnvDecay: 4.8,
      filterEnvSustain: 0, filterEnvRelease: 4, envAttack: 0, envDecay: 6.5, envSustain: 0, envRelease: 5,
      delayTime: 0.15, delayFeedback: 0.55, delayMix: 0.3 },
    ['distOn', 'chorusOn', 'flangerOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
  ['Sci-Fi Sweep', 'FX',
    { masterVolume: -4.4, voiceMode: 'poly', osc1Voices: 3, osc1Spread: 30, osc2Wave: 'square', osc2Octave: 1,
      osc2Detune: 11, mixOsc1: 1.6, mixOsc2: 1.15, filterCutoff: 200, filterResonance: 6, filterEnvAttack: 9.2,
      filterEnvDecay: 9.5, filterEnvSustain: 8, filterEnvRelease: 9, envAttack: 6, envDecay: 9, envSustain: 8,
      envRelease: 9, flangerRate: 0.06, flangerDepth: 0.8, flangerFeedback: 0.7, flangerMix: 0.4, reverbSize: 8,
      reverbDecay: 4, reverbMix: 0.35 },
    ['distOn', 'chorusOn', 'delayOn', 'subNoiseOn', 'eqOn', 'xyPadOn']],
];

// Built over a snapshot of the defaults before anything can change the store.
function buildFactoryPreset([name, category, values, off]) {
  const data = snapshotParams();
  Object.assign(data, values);
  for (const id of off) data[id] = false;
  return { name, category, data };
}

// Listed categories first, in their order; anything else after them. The sort is stable.
function categoryRank(preset) {
  const at = CATEGORY_ORDER.indexOf(preset.category);
  return at < 0 ? 99 : at;
}

const PRESETS = FACTORY_PRESET_TABLE.map(buildFactoryPreset).sort((a, b) => categoryRank(a) - categoryRank(b));
const FACTORY_PRESET_COUNT = PRESETS.length;

// --- History -----------------------------------------------------------------------------------------

const HISTORY_LIMIT = 60;
const HISTORY_DELAY_MS = 150;

// The entry at historyIdx matches the current setting. Starts with the defaults.
const history = [snapshotParams()];
let historyIdx = 0;
let historyTimer = null;

function updateUndoRedoButtons() {
  const undo = document.getElementById('btnUndo');
  const redo = document.getElementById('btnRedo');
  if (undo) undo.classList.toggle('dimmed', historyIdx === 0);
  if (redo) redo.classList.toggle('dimmed', historyIdx === history.length - 1);
}

function takeHistorySnapshot() {
  historyTimer = null;
  history.splice(historyIdx + 1);   // a new edit discards what could have been redone
  history.push(snapshotParams());
  historyIdx = history.length - 1;
  if (history.length > HISTORY_LIMIT) {
    history.shift();
    historyIdx -= 1;
  }
  updateUndoRedoButtons();
}

// A burst of requests becomes one entry, of the values 150 ms after the last of them.
function pushHistorySnapshot() {
  if (historyTimer !== null) clearTimeout(historyTimer);
  historyTimer = setTimeout(takeHistorySnapshot, HISTORY_DELAY_MS);
}

function undo() {
  if (historyIdx <= 0) return;
  historyIdx -= 1;
  applySnapshot(history[historyIdx]);
  updateUndoRedoButtons();
}

function redo() {
  if (historyIdx >= history.length - 1) return;
  historyIdx += 1;
  applySnapshot(history[historyIdx]);
  updateUndoRedoButtons();
}

// Hosted, the values read from the engine at load replace the page's defaults as the first entry, so
// the first undo returns to what the engine had, not to values it never held. Only before any edit.
function seedHistoryWithLoadedValues() {
  if (history.length !== 1 || historyTimer !== null) return;
  history[0] = snapshotParams();
  updateUndoRedoButtons();
}

function initHistoryButtons() {
  const undoButton = document.getElementById('btnUndo');
  const redoButton = document.getElementById('btnRedo');
  if (undoButton) undoButton.addEventListener('click', undo);
  if (redoButton) redoButton.addEventListener('click', redo);
  updateUndoRedoButtons();
}

// --- Loading a setting -------------------------------------------------------------------------------

function groupValue(raw) {
  return isFiniteNum(raw) ? Number(raw) : raw;
}

// Loads any subset of the parameters into the store, the controls, the preview and (hosted) the native
// engine. Makes no history entry.
function applySnapshot(snapshot) {
  if (!snapshot || typeof snapshot !== 'object') return;
  for (const id of Object.keys(snapshot)) {
    if (Object.prototype.hasOwnProperty.call(params, id)) params[id] = snapshot[id];
  }
  document.querySelectorAll('[data-param]').forEach((el) => {
    if (Object.prototype.hasOwnProperty.call(params, el.dataset.param)) updateControlVisual(el, params[el.dataset.param]);
  });
  document.querySelectorAll('[data-group]').forEach((group) => {
    const value = params[group.dataset.group];
    group.querySelectorAll('button[data-value]').forEach((btn) => {
      btn.classList.toggle('active', groupValue(btn.dataset.value) === value);
    });
  });
  const swaps = Array.from(document.querySelectorAll('.rate-div-swap[data-sync-toggle]'));
  document.querySelectorAll('button[data-toggle]').forEach((btn) => {
    const id = btn.dataset.toggle;
    const on = params[id] === true;
    btn.classList.toggle('active', on);
    if (btn.classList.contains('section-switch')) setSectionBypass(btn, on);
    for (const swap of swaps) {
      if (swap.dataset.syncToggle === id) swap.classList.toggle('is-synced', on);
    }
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
  const pushAll = typeof bridgeFn === 'function' ? bridgeFn('pushAllParams') : null;
  if (pushAll) pushAll(params);
  redrawGraphs();
  updateXYPadDot();
}

function redrawGraphs() {
  if (typeof redrawEQ === 'function') redrawEQ();
  if (typeof redrawDistFilterGraph === 'function') redrawDistFilterGraph();
}

function redrawPatchCables() {
  if (typeof window.__redrawCables === 'function') window.__redrawCables();
}

function removeAllCables() {
  if (typeof clearAllPatches === 'function') clearAllPatches();
}

// --- Preset bar --------------------------------------------------------------------------------------

const USER_CATEGORY = 'Overig';
const PRESET_STORAGE_KEY = 'vantaro_presets';
const PRESET_NAME_MAX = 120;          // longer names are cut when saved and refused when read back
const STORED_USER_PRESETS_MAX = 1000; // what is read back from storage, at most

let presetIdx = 0;
let presetFieldOpen = false;

function currentPresetName() {
  const preset = PRESETS[presetIdx];
  return preset ? preset.name : '';
}

// Names are the user's text: shown as text, never as markup.
function showPresetName() {
  const display = document.getElementById('presetName');
  if (display) display.textContent = currentPresetName();
}

function applyPreset(index) {
  const n = PRESETS.length;
  if (n === 0) return;
  presetIdx = ((index % n) + n) % n;
  showPresetName();
  removeAllCables();
  applySnapshot(PRESETS[presetIdx].data);
  pushHistorySnapshot();
}

// The whole list, factory presets included and without categories; a refused write is ignored.
function storePresets() {
  try {
    const list = PRESETS.map((p) => ({ name: p.name, data: p.data }));
    window.localStorage.setItem(PRESET_STORAGE_KEY, JSON.stringify(list));
  } catch (err) { /* kept for this page's life only */ }
}

function openPresetField() {
  const bar = document.getElementById('presetBar');
  const field = document.getElementById('presetInput');
  if (!bar || !field) return;
  presetFieldOpen = true;
  field.value = currentPresetName();
  field.hidden = false;
  bar.classList.add('saving');
  field.focus();
  field.select();
}

function closePresetField() {
  presetFieldOpen = false;
  const bar = document.getElementById('presetBar');
  const field = document.getElementById('presetInput');
  if (bar) bar.classList.remove('saving');
  if (field) field.hidden = true;
}

// Each opening saves at most once: the field is closed before anything else happens.
function commitPresetField() {
  if (!presetFieldOpen) return;
  const field = document.getElementById('presetInput');
  const name = field ? field.value.trim().slice(0, PRESET_NAME_MAX).trim() : '';
  closePresetField();
  if (name === '') return;
  PRESETS.push({ name, data: snapshotParams() });
  presetIdx = PRESETS.length - 1;
  showPresetName();
  storePresets();
}

// --- Stored user presets -----------------------------------------------------------------------------

// What a stored value may be, read from the page itself: a switch is a boolean; a button group or a
// select holds one of its own values; a number lies in its control's range (or the graph's, or the
// tempo field's). Null when the page has no rule for the parameter.
function storedValueRule(id) {
  const fallback = PARAM_DEFAULTS[id];
  if (typeof fallback === 'boolean') return { kind: 'switch' };
  const group = document.querySelector(`[data-group="${id}"]`);
  if (group) {
    return { kind: 'choice', row: Array.from(group.querySelectorAll('button[data-value]'), (b) => groupValue(b.dataset.value)) };
  }
  const select = document.querySelector(`select[data-select-param="${id}"]`);
  if (select) {
    const numeric = select.dataset.numeric === 'true';
    return { kind: 'choice', row: Array.from(select.options, (o) => (numeric ? Number(o.value) : o.value)) };
  }
  for (const el of document.querySelectorAll(`[data-param="${id}"]`)) {
    const min = numAttr(el, 'min');
    const max = numAttr(el, 'max');
    if (Number.isFinite(min) && Number.isFinite(max)) return { kind: 'number', min, max };
  }
  const range = graphParamRange(id);
  return range ? { kind: 'number', min: range[0], max: range[1] } : null;
}

function graphParamRange(id) {
  if (id === 'bpm') return [BPM_MIN, BPM_MAX];
  if (typeof EQ_BANDS !== 'undefined') {
    for (const band of EQ_BANDS) {
      if (id === band.freq) return band.freqRange;
      if (id === band.q) return band.qRange;
      if (id === band.gain) return [-EQ_DB_RANGE, EQ_DB_RANGE];
    }
  }
  if (id === 'distFilterFreq' && typeof EQ_F_MIN !== 'undefined') return [EQ_F_MIN, EQ_F_MAX];
  if (id === 'distFilterRes' && typeof DIST_RES_MAX !== 'undefined') return [0, DIST_RES_MAX];
  return null;
}

// The accepted value, or undefined when the stored one does not fit the parameter.
function acceptStoredValue(rule, value) {
  if (!rule) return undefined;
  if (rule.kind === 'switch') return typeof value === 'boolean' ? value : undefined;
  if (rule.kind === 'choice') return rule.row.includes(value) ? value : undefined;
  if (typeof value !== 'number' || !Number.isFinite(value)) return undefined;
  return clamp(value, rule.min, rule.max);
}

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// A stored entry as a preset, or null when it is not one. Values that do not fit keep their defaults.
function readStoredPreset(entry, rules) {
  if (!isPlainObject(entry) || typeof entry.name !== 'string' || !isPlainObject(entry.data)) return null;
  const name = entry.name.trim();
  if (name === '' || name.length > PRESET_NAME_MAX) return null;
  const data = Object.assign({}, PARAM_DEFAULTS);
  for (const id of Object.keys(entry.data)) {
    if (!Object.prototype.hasOwnProperty.call(PARAM_DEFAULTS, id)) continue;
    const value = acceptStoredValue(rules.get(id), entry.data[id]);
    if (value !== undefined) data[id] = value;
  }
  return { name, data };
}

function sameValues(a, b) {
  return Object.keys(PARAM_DEFAULTS).every((id) => a[id] === b[id]);
}

function isFactoryCopy(preset) {
  return PRESETS.slice(0, FACTORY_PRESET_COUNT).some((f) => f.name === preset.name && sameValues(f.data, preset.data));
}

// The stored list repeats the factory presets ahead of the user's own. Those, and any exact copy of a
// factory preset, are the page's own table; everything else comes back as a user preset. Storage that
// cannot be read leaves the factory presets alone.
function loadStoredPresets() {
  let list;
  try {
    const text = window.localStorage.getItem(PRESET_STORAGE_KEY);
    if (typeof text !== 'string') return;
    list = JSON.parse(text);
  } catch (err) {
    return;
  }
  if (!Array.isArray(list)) return;
  const rules = new Map(Object.keys(PARAM_DEFAULTS).map((id) => [id, storedValueRule(id)]));
  let leadingFactory = true;
  let added = 0;
  for (let i = 0; i < list.length && added < STORED_USER_PRESETS_MAX; i += 1) {
    const entry = list[i];
    if (leadingFactory && i < FACTORY_PRESET_COUNT && isPlainObject(entry) && entry.name === PRESETS[i].name) continue;
    leadingFactory = false;
    const preset = readStoredPreset(entry, rules);
    if (!preset || isFactoryCopy(preset)) continue;
    PRESETS.push(preset);
    added += 1;
  }
}

// --- Preset list -------------------------------------------------------------------------------------

const PRESET_LIST_GAP = 6;
const PRESET_LIST_MIN_WIDTH = 220;

let presetListOverlay = null;
let presetListOutsideClick = null;

function closePresetList() {
  if (!presetListOverlay) return;
  presetListOverlay.remove();
  presetListOverlay = null;
  if (presetListOutsideClick) document.removeEventListener('click', presetListOutsideClick);
  presetListOutsideClick = null;
}

function chooseListedPreset(index) {
  closePresetList();
  applyPreset(index);
}

// Rebuilt from scratch on every change of the search text; returns the indices shown, in order.
function renderPresetList(body, searchText) {
  const query = searchText.trim().toLowerCase();
  body.replaceChildren();
  const shown = [];
  let lastCategory = null;
  PRESETS.forEach((preset, index) => {
    const category = preset.category || USER_CATEGORY;
    if (query !== '' && !preset.name.toLowerCase().includes(query) && !category.toLowerCase().includes(query)) return;
    if (category !== lastCategory) {
      const divider = document.createElement('div');
      divider.className = 'preset-divider';
      divider.textContent = category;
      body.appendChild(divider);
      lastCategory = category;
    }
    const row = document.createElement('div');
    row.className = 'preset-item';
    if (index === presetIdx) row.classList.add('current');
    row.textContent = preset.name;
    row.addEventListener('click', () => chooseListedPreset(index));
    body.appendChild(row);
    shown.push(index);
  });
  if (shown.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'preset-empty hint';
    empty.textContent = 'Niets gevonden';
    body.appendChild(empty);
  }
  return shown;
}

function togglePresetList(openingEvent = null) {
  if (presetListOverlay) {
    closePresetList();
    return;
  }
  const anchor = document.getElementById('presetName');
  if (!anchor) return;
  const box = anchor.getBoundingClientRect();
  const overlay = document.createElement('div');
  overlay.id = 'presetListOverlay';
  overlay.style.position = 'fixed';
  overlay.style.left = box.left + 'px';
  overlay.style.top = (box.bottom + PRESET_LIST_GAP) + 'px';
  overlay.style.minWidth = Math.max(box.width, PRESET_LIST_MIN_WIDTH) + 'px';

  const search = document.createElement('input');
  search.type = 'text';
  search.className = 'preset-search field';
  search.spellcheck = false;
  search.placeholder = 'Zoek op naam of soort';
  const body = document.createElement('div');
  body.className = 'preset-list-items';
  overlay.append(search, body);

  let shown = renderPresetList(body, '');
  search.addEventListener('input', () => { shown = renderPresetList(body, search.value); });
  search.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Escape') {
      e.preventDefault();
      closePresetList();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (shown.length > 0) chooseListedPreset(shown[0]);
    }
  });
  search.addEventListener('keypress', (e) => e.stopPropagation());

  document.body.appendChild(overlay);
  // Under the page zoom the list's own lengths are zoomed as well: place it again in its own units.
  const placedLeft = overlay.getBoundingClientRect().left;
  if (box.left > 0 && placedLeft > 0 && Math.abs(placedLeft - box.left) > 0.5) {
    const zoom = placedLeft / box.left;
    overlay.style.left = (box.left / zoom) + 'px';
    overlay.style.top = ((box.bottom + PRESET_LIST_GAP) / zoom) + 'px';
    overlay.style.minWidth = Math.max(box.width / zoom, PRESET_LIST_MIN_WIDTH) + 'px';
  }
  presetListOverlay = overlay;
  search.focus();
  // Listening from now on, so a click right after this one closes the list; the click that opened it
  // (still being dispatched when it reaches the document) is let through.
  presetListOutsideClick = (e) => {
    if (e !== openingEvent && !overlay.contains(e.target)) closePresetList();
  };
  document.addEventListener('click', presetListOutsideClick);
}

function initPresetBar() {
  loadStoredPresets();
  const prev = document.getElementById('presetPrev');
  const next = document.getElementById('presetNext');
  const display = document.getElementById('presetName');
  const save = document.getElementById('btnSave');
  const field = document.getElementById('presetInput');
  if (prev) prev.addEventListener('click', () => applyPreset(presetIdx - 1));
  if (next) next.addEventListener('click', () => applyPreset(presetIdx + 1));
  if (display) {
    display.addEventListener('click', (e) => {
      e.stopPropagation();
      togglePresetList(e);
    });
  }
  if (save) {
    // Pressing Save while the field is open keeps the focus in the field: the click commits, once.
    save.addEventListener('mousedown', (e) => { if (presetFieldOpen) e.preventDefault(); });
    save.addEventListener('click', () => {
      if (presetFieldOpen) commitPresetField();
      else openPresetField();
    });
  }
  if (field) {
    field.maxLength = PRESET_NAME_MAX;
    field.addEventListener('keydown', (e) => {
      e.stopPropagation();   // typing a name plays no notes
      if (e.key === 'Enter') {
        e.preventDefault();
        commitPresetField();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        closePresetField();
      }
    });
    field.addEventListener('keypress', (e) => e.stopPropagation());
    field.addEventListener('blur', (e) => {
      if (save && e.relatedTarget === save) return;   // the Save click commits
      commitPresetField();
    });
  }
  showPresetName();
}

// --- A/B ---------------------------------------------------------------------------------------------

const AB_LETTERS = ['A', 'B'];
const abSlots = [null, null];
let abSlot = 0;

function currentCables() {
  return typeof patchConnections !== 'undefined' ? patchConnections.map((c) => [c.sourceId, c.destId]) : [];
}

function captureAbState() {
  return { params: snapshotParams(), presetIdx, patches: currentCables() };
}

function markJackConnected(name) {
  const jack = document.querySelector(`.module-patchbay .jack[data-jack="${name}"]`);
  if (jack) jack.classList.add('connected');
}

function restoreAbSlot(record) {
  removeAllCables();
  applySnapshot(record.params);
  presetIdx = record.presetIdx;
  showPresetName();
  if (typeof connectPatch === 'function') {
    for (const [source, dest] of record.patches) {
      if (connectPatch(source, dest)) {
        markJackConnected(source);
        markJackConnected(dest);
      }
    }
  }
  redrawPatchCables();
}

// The accent turns cooler while B is in use; the graphs and cables read their colours from the root.
function renderAbButtons() {
  AB_LETTERS.forEach((letter, i) => {
    const button = document.getElementById('abSlot' + letter);
    if (!button) return;
    button.classList.toggle('on', i === abSlot);
    button.title = (i === abSlot ? 'Je zit in ' : 'Naar ') + letter;
  });
  document.documentElement.classList.toggle('slot-b', abSlot === 1);
  redrawGraphs();
  redrawPatchCables();
}

function selectAbSlot(index) {
  if (index === abSlot || (index !== 0 && index !== 1)) return;
  abSlots[abSlot] = captureAbState();
  if (!abSlots[index]) abSlots[index] = captureAbState();   // B starts as a copy of A
  abSlot = index;
  restoreAbSlot(abSlots[index]);
  renderAbButtons();
  pushHistorySnapshot();
}

function initAbButtons() {
  AB_LETTERS.forEach((letter, i) => {
    const button = document.getElementById('abSlot' + letter);
    if (button) button.addEventListener('click', () => selectAbSlot(i));
  });
  renderAbButtons();
}

// =====================================================================================================
// MENU
// =====================================================================================================

const PRODUCT_NAME = 'Vantaro';
const TOAST_HOLD_MS = 5000;
const TOAST_FADE_MS = 400;
const ZOOM_STORAGE_KEY = 'vantZoomChoice';
const ZOOM_FALLBACK = 100;
const ZOOM_SETTLE_MS = 300;   // a host window's first layout can report a stale size

// What the native side last said about updates; a plain browser behaves like a fresh plug-in.
const updateState = { checkEnabled: true, available: '' };
let updateAnnounced = false;   // one notice per page load
let menuOverlay = null;        // the open menu, if any

// --- Update notice -----------------------------------------------------------------------------------

// Every text from the native side goes in as text, never as markup.
function textLine(text, className) {
  const line = document.createElement('div');
  if (className) line.className = className;
  line.textContent = text;
  return line;
}

function showToast(title, body, options) {
  const opts = options || {};
  const holdMs = opts.holdMs === undefined ? TOAST_HOLD_MS : opts.holdMs;
  const old = document.getElementById('update-toast');
  if (old) old.remove();
  const host = document.getElementById('synth');
  if (!host) return;
  const toast = document.createElement('div');
  toast.id = 'update-toast';
  toast.append(textLine(title), textLine(body));
  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    toast.classList.remove('visible');
    setTimeout(() => toast.remove(), TOAST_FADE_MS);
  };
  if (opts.dismissable) {
    toast.classList.add('clickable');
    toast.addEventListener('click', close);
    toast.appendChild(textLine('click to dismiss'));
  }
  host.appendChild(toast);
  requestAnimationFrame(() => {
    if (!closed) toast.classList.add('visible');
  });
  if (holdMs > 0) setTimeout(close, holdMs);
}

function announceUpdateIfAny() {
  if (updateAnnounced) return;
  whenNativeAnswers('getViewStateFn', (state) => {
    if (!state || typeof state !== 'object') return;
    updateState.checkEnabled = Boolean(state.updateCheck);
    updateState.available = state.update ? String(state.update) : '';
    renderMenuUpdateSection();
    if (updateState.available === '' || updateAnnounced) return;
    updateAnnounced = true;
    const current = state.version ? String(state.version) : 'deze versie';
    showToast(PRODUCT_NAME + ' ' + updateState.available + ' is beschikbaar', 'Je gebruikt nu ' + current + '.',
      { holdMs: 0, dismissable: true });
  });
}

// --- Menu ----------------------------------------------------------------------------------------------

function closeMenu() {
  if (!menuOverlay) return;
  menuOverlay.remove();
  menuOverlay = null;
  document.removeEventListener('keydown', closeMenuOnEscape, true);
}

function closeMenuOnEscape(e) {
  if (e.key !== 'Escape') return;
  e.preventDefault();
  e.stopPropagation();
  closeMenu();
}

function buildMenuOverlay() {
  const overlay = document.createElement('div');
  overlay.className = 'overlay';
  const dialog = document.createElement('div');
  dialog.className = 'dialog';
  dialog.setAttribute('role', 'dialog');
  dialog.setAttribute('aria-label', 'Menu');

  const heading = document.createElement('h3');
  heading.textContent = 'Menu';

  const section = document.createElement('div');
  section.className = 'menu-section';
  const row = document.createElement('label');
  const check = document.createElement('input');
  check.type = 'checkbox';
  check.id = 'menuUpdateCheck';
  check.addEventListener('change', toggleUpdateCheck);
  const rowText = document.createElement('span');
  rowText.textContent = 'Waarschuw me als er een nieuwe versie beschikbaar is';
  row.append(check, rowText);
  const notice = document.createElement('div');
  notice.id = 'menuUpdateNotice';
  notice.className = 'menu-update';
  section.append(row, notice);

  const footer = document.createElement('div');
  footer.className = 'menu-footer';
  const version = document.createElement('span');
  version.id = 'menuVersion';
  version.className = 'hint';
  version.textContent = PRODUCT_NAME + ' ' + APP_VERSION;
  const close = document.createElement('button');
  close.type = 'button';
  close.id = 'closeMenuOverlay';
  close.className = 'action';
  close.textContent = 'Sluiten';
  close.addEventListener('click', closeMenu);
  footer.append(version, close);

  dialog.append(heading, section, footer);
  overlay.appendChild(dialog);

  // Only a click that both starts and ends on the backdrop closes it, not a drag out of the dialog.
  let pressedOnBackdrop = false;
  overlay.addEventListener('pointerdown', (e) => { pressedOnBackdrop = e.target === overlay; });
  overlay.addEventListener('click', (e) => {
    if (e.target === overlay && pressedOnBackdrop) closeMenu();
  });
  return overlay;
}

function toggleMenuOverlay() {
  if (menuOverlay) {
    closeMenu();
    return;
  }
  menuOverlay = buildMenuOverlay();
  document.body.appendChild(menuOverlay);
  document.addEventListener('keydown', closeMenuOnEscape, true);
  renderMenuUpdateSection();
}

function renderMenuUpdateSection() {
  if (!menuOverlay) return;
  const check = menuOverlay.querySelector('#menuUpdateCheck');
  if (check) check.checked = updateState.checkEnabled;
  const notice = menuOverlay.querySelector('#menuUpdateNotice');
  if (!notice) return;
  const available = updateState.available !== '';
  notice.textContent = available ? PRODUCT_NAME + ' ' + updateState.available + ' is beschikbaar.' : '';
  notice.classList.toggle('visible', available);
}

// A newer version found by the check this starts shows at the next scheduled ask or page load.
function toggleUpdateCheck() {
  const check = menuOverlay ? menuOverlay.querySelector('#menuUpdateCheck') : null;
  if (!check) return;
  updateState.checkEnabled = check.checked;
  const setUpdateCheck = bridgeFn('setUpdateCheckFn');
  if (!setUpdateCheck) return;
  try {
    Promise.resolve(setUpdateCheck(updateState.checkEnabled)).catch(() => {});
  } catch (err) { /* not reported */ }
}

// Called by the top bar's set-up.
function initMenuButton() {
  const button = document.getElementById('btnMenu');
  if (button) button.addEventListener('click', toggleMenuOverlay);
}

// --- Zoom ----------------------------------------------------------------------------------------------

// Storage may be disabled or full: then the choice is simply not remembered.
function readStoredZoom() {
  try {
    const stored = parseInt(window.localStorage.getItem(ZOOM_STORAGE_KEY), 10);
    return Number.isFinite(stored) && stored !== 0 ? stored : ZOOM_FALLBACK;
  } catch (err) {
    return ZOOM_FALLBACK;
  }
}

function storeZoom(level) {
  try {
    window.localStorage.setItem(ZOOM_STORAGE_KEY, String(level));
  } catch (err) { /* not remembered */ }
}

function initZoomControl() {
  const select = document.getElementById('zoomSelect');
  if (!select) return;
  const levels = Array.from(select.options).map((o) => parseInt(o.value, 10));
  const root = document.documentElement;

  const applyLevel = (level) => {
    root.style.zoom = level + '%';
    root.style.setProperty('--ui-zoom', String(level / 100));
    select.value = String(level);
  };

  // Steps down, one level at a time, while the page does not fit the window; never up.
  const fit = () => {
    let index = levels.indexOf(parseInt(select.value, 10));
    if (index < 0) index = levels.indexOf(ZOOM_FALLBACK);
    const overflows = () => root.scrollWidth > window.innerWidth || root.scrollHeight > window.innerHeight;
    while (index > 0 && overflows()) {
      index -= 1;
      applyLevel(levels[index]);
    }
  };

  const stored = readStoredZoom();
  applyLevel(levels.includes(stored) ? stored : ZOOM_FALLBACK);

  select.addEventListener('change', () => {
    const level = parseInt(select.value, 10);
    if (!levels.includes(level)) return;
    applyLevel(level);
    storeZoom(level);
  });

  window.addEventListener('resize', fit);
  fit();
  requestAnimationFrame(fit);
  setTimeout(fit, ZOOM_SETTLE_MS);
}

// =====================================================================================================
// START-UP
// =====================================================================================================

// The preview's own version; hosted, the native side's once it has answered.
let APP_VERSION = 'v0.1.29';

const CABLE_REDRAW_MS = 400;
// Longest the hosted panel waits, undrawn, for the engine's values before it shows itself regardless.
const VALUES_WAIT_LIMIT_MS = 3000;
const UPDATE_ANNOUNCE_MS = [2500, 9000];

function renderVersionCorner() {
  const corner = document.getElementById('version');
  if (corner) corner.textContent = APP_VERSION;
}

// Handles the reply of a native read when it comes; a failed call leaves the page as it is. A fault
// of the page's own in handling the reply is reported like a failed start-up step. Gives a promise
// that settles once the reply was handled or the call failed, or null when there is no such call.
function whenNativeAnswers(name, handle) {
  const fn = bridgeFn(name);
  if (!fn) return null;
  const onReply = (reply) => step(name + ' reply', () => handle(reply));
  try {
    return Promise.resolve(fn()).then(onReply, () => {});
  } catch (err) {
    return Promise.resolve(); /* the page keeps what it shows */
  }
}

// The start-up's stages as performance marks ("vantaro:" and the stage), for measuring how long the
// page takes to show the engine's values.
function markStartup(stage) {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') performance.mark('vantaro:' + stage);
}

// Runs fn once the frame after this moment has been drawn.
function afterNextFrame(fn) {
  requestAnimationFrame(() => setTimeout(fn, 0));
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

// WebKit's media player takes only web, file and blob addresses, not the web view's own scheme, so
// hosted the wheel panel's video fails to load: it is fetched like any page file and played from
// its bytes instead. The markup names the file in data-src and the video starts only here, after the
// first frame, so that neither the file nor the media player's start is on the way to it.
function initWheelVideo() {
  const video = document.querySelector('video.wheel-raster');
  if (!video) return;
  const source = video.dataset.src;
  if (source && !video.getAttribute('src')) video.src = source;
  if (typeof fetch !== 'function' || !(window.URL && URL.createObjectURL)) return;
  let retried = false;
  const playFromBytes = () => {
    if (retried || !source) return;
    retried = true;
    fetch(source)
      .then((response) => (response.ok ? response.blob() : Promise.reject(new Error('HTTP ' + response.status))))
      .then((blob) => {
        video.muted = true;
        video.src = URL.createObjectURL(blob);
        const playing = video.play();
        if (playing && typeof playing.catch === 'function') playing.catch(() => {});
      })
      .catch(() => { /* the panel keeps its dark screen */ });
  };
  if (video.error) playFromBytes();
  else video.addEventListener('error', playFromBytes);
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

// Hosted, the page shows the engine's values and cables as they are now. Gives a promise that
// settles once the values are applied (or could not be had), or null when the page is not hosted.
function restoreNativeState() {
  markStartup('params-asked');
  const applied = whenNativeAnswers('getAllParamsFn', (snapshot) => {
    markStartup('params-reply');
    if (!snapshot || typeof snapshot !== 'object') return;
    if (typeof applySnapshot === 'function') applySnapshot(snapshot);
    if (typeof seedHistoryWithLoadedValues === 'function') seedHistoryWithLoadedValues();
    markStartup('params-applied');
  });
  whenNativeAnswers('getPatchConnectionsFn', (pairs) => {
    if (!Array.isArray(pairs) || pairs.length === 0) return;
    for (const pair of pairs) {
      if (Array.isArray(pair)) connectPatch(pair[0], pair[1]);
    }
    if (typeof window.__refreshJackVisuals === 'function') window.__refreshJackVisuals();
    if (typeof window.__redrawCables === 'function') window.__redrawCables();
  });
  return applied;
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
  // The first frame that shows the engine's values (or, in a preview, the page's own) comes first;
  // the wheel panel's video follows it.
  // Hosted, the panel stays undrawn until then (at most VALUES_WAIT_LIMIT_MS, should no answer come).
  const reveal = () => document.documentElement.classList.remove('awaiting-engine-values');
  setTimeout(reveal, VALUES_WAIT_LIMIT_MS);
  Promise.resolve(restoreNativeState()).then(() => {
    reveal();
    afterNextFrame(() => {
      markStartup('params-painted');
      step('initWheelVideo', initWheelVideo);
    });
  });
}

document.addEventListener('DOMContentLoaded', init);

})();
