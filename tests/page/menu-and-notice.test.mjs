// The menu dialog with its update-check option and version, and the update notice shown once per load at
// the scheduled asks, against a stand-in native side with getViewState and setUpdateCheck.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage } from './harness.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

// Native getViewState answers with the replies in turn (the last one repeats); 'reject' fails the call.
function withViewState(replies) {
  return {
    init: (list) => {
      window.__viewStateCalls = 0;
      window.__updateCheckCalls = [];
      window.__vantBridge.getViewStateFn = () => {
        const reply = list[Math.min(window.__viewStateCalls, list.length - 1)];
        window.__viewStateCalls += 1;
        return reply === 'reject' ? Promise.reject(new Error('no answer')) : Promise.resolve(reply);
      };
      window.__vantBridge.setUpdateCheckFn = (enabled) => {
        window.__updateCheckCalls.push(enabled);
        return Promise.resolve(enabled);
      };
    },
    initArg: replies,
    // Time stands still from before the load until the test moves it.
    prepare: async (page) => {
      await page.clock.install({ time: 0 });
      await page.clock.pauseAt(1000);
    },
  };
}

const menuState = (page) => page.evaluate(() => {
  const overlays = document.querySelectorAll('.overlay');
  const o = overlays[0];
  if (!o) return { open: false, count: 0 };
  const notice = o.querySelector('#menuUpdateNotice');
  return {
    open: true,
    count: overlays.length,
    inBody: o.parentElement === document.body,
    heading: o.querySelector('.dialog h3').textContent,
    option: o.querySelector('label').textContent,
    checked: o.querySelector('#menuUpdateCheck').checked,
    notice: [notice.textContent, notice.classList.contains('menu-update'), notice.classList.contains('visible')],
    version: [o.querySelector('#menuVersion').textContent, o.querySelector('#menuVersion').className],
    close: [o.querySelector('#closeMenuOverlay').textContent, o.querySelector('#closeMenuOverlay').className],
  };
});

const toasts = (page) => page.evaluate(() => [...document.querySelectorAll('#update-toast')].map((t) => ({
  inSynth: t.parentElement === document.getElementById('synth'),
  lines: [...t.children].map((c) => c.textContent),
  elements: t.querySelectorAll('*').length,
  visible: t.classList.contains('visible'),
  clickable: t.classList.contains('clickable'),
})));

