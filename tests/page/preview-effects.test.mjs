// The browser preview's effects chain: the whole page graph rendered offline with a test signal fed
// into the voices bus (impulses for delay times and spectra, tones and bursts for the rest), the
// distortion curves and the reverb impulse checked against their laws, and the effect controls
// reaching the chain's nodes in a live audio context.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, readout, readUntil } from './harness.mjs';

let env;
before(async () => { env = await startBrowser({ extraArgs: ['--autoplay-policy=no-user-gesture-required'] }); });
after(async () => { await env.close(); });

const RATE = 44100;

// Runs before the page's scripts: the page's audio context becomes an offline one of the given length,
// so the whole graph renders deterministically. suspendAt keeps the offline context's own suspend.
const OFFLINE = (opts) => {
  const Offline = window.OfflineAudioContext;
  window.AudioContext = class extends Offline {
    constructor() { super(2, Math.round(opts.seconds * opts.rate), opts.rate); }
    resume() { return Promise.resolve(); }
    suspend() { return Promise.resolve(); }
    suspendAt(t) { return Offline.prototype.suspend.call(this, t); }
  };
};

// A plain-browser page (the master gain feeds the output) with its graph built by the power button.
async function openBuilt({ offlineSeconds = null } = {}) {
  const init = offlineSeconds ? OFFLINE : null;
  const opened = await openPage(env, { observe: false, init, initArg: { seconds: offlineSeconds, rate: RATE } });
  await opened.page.locator('#btnPower').click();
  await opened.page.waitForFunction(() => window.__synthEffects && window.__synth);
  return opened;
}

// Writes store values and applies each, as a snapshot load does.
function setParams(page, values) {
  return page.evaluate((vals) => {
    for (const [k, v] of Object.entries(vals)) {
      window.__synth.params[k] = v;
      window.__synthEffects.applyParamToAudio(k);
    }
  }, values);
}

// Feeds a signal into the voices bus and renders the offline page. signal: { kind, at, ... } with kind
// 'impulse' (amplitude), 'sine' (freq, amplitude, duration) or 'noise' (amplitude, duration, seeded).
// changes: [{ at, values }] applied when the render reaches that time. Returns both output channels.
async function render(page, signals, changes = []) {
  return page.evaluate(async ({ sigs, changes: ch }) => {
    const ctx = window.__synth.ctx;
    const bus = window.__synthEffects.nodes.voicesBus;
    for (const s of sigs) {
      const n = s.kind === 'impulse' ? 1 : Math.round(s.duration * ctx.sampleRate);
      const buf = ctx.createBuffer(1, n, ctx.sampleRate);
      const d = buf.getChannelData(0);
      let seed = 12345;
      for (let i = 0; i < n; i++) {
        if (s.kind === 'impulse') d[i] = s.amplitude;
        else if (s.kind === 'sine') d[i] = s.amplitude * Math.sin(2 * Math.PI * s.freq * i / ctx.sampleRate);
        else { seed = (seed * 1103515245 + 12345) % 2147483648; d[i] = s.amplitude * (seed / 1073741824 - 1); }
      }
      const src = ctx.createBufferSource();
      src.buffer = buf;
      src.connect(bus);
      src.start(s.at);
    }
    for (const c of ch) {
      ctx.suspendAt(c.at).then(() => {
        for (const [k, v] of Object.entries(c.values)) {
          window.__synth.params[k] = v;
          window.__synthEffects.applyParamToAudio(k);
        }
        return OfflineAudioContext.prototype.resume.call(ctx);
      });
    }
    const out = await ctx.startRendering();
    return [Array.from(out.getChannelData(0)), Array.from(out.getChannelData(1))];
  }, { sigs: signals, changes });
}

const at = (seconds) => Math.round(seconds * RATE);

function energy(x, from, to) {
  let e = 0;
  for (let i = at(from); i < Math.min(x.length, at(to)); i++) e += x[i] * x[i];
  return e;
}

function rmsOf(x, from, to) {
  return Math.sqrt(energy(x, from, to) / (at(to) - at(from)));
}

function peakIndex(x, from, to) {
  let best = at(from);
  for (let i = at(from); i < Math.min(x.length, at(to)); i++) if (Math.abs(x[i]) > Math.abs(x[best])) best = i;
  return best;
}

function maxAbs(x, from = 0, to = x.length / RATE) {
  let m = 0;
  for (let i = at(from); i < Math.min(x.length, at(to)); i++) m = Math.max(m, Math.abs(x[i]));
  return m;
}

// Magnitude in dB of an impulse response at one frequency (a single DFT bin).
function responseDb(h, start, freq) {
  let re = 0;
  let im = 0;
  for (let n = start; n < h.length; n++) {
    const w = 2 * Math.PI * freq * (n - start) / RATE;
    re += h[n] * Math.cos(w);
    im -= h[n] * Math.sin(w);
  }
  return 20 * Math.log10(Math.hypot(re, im));
}

// --- The chain as a whole ----------------------------------------------------------------------------

