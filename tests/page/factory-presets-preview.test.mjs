// Every factory preset in the browser preview: loaded through the preset bar with the preview running,
// a held chord sounds, stays finite with no runaway (feedback, resonance), and the page reports no fault.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage } from './harness.mjs';
import { FACTORY } from './preset-page.mjs';

let env;
before(async () => { env = await startBrowser({ extraArgs: ['--autoplay-policy=no-user-gesture-required'] }); });
after(async () => { await env.close(); });

// Records the node that feeds the audio output, to listen to what the preview plays.
const PROBE = () => {
  window.__destFeeds = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) window.__destFeeds.push(this);
    return connect.call(this, target, ...rest);
  };
};

// Peak and RMS of the output over 4096 samples, `ms` of rendered audio after the chord starts; the chord
// is then released and left to die away.
function listen(page, ms) {
  return page.evaluate(async (wait) => {
    const s = window.__synth;
    const node = window.__destFeeds[0];
    const an = s.ctx.createAnalyser();
    an.fftSize = 4096;
    node.connect(an);
    for (const n of [60, 64, 67]) s.noteOn(n, 0.8);
    // Rendered audio, not wall time: a busy machine renders it later than the clock says.
    const from = s.ctx.currentTime;
    while (s.ctx.currentTime - from < wait / 1000) await new Promise((r) => setTimeout(r, 5));
    const buf = new Float32Array(an.fftSize);
    an.getFloatTimeDomainData(buf);
    for (const n of [60, 64, 67]) s.noteOff(n);
    node.disconnect(an);
    let peak = 0;
    let sum = 0;
    for (const v of buf) { peak = Math.max(peak, Math.abs(v)); sum += v * v; }
    return { peak, rms: Math.sqrt(sum / buf.length), finite: buf.every(Number.isFinite) };
  }, ms);
}

test('every factory preset sounds in the preview: a held chord is heard, finite and without a fault', async () => {
  const { page, errors } = await openPage(env, { observe: false, init: PROBE });
  await page.locator('#btnPower').click();
  await page.waitForFunction(() => window.__synth && window.__synth.ctx && window.__destFeeds.length > 0);
  const quiet = [];
  for (let i = 0; i < FACTORY.length; i += 1) {
    if (i > 0) await page.locator('#presetNext').click();
    assert.equal(await page.locator('#presetName').textContent(), FACTORY[i].name);
    const heard = await listen(page, 450);
    assert.ok(heard.finite, `${FACTORY[i].name}: finite`);
    // Loud noise chords reach a few times full scale in the preview; a runaway goes far beyond.
    assert.ok(heard.peak < 10, `${FACTORY[i].name}: no runaway, peak ${heard.peak}`);
    if (!(heard.rms > 1e-4)) quiet.push(`${FACTORY[i].name} (${heard.rms})`);
    await page.evaluate(() => window.__synth.noteOff && [60, 64, 67].forEach((n) => window.__synth.noteOff(n)));
    await page.evaluate(async () => {      // 60 ms of the release rendered
      const from = window.__synth.ctx.currentTime;
      while (window.__synth.ctx.currentTime - from < 0.06) await new Promise((r) => setTimeout(r, 5));
    });
  }
  assert.deepEqual(quiet, []);
  assert.deepEqual(errors, []);
  await page.close();
});