test('the menu opens with the update option ticked and the version, and closes by its button, the backdrop or Escape', async () => {
  const { page, errors } = await openPage(env, { observe: false });
  await page.locator('#btnMenu').click();
  assert.deepEqual(await menuState(page), {
    open: true,
    count: 1,
    inBody: true,
    heading: 'Menu',
    option: 'Waarschuw me als er een nieuwe versie beschikbaar is',
    checked: true,
    notice: ['', true, false],
    version: ['Vantaro v0.1.29', 'hint'],
    close: ['Sluiten', 'action'],
  });
  // A click inside the dialog keeps it; one on the dimmed backdrop closes it.
  await page.locator('.dialog h3').click();
  await page.locator('#menuVersion').click();
  assert.equal((await menuState(page)).open, true);
  await page.mouse.click(5, 5);
  assert.equal((await menuState(page)).open, false);
  await page.locator('#btnMenu').click();
  await page.locator('#closeMenuOverlay').click();
  assert.equal((await menuState(page)).open, false);
  await page.locator('#btnMenu').click();
  await page.keyboard.press('Escape');
  assert.equal((await menuState(page)).open, false);
  // In a plain browser the option only changes the page's own state.
  await page.locator('#btnMenu').click();
  await page.locator('#menuUpdateCheck').click();
  assert.equal((await menuState(page)).checked, false);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the update option calls setUpdateCheck with its new state each time it changes', async () => {
  const { page, errors } = await openPage(env, withViewState([{ version: '0.1.29', updateCheck: true, update: '' }]));
  await page.locator('#btnMenu').click();
  await page.locator('#menuUpdateCheck').click();
  await page.locator('#menuUpdateCheck').click();
  await page.locator('label:has(#menuUpdateCheck)').click();
  assert.deepEqual(await page.evaluate(() => window.__updateCheckCalls), [false, true, false]);
  // Closing and reopening shows the state the page keeps.
  await page.locator('#closeMenuOverlay').click();
  await page.locator('#btnMenu').click();
  assert.equal((await menuState(page)).checked, false);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a newer version reported at 2.5 s is announced once, and the notice stays until it is clicked', async () => {
  const { page, errors } = await openPage(env, withViewState([{ version: '0.1.29', updateCheck: true, update: '0.2.0' }]));
  assert.deepEqual(await toasts(page), []);
  await page.clock.runFor(2400);
  assert.deepEqual(await toasts(page), []);
  await page.clock.runFor(200);
  const shown = [{
    inSynth: true,
    lines: ['Vantaro 0.2.0 is beschikbaar', 'Je gebruikt nu 0.1.29.', 'click to dismiss'],
    elements: 3,
    visible: true,
    clickable: true,
  }];
  assert.deepEqual(await toasts(page), shown);
  // The second scheduled ask (9 s) does not ask again once announced; the notice keeps being shown.
  const asked = await page.evaluate(() => window.__viewStateCalls);
  await page.clock.runFor(60000);
  assert.deepEqual(await toasts(page), shown);
  assert.equal(await page.evaluate(() => window.__viewStateCalls), asked);
  // The menu shows the newer version too.
  await page.locator('#btnMenu').click();
  assert.deepEqual((await menuState(page)).notice, ['Vantaro 0.2.0 is beschikbaar.', true, true]);
  await page.locator('#closeMenuOverlay').click();
  await page.locator('#update-toast').click();
  assert.equal((await toasts(page))[0].visible, false);
  await page.clock.runFor(400);
  assert.deepEqual(await toasts(page), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('an update first reported at 9 s is announced then; a version-less reply says "deze versie"', async () => {
  const none = { version: '0.1.29', updateCheck: false, update: '' };
  // Replies in order: the version corner's ask at start-up, the ask at 2.5 s, the ask at 9 s.
  const { page } = await openPage(env, withViewState([none, none, { updateCheck: false, update: '0.3.0' }]));
  await page.clock.runFor(3000);
  assert.deepEqual(await toasts(page), []);
  await page.locator('#btnMenu').click();
  assert.equal((await menuState(page)).checked, false, 'the option follows the native switch');
  await page.locator('#closeMenuOverlay').click();
  await page.clock.runFor(6500);
  assert.deepEqual((await toasts(page)).map((t) => t.lines), [['Vantaro 0.3.0 is beschikbaar', 'Je gebruikt nu deze versie.', 'click to dismiss']]);
  await page.close();
});

test('a failing getViewState leaves the page without a notice and without errors', async () => {
  const { page, errors } = await openPage(env, withViewState(['reject']));
  await page.clock.runFor(10000);
  assert.deepEqual(await toasts(page), []);
  assert.equal(await page.evaluate(() => window.__viewStateCalls), 3);
  await page.locator('#btnMenu').click();
  assert.equal((await menuState(page)).checked, true);
  assert.deepEqual(errors, []);
  await page.close();
});

test('version and update texts from the native side are shown as text, never as markup', async () => {
  const version = '<img src=x onerror="window.__pwned=1">';
  const update = '<b>9.9</b>';
  const { page, errors } = await openPage(env, withViewState([{ version, updateCheck: true, update }]));
  await page.clock.runFor(2600);
  assert.deepEqual((await toasts(page))[0].lines, [`Vantaro ${update} is beschikbaar`, `Je gebruikt nu ${version}.`, 'click to dismiss']);
  assert.equal((await toasts(page))[0].elements, 3);
  assert.equal(await page.locator('#version').textContent(), 'v' + version);
  await page.locator('#btnMenu').click();
  const menu = await menuState(page);
  assert.deepEqual(menu.version[0], 'Vantaro v' + version);
  assert.deepEqual(menu.notice[0], `Vantaro ${update} is beschikbaar.`);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#synth img[src="x"], .overlay img, .overlay b, #update-toast b').length), 0);
  await page.clock.runFor(100);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(errors, []);
  await page.close();
});