test('at its defaults the chain passes the voices unchanged, and the master volume scales them', async () => {
  const { page, errors } = await openBuilt({ offlineSeconds: 0.5 });
  await setParams(page, { masterVolume: -6 });
  const [l, r] = await render(page, [{ kind: 'impulse', at: 0.2, amplitude: 1 }]);
  const g = Math.pow(10, -6 / 20);
  for (const ch of [l, r]) {
    assert.ok(Math.abs(ch[at(0.2)] - g) < 1e-3, `impulse arrives at ${ch[at(0.2)]}, expected ${g}`);
    const rest = ch.map((v, i) => (i === at(0.2) ? 0 : Math.abs(v)));
    assert.ok(Math.max(...rest) < 1e-3, `nothing else sounds (max ${Math.max(...rest)})`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// Each stage alone at full wet: the signal gets through and carries that stage's mark.
const WET_STAGES = [
  ['distortion, hard at drive 10: a 200 Hz sine comes out as a full-scale square',
    { distMix: 1, distType: 'hard', distDrive: 10 }, { kind: 'sine', at: 0.2, freq: 200, amplitude: 0.5, duration: 0.3 },
    ([l, r]) => {
      for (const ch of [l, r]) {
        const rms = rmsOf(ch, 0.25, 0.45);
        assert.ok(rms > 0.9 && rms < 1.1, `square RMS ${rms}`);
      }
    }],
  ['delay at 0.25 s: the impulse comes out only as its echo',
    { delayMix: 1, delayFeedback: 0, delayTime: 0.25 }, { kind: 'impulse', at: 0.2, amplitude: 1 },
    ([l]) => {
      assert.ok(maxAbs(l, 0, 0.44) < 1e-3, 'no dry impulse');
      assert.equal(peakIndex(l, 0.3, 0.9), at(0.45));
      assert.ok(Math.abs(l[at(0.45)] - 1) < 0.02, `echo ${l[at(0.45)]}`);
    }],
  ['chorus without sweep: two taps of half level at 12 ms and 18 ms',
    { chorusMix: 1, chorusDepth: 0 }, { kind: 'impulse', at: 0.2, amplitude: 1 },
    ([l]) => {
      assert.ok(Math.abs(l[at(0.2)]) < 1e-3, 'no dry impulse');
      for (const tap of [0.012, 0.018]) {
        // A fractional delay spreads the tap over neighbouring samples; their sum is its level.
        const centre = at(0.2) + tap * RATE;
        let sum = 0;
        for (let i = Math.floor(centre) - 2; i <= Math.ceil(centre) + 2; i++) sum += l[i];
        assert.ok(Math.abs(sum - 0.5) < 0.02, `tap at ${tap * 1000} ms: level ${sum}`);
      }
      assert.ok(maxAbs(l, 0.2005, 0.2115) < 1e-3 && maxAbs(l, 0.2125, 0.2175) < 1e-3, 'nothing between the taps');
    }],
  ['flanger without sweep: a tap at 3 ms and its feedback repeats',
    { flangerMix: 1, flangerDepth: 0, flangerFeedback: 0.5 }, { kind: 'impulse', at: 0.2, amplitude: 1 },
    ([l]) => {
      assert.ok(Math.abs(l[at(0.2)]) < 1e-3, 'no dry impulse');
      const e1 = energy(l, 0.2005, 0.2045);   // first tap (the delay line keeps at least one render quantum)
      const total = energy(l, 0.2005, 0.3);
      assert.ok(e1 > 0.2, `first tap energy ${e1}`);
      assert.ok(total > e1 * 1.15, `feedback repeats add energy (${total} vs ${e1})`);
    }],
  ['reverb: a decaying tail after the pre-delay',
    { reverbMix: 1, reverbDecay: 1, reverbPreDelay: 100 }, { kind: 'impulse', at: 0.2, amplitude: 1 },
    ([l, r]) => {
      assert.ok(maxAbs(l, 0, 0.299) < 1e-4, 'nothing before the pre-delay has passed');
      const early = energy(l, 0.3, 0.5);
      const late = energy(l, 1.0, 1.2);
      assert.ok(early > 0, 'a tail');
      assert.ok(early > late * 30, `the tail decays (${early} vs ${late})`);
      assert.ok(energy(r, 0.3, 0.5) > 0, 'on both channels');
    }],
];

for (const [name, values, signal, check] of WET_STAGES) {
  test(`wet stage carries the signal: ${name}`, async () => {
    const { page, errors } = await openBuilt({ offlineSeconds: 1.4 });
    await setParams(page, values);
    check(await render(page, [signal]));
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// The section switches: with the mix fully wet, switching a stage off passes the input untouched.
const BYPASSES = [
  ['distOn', { distMix: 1, distType: 'fold', distDrive: 10 }],
  ['delayOn', { delayMix: 1, delayTime: 0.1 }],
  ['chorusOn', { chorusMix: 1 }],
  ['flangerOn', { flangerMix: 1 }],
  ['reverbOn', { reverbMix: 1 }],
  ['eqOn', { eqLowMidGain: 12, eqLowType: 'highpass', eqLowFreq: 900, eqHighType: 'lowpass', eqHighFreq: 600 }],
];

test('a stage switched off passes its input unchanged whatever its mix', async () => {
  for (const [toggle, values] of BYPASSES) {
    const { page } = await openBuilt({ offlineSeconds: 0.6 });
    await setParams(page, { ...values, [toggle]: false });
    const [l, r] = await render(page, [{ kind: 'sine', at: 0.1, freq: 330, amplitude: 0.5, duration: 0.4 }]);
    for (const ch of [l, r]) {
      let err = 0;
      for (let i = at(0.1); i < at(0.5); i++) err = Math.max(err, Math.abs(ch[i] - 0.5 * Math.sin(2 * Math.PI * 330 * (i - at(0.1)) / RATE)));
      assert.ok(err < 2e-3, `${toggle} off: output differs from the input by ${err}`);
    }
    await page.close();
  }
});

test('the distortion pre-filter filters the wet path only while it is on', async () => {
  const level = async (filterOn) => {
    const { page } = await openBuilt({ offlineSeconds: 0.6 });
    await setParams(page, { distMix: 1, distFilterType: 'lowpass', distFilterFreq: 300, distFilterOn: filterOn });
    const [l] = await render(page, [{ kind: 'sine', at: 0.1, freq: 3000, amplitude: 0.5, duration: 0.4 }]);
    await page.close();
    return rmsOf(l, 0.2, 0.5);
  };
  const off = await level(false);
  const on = await level(true);
  assert.ok(off > 0.3, `without the pre-filter the tone passes (${off})`);
  assert.ok(on < off / 30, `a 300 Hz low-pass takes 3 kHz down (${on} vs ${off})`);
});

// --- Delay time --------------------------------------------------------------------------------------

const DELAY_CASES = [
  ['free 0.4 s', { delayTime: 0.4 }, 0.4],
  ['synced 1/4 at 120 bpm', { delaySync: true, delayDivision: '1/4', bpm: 120 }, 0.5],
  ['synced 1/8t at 100 bpm', { delaySync: true, delayDivision: '1/8t', bpm: 100 }, 0.2],
  ['synced 1/1 at 40 bpm (6 s) plays at the line\'s 2 s', { delaySync: true, delayDivision: '1/1', bpm: 40 }, 2.0],
];

test('the delay echoes an impulse after its free or synced time, repeats decaying by the feedback', async () => {
  for (const [name, values, seconds] of DELAY_CASES) {
    const { page } = await openBuilt({ offlineSeconds: 0.1 + 2 * seconds + 0.1 });
    await setParams(page, { ...values, delayMix: 0.5, delayFeedback: 0.5 });
    const [l] = await render(page, [{ kind: 'impulse', at: 0.1, amplitude: 1 }]);
    const first = peakIndex(l, 0.1 + seconds / 2, 0.1 + seconds * 1.5);
    const second = peakIndex(l, 0.1 + seconds * 1.5, 0.1 + seconds * 2 + 0.05);
    assert.ok(Math.abs(first - at(0.1 + seconds)) <= 1, `${name}: first echo at ${first / RATE - 0.1} s`);
    // Chromium's delay in a feedback loop adds one render quantum (128 frames) per pass.
    assert.ok(Math.abs(second - at(0.1 + 2 * seconds) - 64) <= 65, `${name}: second echo at ${second / RATE - 0.1} s`);
    assert.ok(Math.abs(l[at(0.1)] - 0.5) < 0.01, `${name}: dry half level`);
    assert.ok(Math.abs(l[first] - 0.5) < 0.02 && Math.abs(l[second] - 0.25) < 0.02,
      `${name}: echoes ${l[first]} then ${l[second]}`);
    await page.close();
  }
});

// --- Equaliser ---------------------------------------------------------------------------------------

// Web Audio's biquads (cookbook formulas; low- and high-pass read Q in decibels, shelves have slope 1).
function webAudioBiquadDb(type, f0, q, gainDb, f) {
  const A = Math.pow(10, gainDb / 40);
  const w0 = 2 * Math.PI * f0 / RATE;
  const c = Math.cos(w0);
  const s = Math.sin(w0);
  let b, a;
  if (type === 'lowpass' || type === 'highpass') {
    const alpha = s / (2 * Math.pow(10, q / 20));
    const k = type === 'lowpass' ? (1 - c) / 2 : (1 + c) / 2;
    b = [k, type === 'lowpass' ? 1 - c : -(1 + c), k];
    a = [1 + alpha, -2 * c, 1 - alpha];
  } else if (type === 'peaking') {
    const alpha = s / (2 * q);
    b = [1 + alpha * A, -2 * c, 1 - alpha * A];
    a = [1 + alpha / A, -2 * c, 1 - alpha / A];
  } else {
    const alpha = s / 2 * Math.SQRT2;
    const t = 2 * Math.sqrt(A) * alpha;
    if (type === 'lowshelf') {
      b = [A * ((A + 1) - (A - 1) * c + t), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - t)];
      a = [(A + 1) + (A - 1) * c + t, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - t];
    } else {
      b = [A * ((A + 1) + (A - 1) * c + t), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - t)];
      a = [(A + 1) - (A - 1) * c + t, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - t];
    }
  }
  const w = 2 * Math.PI * f / RATE;
  const mag = (k) => Math.hypot(k[0] + k[1] * Math.cos(w) + k[2] * Math.cos(2 * w), k[1] * Math.sin(w) + k[2] * Math.sin(2 * w));
  return 20 * Math.log10(mag(b) / mag(a));
}

const EQ_BASE = { eqLowGain: 0, eqLowMidGain: 0, eqHiMidGain: 0, eqHighGain: 0 };
const EQ_CASES = [
  ['peaking bands +12 dB at 500 Hz and -9 dB at 4 kHz',
    { eqLowMidFreq: 500, eqLowMidGain: 12, eqLowMidQ: 2, eqHiMidFreq: 4000, eqHiMidGain: -9, eqHiMidQ: 1.5 },
    (f) => webAudioBiquadDb('peaking', 500, 2, 12, f) + webAudioBiquadDb('peaking', 4000, 1.5, -9, f)],
  ['shelves: +6 dB below 150 Hz, -8 dB above 6 kHz',
    { eqLowFreq: 150, eqLowGain: 6, eqHighFreq: 6000, eqHighGain: -8 },
    (f) => webAudioBiquadDb('lowshelf', 150, 0, 6, f) + webAudioBiquadDb('highshelf', 6000, 0, -8, f)],
  ['low cut at 48 dB/oct is four high-pass stages',
    { eqLowType: 'highpass', eqLowSlope: 48, eqLowFreq: 300, eqLowQ: 0.707 },
    (f) => 4 * webAudioBiquadDb('highpass', 300, 0.707, 0, f)],
  ['high cut at 12 dB/oct is one low-pass stage; a shelf gain left on the other band still counts',
    { eqHighType: 'lowpass', eqHighSlope: 12, eqHighFreq: 3000, eqHighQ: 3, eqLowGain: -5 },
    (f) => webAudioBiquadDb('lowpass', 3000, 3, 0, f) + webAudioBiquadDb('lowshelf', 120, 0, -5, f)],
  ['back from a 36 dB/oct cut to a shelf: one flat low-shelf stage',
    { eqLowType: 'highpass', eqLowSlope: 36, eqLowFreq: 500 }, () => 0, { eqLowType: 'shelf' }],
];
const EQ_PROBE_FREQS = [40, 80, 150, 300, 500, 1000, 2000, 3000, 4000, 6000, 10000, 15000];

test('the equaliser shapes the spectrum as its bands say', async () => {
  for (const [name, values, expected, then] of EQ_CASES) {
    const { page } = await openBuilt({ offlineSeconds: 1.2 });
    await setParams(page, { ...EQ_BASE, ...values });
    if (then) await setParams(page, then);
    const [l, r] = await render(page, [{ kind: 'impulse', at: 0.1, amplitude: 1 }]);
    for (const f of EQ_PROBE_FREQS) {
      const want = expected(f);
      for (const ch of [l, r]) {
        const got = responseDb(ch, at(0.1), f);
        // Deep in a stop band only the depth counts: the rendering's float precision sets the floor.
        if (want < -60) { assert.ok(got < -50, `${name}: ${got.toFixed(2)} dB at ${f} Hz`); continue; }
        const tol = want < -30 ? 3 : 0.3;
        assert.ok(Math.abs(got - want) < tol, `${name}: ${got.toFixed(2)} dB at ${f} Hz, expected ${want.toFixed(2)}`);
      }
    }
    await page.close();
  }
});

test('stage counts follow the slope only in the pass types', async () => {
  const { page } = await openBuilt();
  const counts = [];
  for (const [type, slope] of [['highpass', 12], ['highpass', 24], ['highpass', 36], ['highpass', 48], ['shelf', 48]]) {
    await setParams(page, { eqLowType: type, eqLowSlope: slope, eqHighType: type === 'shelf' ? 'shelf' : 'lowpass', eqHighSlope: slope });
    counts.push(await page.evaluate(() => [window.__synthEffects.eqLowStageCount(), window.__synthEffects.eqHighStageCount()]));
  }
  assert.deepEqual(counts, [[1, 1], [2, 2], [3, 3], [4, 4], [1, 1]]);
  await page.close();
});

// --- Reverb ------------------------------------------------------------------------------------------

test('freeze stops new input and lets what is in the reverb ring out', async () => {
  const base = { reverbMix: 1, reverbDecay: 2, reverbSize: 5 };
  const bursts = [{ kind: 'noise', at: 0.1, amplitude: 0.5, duration: 0.1 }, { kind: 'noise', at: 0.6, amplitude: 0.5, duration: 0.1 }];
  const renderWith = async (changes) => {
    const { page } = await openBuilt({ offlineSeconds: 1.2 });
    await setParams(page, base);
    const out = await render(page, bursts, changes);
    await page.close();
    return out[0];
  };
  const free = await renderWith([]);
  const frozen = await renderWith([{ at: 0.4, values: { reverbFreeze: true } }]);
  // Before the freeze both carry the first burst's tail.
  assert.ok(energy(frozen, 0.2, 0.4) > 0.5 * energy(free, 0.2, 0.4), 'the first tail sounds');
  // After the freeze the tail keeps ringing, decaying, and the second burst never enters.
  const held = energy(frozen, 0.45, 0.6);
  const after = energy(frozen, 0.7, 0.9);
  assert.ok(held > 0.05 * energy(frozen, 0.2, 0.4), `the tail rings on after the freeze (${held})`);
  assert.ok(after < held, `the frozen reverb takes nothing new (${after} vs ${held})`);
  assert.ok(energy(free, 0.7, 0.9) > 3 * after, 'without the freeze the second burst enters');
});

test('reverb width 0 makes the tail mono; width 1 keeps the two channels apart', async () => {
  const corr = async (width) => {
    const { page } = await openBuilt({ offlineSeconds: 1 });
    await setParams(page, { reverbMix: 1, reverbWidth: width });
    const [l, r] = await render(page, [{ kind: 'impulse', at: 0.1, amplitude: 1 }]);
    await page.close();
    let lr = 0, ll = 0, rr = 0, diff = 0;
    for (let i = at(0.1); i < at(0.9); i++) { lr += l[i] * r[i]; ll += l[i] * l[i]; rr += r[i] * r[i]; diff = Math.max(diff, Math.abs(l[i] - r[i])); }
    return { c: lr / Math.sqrt(ll * rr), diff, ll };
  };
  const mono = await corr(0);
  const wide = await corr(1);
  assert.ok(mono.ll > 0 && mono.diff < 1e-5, `width 0: channels differ by ${mono.diff}`);
  assert.ok(Math.abs(wide.c) < 0.3, `width 1: independent channels (correlation ${wide.c})`);
});

test('the reverb impulse: length from the decay, -60 dB at its end, brightness from the size', async () => {
  const { page } = await openBuilt();
  const r = await page.evaluate(() => {
    const fx = window.__synthEffects;
    const rate = window.__synth.ctx.sampleRate;
    const lag1 = (d) => {
      // Correlation of neighbouring samples in the first tenth, where the decay barely moves.
      let num = 0, den = 0;
      for (let i = 1; i < d.length / 10; i++) { num += d[i] * d[i - 1]; den += d[i] * d[i]; }
      return num / den;
    };
    const rmsOver = (d, a, b) => { let e = 0; for (let i = a; i < b; i++) e += d[i] * d[i]; return Math.sqrt(e / (b - a)); };
    const long = fx.makeImpulseResponse(10, 8);
    const short = fx.makeImpulseResponse(0, 0.01);
    const dark = fx.makeImpulseResponse(0, 2).getChannelData(0);
    const bright = fx.makeImpulseResponse(10, 2).getChannelData(0);
    const a = bright.length;
    return {
      rate, longLength: long.length, channels: long.numberOfChannels, shortLength: short.length,
      darkLag: lag1(dark), brightLag: lag1(bright),
      dropDb: 20 * Math.log10(rmsOver(bright, a - a / 50, a) / rmsOver(bright, 0, a / 50)),
      independent: (() => {
        const l = long.getChannelData(0), rr = long.getChannelData(1);
        let m = 0; for (let i = 0; i < 1000; i++) m = Math.max(m, Math.abs(l[i] - rr[i]));
        return m;
      })(),
    };
  });
  assert.equal(r.longLength, Math.floor(r.rate * 8));
  assert.equal(r.channels, 2);
  assert.equal(r.shortLength, Math.floor(r.rate * 0.05), 'the decay is at least 50 ms');
  assert.ok(r.darkLag > 0.9, `size 0 smooths heavily (lag-1 correlation ${r.darkLag})`);
  assert.ok(Math.abs(r.brightLag) < 0.1, `size 10 is nearly white (lag-1 correlation ${r.brightLag})`);
  assert.ok(r.dropDb < -55 && r.dropDb > -65, `the tail ends about 60 dB down (${r.dropDb})`);
  assert.ok(r.independent > 0, 'each channel has its own noise');
  await page.close();
});

// --- Distortion curves -------------------------------------------------------------------------------

// The laws, written out independently: y at x for each type and drive.
const CURVE_LAWS = {
  soft: (x, a) => (Math.PI + 100 * a) * x / (Math.PI + 100 * a * Math.abs(x)),
  hard: (x, a) => { const t = 1 - 0.9 * a; return Math.min(t, Math.max(-t, x * (1 + 9 * a))) / t; },
  overdrive: (x, a) => { const g = (1 + 25 * a) * x; return g >= 0 ? Math.tanh(1.3 * g) : Math.tanh(0.75 * g); },
  fold: (x, a) => {
    let v = ((1 + 12 * a) * x) % 4;
    if (v < -2) v += 4; else if (v > 2) v -= 4;
    return v > 1 ? 2 - v : v < -1 ? -2 - v : v;
  },
  tube: (x, a) => { const g = (1 + 10 * a) * x; return g >= 0 ? Math.tanh(0.9 * g) : 0.92 * Math.tanh(1.1 * g); },
  bitcrush: (x, a) => { const q = Math.pow(2, 16 - 13 * a); return Math.floor(x * q + 0.5) / q; },
};

test('every distortion type follows its curve at a range of drives', async () => {
  const { page } = await openBuilt();
  const types = [...Object.keys(CURVE_LAWS), 'unknown'];
  const curves = await page.evaluate((ts) => {
    const out = {};
    for (const t of ts) for (const d of [0, 2.5, 5, 7.5, 10]) out[`${t}@${d}`] = Array.from(window.__synthEffects.makeDistortionCurve(d, t));
    return out;
  }, types);
  for (const [key, curve] of Object.entries(curves)) {
    const [type, drive] = key.split('@');
    const law = CURVE_LAWS[type] || CURVE_LAWS.soft;
    assert.equal(curve.length, 2048, key);
    let worst = 0;
    curve.forEach((y, i) => {
      const x = 2 * i / 2048 - 1;
      const want = Math.max(-1, Math.min(1, law(x, Number(drive) / 10)));
      worst = Math.max(worst, Math.abs(y - want));
    });
    assert.ok(worst < 1e-5, `${key}: off its law by ${worst}`);
  }
  // The shapes the laws promise.
  const soft0 = curves['soft@0'];
  assert.ok(soft0.every((y, i) => Math.abs(y - (2 * i / 2048 - 1)) < 1e-6), 'soft at drive 0 is y = x');
  const hard10 = curves['hard@10'];
  assert.ok(hard10.every((y, i) => { const x = 2 * i / 2048 - 1; return Math.abs(x) < 0.01 || Math.abs(Math.abs(y) - 1) < 1e-6; }),
    'hard at drive 10 clips at +-0.1 into a full-scale step');
  const fold10 = curves['fold@10'];
  let turns = 0;
  for (let i = 2; i < fold10.length; i++) if ((fold10[i] - fold10[i - 1]) * (fold10[i - 1] - fold10[i - 2]) < 0) turns++;
  assert.ok(turns >= 10, `fold at drive 10 folds back many times (${turns} turns)`);
  const tube5 = curves['tube@5'];
  assert.ok(Math.abs(tube5[2047]) > Math.abs(tube5[1]), 'tube is asymmetric: the negative side stops lower');
  const od = curves['overdrive@2.5'];
  assert.ok(od[1126] > 1.3 * Math.abs(od[922]), 'overdrive pushes the positive half harder');
  const crush10 = new Set(curves['bitcrush@10']);
  assert.ok(crush10.size <= 17 && crush10.size >= 8, `bitcrush at drive 10 has few levels (${crush10.size})`);
  await page.close();
});

// --- Controls into the chain (live context) ------------------------------------------------------------

async function typeInto(page, id, text) {
  await readout(page, id).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}
const clickGroup = (page, id, value) => page.locator(`[data-group="${id}"] button[data-value="${value}"]`).first().click();
const clickSwitch = (page, id) => page.locator(`[data-toggle="${id}"]`).first().click();
const pickSelect = (page, id, value) => page.locator(`select[data-select-param="${id}"]`).first().selectOption(value);

const db = (q) => 20 * Math.log10(q);

// [what, action, read the nodes (runs in the page on window.__synthEffects.nodes), expected values]
const CONTROL_CASES = [
  ['distTone 5 -> tone 6200 Hz', (p) => typeInto(p, 'distTone', '6200'), (n) => [n.distTone.frequency.value], [6200]],
  ['distMix 0.4', (p) => typeInto(p, 'distMix', '40'), (n) => [n.distWet.gain.value, n.distDry.gain.value], [0.4, 0.6]],
  ['distOn off', (p) => clickSwitch(p, 'distOn'), (n) => [n.distWet.gain.value, n.distDry.gain.value], [0, 1]],
  ['distOn on', (p) => clickSwitch(p, 'distOn'), (n) => [n.distWet.gain.value, n.distDry.gain.value], [0.4, 0.6]],
  ['distOversample on', (p) => clickSwitch(p, 'distOversample'), (n) => [n.distShaper.oversample, n.distShaperR.oversample], ['2x', '2x']],
  ['distType hard, drive 5', async (p) => { await clickGroup(p, 'distType', 'hard'); await typeInto(p, 'distDrive', '50'); },
    (n) => [n.distShaper.curve[2047], n.distShaperR.curve[1100]], [1, Math.min(0.55, (2 * 1100 / 2048 - 1) * 5.5) / 0.55]],
  ['distStereo on: the right shaper at 5.4', (p) => clickSwitch(p, 'distStereo'),
    (n) => [n.distShaperR.curve[1030]], [Math.min(1 - 0.9 * 0.54, (2 * 1030 / 2048 - 1) * (1 + 9 * 0.54)) / (1 - 0.9 * 0.54)]],
  // The pre-filter goes into the path first: a node out of the graph does not advance its values.
  ['distFilterOn on, 800 Hz', async (p) => { await clickSwitch(p, 'distFilterOn'); await setParams(p, { distFilterFreq: 800 }); },
    (n) => [n.distFilter.frequency.value], [800]],
  ['distFilterType band-pass: Q as a factor', (p) => clickGroup(p, 'distFilterType', 'bandpass'),
    (n) => [n.distFilter.type, n.distFilter.Q.value], ['bandpass', 0.5]],
  ['distFilterType low-pass: Q in decibels', (p) => clickGroup(p, 'distFilterType', 'lowpass'),
    (n) => [n.distFilter.type, n.distFilter.Q.value], ['lowpass', db(0.5)]],
  ['delayFeedback 0.6', (p) => typeInto(p, 'delayFeedback', '60'), (n) => [n.delayFeedbackGain.gain.value], [0.6]],
  ['delayTime 0.8', (p) => typeInto(p, 'delayTime', '800'), (n) => [n.delayNode.delayTime.value], [0.8]],
  ['delaySync on at 120 bpm, 1/4', (p) => clickSwitch(p, 'delaySync'), (n) => [n.delayNode.delayTime.value], [0.5]],
  ['delayDivision 1/8', (p) => pickSelect(p, 'delayDivision', '1/8'), (n) => [n.delayNode.delayTime.value], [0.25]],
  ['delayMix 0.3', (p) => typeInto(p, 'delayMix', '30'), (n) => [n.delayWet.gain.value, n.delayDry.gain.value], [0.3, 0.7]],
  ['delayOn off', (p) => clickSwitch(p, 'delayOn'), (n) => [n.delayWet.gain.value, n.delayDry.gain.value], [0, 1]],
  ['chorusRate 2', (p) => typeInto(p, 'chorusRate', '2'), (n) => [n.chorusLfo.frequency.value, n.chorusLfo2.frequency.value], [2, 2]],
  ['chorusDepth 1', (p) => typeInto(p, 'chorusDepth', '5'), (n) => [n.chorusLfoGain.gain.value, n.chorusLfoGain2.gain.value], [0.005, 0.005]],
  ['chorusMix 0.5', (p) => typeInto(p, 'chorusMix', '50'), (n) => [n.chorusWet.gain.value, n.chorusDry.gain.value], [0.5, 0.5]],
  ['flangerRate 0.5', (p) => typeInto(p, 'flangerRate', '0.5'), (n) => [n.flangerLfo.frequency.value], [0.5]],
  ['flangerDepth 1', (p) => typeInto(p, 'flangerDepth', '3'), (n) => [n.flangerLfoGain.gain.value], [0.003]],
  ['flangerFeedback 0.7', (p) => typeInto(p, 'flangerFeedback', '70'), (n) => [n.flangerFeedbackGain.gain.value], [0.7]],
  ['flangerMix 0.25', (p) => typeInto(p, 'flangerMix', '25'), (n) => [n.flangerWet.gain.value, n.flangerDry.gain.value], [0.25, 0.75]],
  ['flangerOn off', (p) => clickSwitch(p, 'flangerOn'), (n) => [n.flangerWet.gain.value, n.flangerDry.gain.value], [0, 1]],
  ['reverbPreDelay 120 ms', (p) => typeInto(p, 'reverbPreDelay', '120'), (n) => [n.reverbPreDelayNode.delayTime.value], [0.12]],
  ['reverbLowCut 200 Hz', (p) => typeInto(p, 'reverbLowCut', '200'), (n) => [n.reverbLowCutNode.frequency.value], [200]],
  ['reverbHighCut 5000 Hz', (p) => typeInto(p, 'reverbHighCut', '5000'), (n) => [n.reverbHighCutNode.frequency.value], [5000]],
  ['reverbWidth 0.5', (p) => typeInto(p, 'reverbWidth', '50'),
    (n) => [...n.reverbWidthDirect.map((g) => g.gain.value), ...n.reverbWidthCross.map((g) => g.gain.value)], [0.75, 0.75, 0.25, 0.25]],
  ['reverbFreeze on', (p) => clickSwitch(p, 'reverbFreeze'), (n) => [n.reverbFeed.gain.value], [0]],
  ['reverbFreeze off', (p) => clickSwitch(p, 'reverbFreeze'), (n) => [n.reverbFeed.gain.value], [1]],
  ['reverbDecay 3 s: a new impulse', (p) => typeInto(p, 'reverbDecay', '3000'),
    (n) => [n.reverbConvolver.buffer.length / n.reverbConvolver.context.sampleRate], [3]],
  ['reverbMix 0.6', (p) => typeInto(p, 'reverbMix', '60'), (n) => [n.reverbWet.gain.value, n.reverbDry.gain.value], [0.6, 0.4]],
  ['reverbOn off', (p) => clickSwitch(p, 'reverbOn'), (n) => [n.reverbWet.gain.value, n.reverbDry.gain.value], [0, 1]],
  ['eqLowType HP, 36 dB/oct', async (p) => { await clickGroup(p, 'eqLowType', 'highpass'); await clickGroup(p, 'eqLowSlope', '36'); },
    (n) => n.eqLowNodes.map((f) => f.type), ['highpass', 'highpass', 'highpass', 'lowshelf']],
  ['eqHighType LP', (p) => clickGroup(p, 'eqHighType', 'lowpass'), (n) => [n.eqHighNodes[0].type, n.eqHighNodes[1].type], ['lowpass', 'lowpass']],
  ['masterVolume -12 dB', (p) => typeInto(p, 'masterVolume', '-12'), (n) => [n.masterGain.gain.value], [Math.pow(10, -12 / 20)]],
];

test('each effect control reaches its nodes in the chain', async () => {
  const { page, errors } = await openBuilt();
  for (const [what, act, read, expected] of CONTROL_CASES) {
    await act(page);
    // Past the smoothing (10 ms, the freeze 20 ms): the page reads a node's value as the audio thread set it.
    const matches = (g, i) => (typeof expected[i] === 'number'
      ? Math.abs(g - expected[i]) < 1e-3 * Math.max(1, Math.abs(expected[i])) : g === expected[i]);
    const got = await readUntil(page, () => page.evaluate(`(${read.toString()})(window.__synthEffects.nodes)`),
      (values) => values.length === expected.length && values.every(matches));
    assert.equal(got.length, expected.length, what);
    got.forEach((g, i) => {
      if (typeof expected[i] === 'number') {
        assert.ok(matches(g, i), `${what}: ${g}, expected ${expected[i]}`);
      } else {
        assert.equal(g, expected[i], what);
      }
    });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('the chorus taps swing a quarter cycle apart around 12 ms and 18 ms', async () => {
  const { page } = await openBuilt({ offlineSeconds: 1.05 });
  await setParams(page, { chorusRate: 1, chorusDepth: 1 });
  // Record both swings: each LFO gain's output into one channel of the rendered output.
  const [l, r] = await page.evaluate(async () => {
    const n = window.__synthEffects.nodes;
    const ctx = window.__synth.ctx;
    const merge = ctx.createChannelMerger(2);
    n.chorusLfoGain.connect(merge, 0, 0);
    n.chorusLfoGain2.connect(merge, 0, 1);
    window.__synthEffects.nodes.masterGain.disconnect();
    merge.connect(ctx.destination);
    const out = await ctx.startRendering();
    return [Array.from(out.getChannelData(0)), Array.from(out.getChannelData(1))];
  });
  // Swing of +-5 ms; the second tap leads by a quarter cycle (cosine against sine).
  const peak = (x) => Math.max(...x.slice(at(0.05)));
  assert.ok(Math.abs(peak(l) - 0.005) < 2e-4 && Math.abs(peak(r) - 0.005) < 2e-4, `depth ${peak(l)} / ${peak(r)}`);
  const t0 = at(0.25);
  assert.ok(Math.abs(l[t0] - 0.005) < 2e-4 && Math.abs(r[t0]) < 2e-4, `a quarter cycle in: ${l[t0]} and ${r[t0]}`);
  const t1 = at(0.5);
  assert.ok(Math.abs(l[t1]) < 2e-4 && Math.abs(r[t1] + 0.005) < 2e-4, `half a cycle in: ${l[t1]} and ${r[t1]}`);
  const [b1, b2] = await page.evaluate(() => [window.__synthEffects.nodes.chorusDelay1.delayTime.value, window.__synthEffects.nodes.chorusDelay2.delayTime.value]);
  assert.ok(Math.abs(b1 - 0.012) < 1e-9 && Math.abs(b2 - 0.018) < 1e-9, `base delays ${b1} and ${b2}`);
  await page.close();
});

test('graph handles move the chain, and rewiring the chain redraws its graph', async () => {
  const { page, errors } = await openBuilt();
  const drag = async (selector, dx, dy) => {
    const box = await page.locator(selector).first().boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + dx, y + dy, { steps: 6 });
    await page.mouse.up();
  };
  // The node values once they have reached the parameters' (the audio thread sets them after the smoothing).
  const nodeValues = (read, reached) => readUntil(page,
    () => page.evaluate(`(${read.toString()})(window.__synthEffects.nodes, window.__synth.params)`), reached);

  await drag('#eqGraph .band-1', 40, -40);
  const eqReached = ([g, wg, f, wf]) => Math.abs(g - wg) < 1e-3 && Math.abs(f - wf) < 1e-2 * wf;
  const [gain, wantGain, freq, wantFreq] = await nodeValues((n, p) =>
    [n.eqLowMidFilter.gain.value, p.eqLowMidGain, n.eqLowMidFilter.frequency.value, p.eqLowMidFreq], eqReached);
  assert.ok(wantGain > 1, `the drag raised the band (${wantGain} dB)`);
  assert.ok(Math.abs(gain - wantGain) < 1e-3 && Math.abs(freq - wantFreq) < 1e-2 * wantFreq, `node ${gain} dB at ${freq} Hz`);

  await clickSwitch(page, 'distFilterOn');
  await drag('#distFilterGraph .dist-filter-node', -60, -30);
  const qFor = (res) => 20 * Math.log10(0.5 + Math.min(10, Math.max(0, res)) / 10 * 9.5);
  const [q, res, f, wantF] = await nodeValues((n, p) => [n.distFilter.Q.value, p.distFilterRes, n.distFilter.frequency.value, p.distFilterFreq],
    ([gq, r, gf, wf]) => Math.abs(gq - qFor(r)) < 1e-3 && Math.abs(gf - wf) < 1e-2 * wf);
  const wantQ = qFor(res);
  assert.ok(res > 0 && Math.abs(q - wantQ) < 1e-3, `pre-filter Q ${q} dB for resonance ${res}`);
  assert.ok(Math.abs(f - wantF) < 1e-2 * wantF, `pre-filter at ${f} Hz`);

  const curve = (id) => page.locator(`#${id} .eq-curve`).getAttribute('d');
  const flat = await curve('eqGraph');
  await clickGroup(page, 'eqLowType', 'highpass');
  assert.notEqual(await curve('eqGraph'), flat, 'the cut is drawn');
  const lowpass = await curve('distFilterGraph');
  await clickGroup(page, 'distFilterType', 'highpass');
  assert.notEqual(await curve('distFilterGraph'), lowpass, 'the new pre-filter type is drawn');
  assert.deepEqual(errors, []);
  await page.close();
});
