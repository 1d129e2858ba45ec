// The patch bay: clicking two jacks makes a cable from the source to the destination, a click on a cabled
// jack removes it, the jacks carry their selected and connected marks, the cables are drawn as curves from
// jack to jack, and every change reaches the native side (hosted) or the preview voices (plain browser).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage } from './harness.mjs';
import { openHostedPage, nativeCalls, clearNativeRecord, settle } from './fake-native.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const IDLE = 'Klik een jack, klik dan een tweede om te patchen';

const jack = (page, name) => page.locator(`.module-patchbay .jack[data-jack="${name}"]`);
const hint = (page) => page.locator('#patchbayHint').textContent();
const marks = (page) => page.evaluate(() => {
  const names = (cls) => [...document.querySelectorAll(`.module-patchbay .jack.${cls}`)].map((j) => j.dataset.jack).sort();
  return { selected: names('selected'), connected: names('connected'), cables: document.querySelectorAll('#cableLayer path').length };
});

test('an out jack and an in jack make one cable from the source, whichever is clicked first', async () => {
  const { page, errors } = await openHostedPage(env);
  assert.equal(await hint(page), IDLE);
  await jack(page, 'OSC1').click();
  assert.equal(await hint(page), 'Verbind OSC1 met een andere jack\u2026');
  assert.deepEqual(await marks(page), { selected: ['OSC1'], connected: [], cables: 0 });
  await jack(page, 'PITCH1').click();
  assert.equal(await hint(page), IDLE);
  assert.deepEqual(await marks(page), { selected: [], connected: ['OSC1', 'PITCH1'], cables: 1 });

  await jack(page, 'LPF_IN').click();
  assert.equal(await hint(page), 'Verbind LPF_IN met een andere jack\u2026');
  await jack(page, 'LFO1_OUT').click();
  assert.deepEqual(await marks(page), { selected: [], connected: ['LFO1_OUT', 'LPF_IN', 'OSC1', 'PITCH1'], cables: 2 });
  assert.deepEqual(await nativeCalls(page, 'patchConnect'), [['OSC1', 'PITCH1'], ['LFO1_OUT', 'LPF_IN']]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a second jack of the same kind keeps the first selected; the same jack again ends the selection', async () => {
  const { page } = await openHostedPage(env);
  await jack(page, 'OSC1').click();
  await jack(page, 'SUB').click();
  assert.equal(await hint(page), 'Verbind een OUT met een IN jack');
  assert.deepEqual(await marks(page), { selected: ['OSC1'], connected: [], cables: 0 });
  await jack(page, 'PITCH1').click();
  assert.deepEqual(await nativeCalls(page, 'patchConnect'), [['OSC1', 'PITCH1']]);

  await jack(page, 'MOD3').click();
  await jack(page, 'MIX_IN').click();
  assert.equal(await hint(page), 'Verbind een OUT met een IN jack');
  await jack(page, 'MOD3').click();
  assert.equal(await hint(page), IDLE);
  assert.deepEqual(await marks(page), { selected: [], connected: ['OSC1', 'PITCH1'], cables: 1 });
  assert.equal((await nativeCalls(page, 'patchConnect')).length, 1);
  await page.close();
});

test('a click on a cabled jack removes that cable and ends a pending selection without making a new one', async () => {
  const { page } = await openHostedPage(env);
  await jack(page, 'OSC1').click();
  await jack(page, 'PITCH1').click();
  await jack(page, 'OSC2').click();
  await jack(page, 'PITCH1').click();
  assert.equal(await hint(page), IDLE);
  assert.deepEqual(await marks(page), { selected: [], connected: [], cables: 0 });
  assert.deepEqual(await nativeCalls(page, 'patchConnect'), [['OSC1', 'PITCH1']]);
  assert.deepEqual(await nativeCalls(page, 'patchDisconnect'), [['OSC1', 'PITCH1']]);
  await page.close();
});

test('either end removes a cable; a jack keeps its mark while another restored cable still touches it', async () => {
  const { page } = await openHostedPage(env, {
    replies: { getPatchConnections: [['LFO1_OUT', 'PITCH1'], ['LFO1_OUT', 'MOD3'], ['VEL', 'MOD3']] },
  });
  await page.waitForSelector('.jack.connected');
  await clearNativeRecord(page);
  await jack(page, 'MOD3').click();              // the first cable on MOD3 in list order
  assert.deepEqual(await marks(page), { selected: [], connected: ['LFO1_OUT', 'MOD3', 'PITCH1', 'VEL'], cables: 2 });
  await jack(page, 'LFO1_OUT').click();          // LFO1_OUT to PITCH1
  assert.deepEqual(await marks(page), { selected: [], connected: ['MOD3', 'VEL'], cables: 1 });
  await jack(page, 'MOD3').click();
  assert.deepEqual(await marks(page), { selected: [], connected: [], cables: 0 });
  assert.deepEqual(await nativeCalls(page, 'patchDisconnect'), [['LFO1_OUT', 'MOD3'], ['LFO1_OUT', 'PITCH1'], ['VEL', 'MOD3']]);
  await page.close();
});

test('a restored pair with a name outside the patch bay is refused: nothing recorded, drawn or sent', async () => {
  const { page } = await openHostedPage(env, {
    replies: { getPatchConnections: [['osc1', 'PITCH1'], ['OSC1', 'FOO'], ['PITCH1', 'OSC1'], ['OSC1 ', 'PITCH1'], ['GATE', 'VCA_IN']] },
  });
  await page.waitForSelector('.jack.connected');
  assert.deepEqual(await marks(page), { selected: [], connected: ['GATE', 'VCA_IN'], cables: 1 });
  assert.deepEqual(await nativeCalls(page, 'patchConnect'), [['GATE', 'VCA_IN']]);
  await page.close();
});

// Every drawn cable in screen coordinates (through the layer's own transform) next to its jacks' centres.
const drawing = (page) => page.evaluate(() => {
  const panel = document.querySelector('.module-patchbay');
  const layer = document.getElementById('cableLayer');
  const box = panel.getBoundingClientRect();
  const centre = (name) => {
    const r = panel.querySelector(`.jack[data-jack="${name}"]`).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  };
  const root = getComputedStyle(document.documentElement);
  return {
    viewBox: layer.getAttribute('viewBox'),
    box: [box.width, box.height],
    tokens: ['--data-4', '--data-3', '--data-2', '--data-1'].map((t) => root.getPropertyValue(t).trim()),
    paths: [...layer.querySelectorAll('path')].map((p) => {
      const m = p.getScreenCTM();
      const onScreen = (pt) => [pt.x * m.a + pt.y * m.c + m.e, pt.x * m.b + pt.y * m.d + m.f];
      const nums = p.getAttribute('d').match(/-?[\d.]+(e-?\d+)?/g).map(Number);
      return {
        start: onScreen(p.getPointAtLength(0)),
        end: onScreen(p.getPointAtLength(p.getTotalLength())),
        local: nums,
        stroke: p.getAttribute('stroke'), width: p.getAttribute('stroke-width'),
        fill: p.getAttribute('fill'), opacity: p.getAttribute('opacity'),
      };
    }),
    centres: Object.fromEntries([...panel.querySelectorAll('.jack')].map((j) => [j.dataset.jack, centre(j.dataset.jack)])),
  };
});

const FIVE_CABLES = [['OSC1', 'PITCH1'], ['LFO1_OUT', 'MOD3'], ['ENV_OUT', 'PITCH2'], ['KYBD', 'MIX_IN'], ['NOISE', 'VCA_IN']];

function assertNear(actual, expected, what) {
  assert.ok(Math.abs(actual[0] - expected[0]) < 0.75 && Math.abs(actual[1] - expected[1]) < 0.75,
    `${what}: ${actual} is not at ${expected}`);
}

test('cables run from jack centre to jack centre, bow upward by 40, 50, 60 in turn and take the four colours in turn, at every zoom', async () => {
  const { page } = await openHostedPage(env, { replies: { getPatchConnections: FIVE_CABLES } });
  await page.waitForSelector('.jack.connected');
  for (const zoom of ['1', '0.8']) {
    await page.evaluate((z) => { document.documentElement.style.zoom = z; window.__redrawCables(); }, zoom);
    const d = await drawing(page);
    assert.equal(d.paths.length, 5);
    assert.equal(d.viewBox, `0 0 ${d.box[0]} ${d.box[1]}`);
    d.paths.forEach((p, i) => {
      const [src, dst] = FIVE_CABLES[i];
      assertNear(p.start, d.centres[src], `zoom ${zoom}, cable ${i} starts at ${src}`);
      assertNear(p.end, d.centres[dst], `zoom ${zoom}, cable ${i} ends at ${dst}`);
      // M x1 y1 C x1 midY x2 midY x2 y2
      const [x1, y1, cx1, cy1, cx2, cy2, x2, y2] = p.local;
      assert.equal(cx1, x1);
      assert.equal(cx2, x2);
      assert.equal(cy1, cy2);
      assert.ok(Math.abs(cy1 - ((y1 + y2) / 2 - 40 - (i % 3) * 10)) < 1e-9, `cable ${i} bows by ${40 + (i % 3) * 10}`);
      assert.equal(p.stroke, d.tokens[i % 4], `cable ${i} colour`);
      assert.deepEqual([p.width, p.fill, p.opacity], ['3', 'none', '0.85']);
    });
    assert.equal(d.paths[4].stroke, d.paths[0].stroke, 'the fifth cable takes the first one\'s colour');
  }

  // A cable whose jack is not in the markup is not drawn, and the others keep their list colours.
  await page.evaluate(() => {
    document.documentElement.style.zoom = '';
    document.querySelector('.jack[data-jack="LFO1_OUT"]').remove();
    window.__redrawCables();
  });
  const d = await drawing(page);
  assert.deepEqual(d.paths.map((p) => p.stroke), [d.tokens[0], d.tokens[2], d.tokens[3], d.tokens[0]]);
  await page.close();
});

// Records every Web Audio connection the page makes, so the preview wiring of a cable can be seen.
function recordAudioConnections() {
  window.__wiring = [];
  const { connect, disconnect } = AudioNode.prototype;
  AudioNode.prototype.connect = function (dest, ...rest) {
    window.__wiring.push(['connect', this, dest]);
    return connect.call(this, dest, ...rest);
  };
  AudioNode.prototype.disconnect = function (...args) {
    window.__wiring.push(['disconnect', this, args[0]]);
    return disconnect.apply(this, args);
  };
}

// Which voice input each recorded wiring reached, from how many distinct sources.
const wiringIntoVoices = (page, input) => page.evaluate((member) => {
  const voices = window.__synth.voices;
  const hits = window.__wiring.filter(([, , dest]) => voices.some((v) => v[member] === dest));
  return {
    ops: [...new Set(hits.map(([op]) => op))],
    voices: hits.map(([, , dest]) => voices.findIndex((v) => v[member] === dest)).sort(),
    sources: new Set(hits.map(([, src]) => src)).size,
  };
}, input);

test('in a plain browser a cable wires its source into that input of all eight preview voices, and unwires it', async () => {
  const { page, errors } = await openPage(env, { observe: false });
  await page.evaluate(recordAudioConnections);
  await jack(page, 'NOISE').click();           // the first gesture builds the preview graph
  await page.evaluate(() => { window.__wiring.length = 0; });
  await jack(page, 'MIX_IN').click();
  assert.deepEqual(await wiringIntoVoices(page, 'sumNode'), { ops: ['connect'], voices: [0, 1, 2, 3, 4, 5, 6, 7], sources: 1 });

  await page.evaluate(() => { window.__wiring.length = 0; });
  await jack(page, 'VEL').click();
  await jack(page, 'HPF_IN').click();
  assert.deepEqual(await wiringIntoVoices(page, 'filterModGain'), { ops: ['connect'], voices: [0, 1, 2, 3, 4, 5, 6, 7], sources: 1 });

  await page.evaluate(() => { window.__wiring.length = 0; });
  await jack(page, 'NOISE').click();
  assert.deepEqual(await wiringIntoVoices(page, 'sumNode'), { ops: ['disconnect'], voices: [0, 1, 2, 3, 4, 5, 6, 7], sources: 1 });
  assert.deepEqual(await marks(page), { selected: [], connected: ['HPF_IN', 'VEL'], cables: 1 });
  assert.deepEqual(errors, []);
  await page.close();
});

test('hosted, cables made before the preview exists are recorded, drawn and sent; removing them undoes nothing in the preview', async () => {
  const { page, errors } = await openHostedPage(env, {
    replies: { getPatchConnections: [['TRIG', 'MOD4']] },
    beforeLoad: recordAudioConnections,
  });
  await page.waitForSelector('.jack.connected');
  assert.equal(await page.evaluate(() => typeof window.__synth), 'undefined', 'no preview graph yet');
  await jack(page, 'MOD4').click();
  await settle(page);
  assert.deepEqual(await marks(page), { selected: [], connected: [], cables: 0 });
  assert.deepEqual(await nativeCalls(page, 'patchDisconnect'), [['TRIG', 'MOD4']]);
  assert.deepEqual(errors, []);
  await page.close();
});
