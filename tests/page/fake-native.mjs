// A stand-in for the plug-in's native side, spoken to through JUCE's own page module (juce/index.js, served
// from the JUCE tree as the build copies it). It answers JUCE's protocol as the editor does: the relay
// names and native function names in window.__JUCE__.initialisationData, each relay's properties and value
// on "requestInitialUpdate", and a "__juce__complete" reply to every "__juce__invoke". The relays and
// ranges come from the editor's ID lists and the parameter catalogue, so the page is checked against them.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const juceScripts = path.join(repo, '.deps', 'juce', 'modules', 'juce_gui_extra', 'native', 'javascript');

export const NATIVE_FUNCTIONS = ['noteOn', 'noteOff', 'patchConnect', 'patchDisconnect', 'patchClear', 'panic',
  'giveFocusToHost', 'isStandalone', 'getAllParams', 'getPatchConnections', 'getViewState', 'setUpdateCheck'];

const TEMPO_DIVISION_COUNT = 7;

function stringsIn(text) {
  return [...text.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
}

// The editor's three relay lists, by kind.
export async function editorParamLists() {
  const source = await readFile(path.join(repo, 'Source', 'BridgeParameterIds.cpp'), 'utf8');
  const list = (name) => {
    const m = new RegExp(`${name}\\s*\\{([^}]*)\\}`).exec(source);
    if (!m) throw new Error(`${name} not found in BridgeParameterIds.cpp`);
    return stringsIn(m[1]);
  };
  return { sliders: list('sliderParamIds'), combos: list('comboParamIds'), toggles: list('toggleParamIds') };
}

// Floats: range, step and skew; choices: their labels; switches: their defaults. From the catalogue.
export async function catalogue() {
  const source = await readFile(path.join(repo, 'Source', 'ParameterCatalogue.cpp'), 'utf8');
  const labels = {};
  for (const m of source.matchAll(/const char\* (\w+)\[\]\s*=\s*\{([^}]*)\}/g)) labels[m[1]] = stringsIn(m[2]);
  const num = (s) => (s === undefined ? undefined : parseFloat(s));
  const floats = {};
  for (const m of source.matchAll(/fl \("(\w+)", "[^"]*", ([-\d.]+)f, ([-\d.]+)f, ([-\d.]+)f(?:, ([-\d.]+)f)?(?:, ([-\d.]+)f)?\)/g)) {
    floats[m[1]] = { start: num(m[2]), end: num(m[3]), value: num(m[4]), interval: num(m[5]) ?? 0, skew: num(m[6]) ?? 1 };
  }
  const choices = {};
  for (const m of source.matchAll(/ch \("(\w+)", "[^"]*", (\w+), (\d+)\)/g)) {
    const names = labels[m[2]].length ? labels[m[2]] : Array.from({ length: TEMPO_DIVISION_COUNT }, (_, i) => `div${i}`);
    choices[m[1]] = { choices: names, index: Number(m[3]) };
  }
  const toggles = {};
  for (const m of source.matchAll(/sw \("(\w+)", "[^"]*", (true|false)\)/g)) toggles[m[1]] = m[2] === 'true';
  return { floats, choices, toggles };
}

// Runs in the page before any page script. Records every relay value the page sets and every native call;
// replies come from window.__native.replies (a name missing there replies void; 'never' never replies).
function installFakeNative(config) {
  // pending: the replies and relay updates sent and not yet delivered to the page.
  const native = { calls: [], relayValues: [], replies: config.replies, warnings: [], pending: 0 };
  window.__native = native;
  const deliver = (eventId, payload) => {
    native.pending += 1;
    setTimeout(() => {
      native.pending -= 1;
      window.__JUCE__.backend.emitByBackend(eventId, JSON.stringify(payload));
    }, 0);
  };
  const relays = new Map();
  for (const [id, r] of Object.entries(config.sliders)) relays.set('__juce__slider' + id, { kind: 'slider', id, ...r });
  for (const [id, r] of Object.entries(config.combos)) relays.set('__juce__comboBox' + id, { kind: 'comboBox', id, ...r });
  for (const [id, r] of Object.entries(config.toggles)) relays.set('__juce__toggle' + id, { kind: 'toggle', id, ...r });
  const originalWarn = console.warn.bind(console);
  console.warn = (...args) => { native.warnings.push(args.map(String).join(' ')); originalWarn(...args); };

  window.__JUCE__ = {
    initialisationData: {
      __juce__platform: ['linux'],
      __juce__functions: config.functions,
      __juce__registeredGlobalEventIds: [],
      __juce__sliders: Object.keys(config.sliders),
      __juce__toggles: Object.keys(config.toggles),
      __juce__comboBoxes: Object.keys(config.combos),
    },
    postMessage(text) {
      const { eventId, payload } = JSON.parse(text);
      if (eventId === '__juce__invoke') {
        native.calls.push([payload.name, payload.params]);
        const reply = native.replies[payload.name];
        if (reply === 'never') return;
        deliver('__juce__complete', { promiseId: payload.resultId, result: reply === undefined ? null : reply });
        return;
      }
      const relay = relays.get(eventId);
      if (!relay) return;
      if (payload.eventType === 'requestInitialUpdate') {
        if (relay.kind === 'slider') {
          const { start, end, skew, interval } = relay;
          deliver(eventId, { eventType: 'propertiesChanged', start, end, skew, interval, name: relay.id, label: '',
            numSteps: interval > 0 ? Math.floor((end - start) / interval) + 1 : 0x7fffffff, parameterIndex: -1 });
          deliver(eventId, { eventType: 'valueChanged', value: relay.value });
        } else if (relay.kind === 'comboBox') {
          deliver(eventId, { eventType: 'propertiesChanged', name: relay.id, parameterIndex: -1, choices: relay.choices });
          deliver(eventId, { eventType: 'valueChanged', value: relay.index / (relay.choices.length - 1) });
        } else {
          deliver(eventId, { eventType: 'propertiesChanged', name: relay.id, parameterIndex: -1 });
          deliver(eventId, { eventType: 'valueChanged', value: relay.value });
        }
      } else if (payload.eventType === 'valueChanged') {
        native.relayValues.push([relay.kind, relay.id, payload.value]);
      }
    },
  };
}

// The relay configuration of the editor: every listed ID with its catalogue range or choices.
export async function editorRelays() {
  const lists = await editorParamLists();
  const cat = await catalogue();
  const pick = (ids, table, fallback) => Object.fromEntries(ids.map((id) => [id, table[id] ?? fallback(id)]));
  const missing = (id) => { throw new Error(`${id} is not in the catalogue`); };
  return {
    sliders: pick(lists.sliders, cat.floats, missing),
    combos: pick(lists.combos, cat.choices, missing),
    toggles: Object.fromEntries(lists.toggles.map((id) => [id, { value: cat.toggles[id] }])),
  };
}

// Serves JUCE's page module under juce/ as the build does.
async function routeJuceScripts(page) {
  await page.route('**/juce/*.js', async (route) => {
    const name = path.basename(new URL(route.request().url()).pathname);
    try {
      const body = await readFile(path.join(juceScripts, name), 'utf8');
      await route.fulfill({ status: 200, contentType: 'text/javascript', body });
    } catch {
      await route.fulfill({ status: 404, body: '' });
    }
  });
}

// Opens the page as the plug-in's web view shows it, with the real bridge module and JUCE's module,
// against the stand-in native side. `replies` maps native function names to their replies;
// prepare(page) runs before the page loads (a fake clock, for instance).
export async function openHostedPage(env, { replies = {}, beforeLoad, prepare } = {}) {
  const page = await env.context.newPage();
  if (prepare) await prepare(page);
  const errors = [];
  const consoleErrors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('console', (msg) => {
    if (msg.type() !== 'error') return;
    if (/^Failed to load resource: .*404/.test(msg.text())) return;
    consoleErrors.push(msg.text());
  });
  const relays = await editorRelays();
  await page.addInitScript(installFakeNative, { ...relays, functions: NATIVE_FUNCTIONS, replies });
  if (beforeLoad) await page.addInitScript(beforeLoad);
  await routeJuceScripts(page);
  await page.goto(env.server.url, { waitUntil: 'load' });
  try {
    await page.waitForSelector('.knob-readout');
    await page.waitForFunction(() => !!window.__vantBridge);
  } catch (err) {
    throw new Error(`hosted page did not start (${err.message}); errors: ${[...errors, ...consoleErrors].join(' | ')}`);
  }
  return { page, errors, consoleErrors, relays };
}

// Opens the page hosted with a bridge of the test's own (the bridge module is replaced by `bridgeSource`,
// which must set window.__vantBridge), for page behaviour against odd native answers.
export async function openPageWithBridge(env, bridgeSource, { beforeLoad } = {}) {
  const page = await env.context.newPage();
  const errors = [];
  const consoleErrors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('console', (msg) => {
    if (msg.type() !== 'error') return;
    if (/^Failed to load resource: .*404/.test(msg.text())) return;
    consoleErrors.push({ text: msg.text(), args: msg.args() });
  });
  await page.addInitScript(() => { window.__JUCE__ = {}; window.__calls = []; });
  if (beforeLoad) await page.addInitScript(beforeLoad);
  await page.route('**/juce-bridge.js', (route) =>
    route.fulfill({ status: 200, contentType: 'text/javascript', body: bridgeSource }));
  await page.goto(env.server.url, { waitUntil: 'load' });
  await page.waitForSelector('.knob-readout');
  return { page, errors, consoleErrors };
}

// Native calls of one function, as argument lists, in call order.
export async function nativeCalls(page, name) {
  return page.evaluate((n) => window.__native.calls.filter(([k]) => k === n).map(([, a]) => a), name);
}

// Every native call, names and arguments, in order (optionally only those named).
export async function allNativeCalls(page, names) {
  return page.evaluate((only) => window.__native.calls.filter(([k]) => !only || only.includes(k)), names || null);
}

export async function relayValues(page) {
  return page.evaluate(() => window.__native.relayValues.slice());
}

export async function clearNativeRecord(page) {
  await page.evaluate(() => { window.__native.calls.length = 0; window.__native.relayValues.length = 0; });
}

// Lets the page's pending native replies run, and what the page does on them: returns when, after a turn
// of the page's event loop and two of its frames, no reply is on its way (any more). Not for a page whose
// clock stands still.
export async function settle(page) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const quiet = await page.evaluate(() => new Promise((resolve) => {
      const look = () => resolve(!window.__native || window.__native.pending === 0);
      setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(look)), 0);
    }));
    if (quiet) return;
    if (Date.now() > deadline) throw new Error('native replies still on their way after 20 s');
  }
}
