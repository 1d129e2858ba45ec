// The page's factory presets, read from the page script itself, and their native values as the bridge
// pushes them. Evaluates two self-contained pieces of WebUI/synth.js (the store and the factory table)
// and the bridge's relay lists of WebUI/juce-bridge.js in a bare context, so nothing is copied by hand.
//
//   node factory-presets.mjs OUT.json   writes { presets: [{ name, category, writtenOut, page, native }] }
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { WRITTEN_OUT } from './written-out-presets.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const webRoot = path.resolve(here, '..', '..', 'WebUI');

const BANNER = '// =====';

// The page's files have CRLF line ends; the sections are found line by line whatever the ends.
const splitLines = (text) => text.split(/\r?\n/);

// The text from the line starting with `start` up to the next line starting with any of `ends`.
function slice(source, start, ends, what) {
  const lines = splitLines(source);
  const from = lines.findIndex((l) => l.startsWith(start));
  if (from < 0) throw new Error(`${what}: "${start}" not found`);
  let to = lines.length;
  for (let i = from + 1; i < lines.length; i += 1) {
    if (ends.some((e) => lines[i].startsWith(e))) { to = i; break; }
  }
  return lines.slice(from, to).join('\n');
}

function sectionOf(source, name) {
  const lines = splitLines(source);
  const at = lines.findIndex((l) => l === `// ${name}`);
  if (at < 1 || !lines[at - 1].startsWith(BANNER)) throw new Error(`section ${name} not found in synth.js`);
  return slice(lines.slice(at + 2).join('\n'), '', [BANNER], name);
}

export function loadPageTables() {
  const synth = readFileSync(path.join(webRoot, 'synth.js'), 'utf8');
  const store = sectionOf(synth, 'STORE');
  const factory = slice(synth, '// --- Factory presets', ['// --- '], 'factory presets');
  const context = vm.createContext({ window: {}, console });
  const page = vm.runInContext(`${store}\n${factory}\n;({ PRESETS, CATEGORY_ORDER, PARAM_DEFAULTS })`, context);

  const bridge = readFileSync(path.join(webRoot, 'juce-bridge.js'), 'utf8');
  const lists = slice(bridge, 'const SLIDER_PARAM_IDS', ['function startBridge'], 'bridge lists');
  const relays = vm.runInContext(`${lists}\n;({ SLIDER_PARAM_IDS, comboParamChoices, TOGGLE_PARAM_IDS })`,
    vm.createContext({}));
  // Plain copies: values made in another context fail deepEqual's prototype check.
  return JSON.parse(JSON.stringify({ ...page, ...relays }));
}

// A page value set as the bridge pushes it: floats in their unit, a choice as its native index, a switch
// as 0 or 1. Page-only values (the XY pad) stay behind.
export function nativeValues(data, tables) {
  const out = {};
  for (const id of tables.SLIDER_PARAM_IDS) {
    if (typeof data[id] !== 'number') throw new Error(`${id}: ${data[id]} is not a number`);
    out[id] = data[id];
  }
  for (const [id, row] of Object.entries(tables.comboParamChoices)) {
    const index = row.indexOf(data[id]);
    if (index < 0) throw new Error(`${id}: ${JSON.stringify(data[id])} is not one of its choices`);
    out[id] = index;
  }
  for (const id of tables.TOGGLE_PARAM_IDS) out[id] = data[id] ? 1 : 0;
  return out;
}

export function loadFactoryPresets() {
  const tables = loadPageTables();
  return tables.PRESETS.map((p) => ({ name: p.name, category: p.category, writtenOut: Object.hasOwn(WRITTEN_OUT, p.name),
    page: p.data, native: nativeValues(p.data, tables) }));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: node factory-presets.mjs OUT.json');
    process.exit(2);
  }
  writeFileSync(out, JSON.stringify({ presets: loadFactoryPresets() }, null, 1));
}
