// The wheel panel's looping video. A web view whose media player cannot load the page's own addresses
// reports a media error: the page then fetches the file like any other and plays it from its bytes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, openPage, nextFrames } from './harness.mjs';
import { openHostedPage } from './fake-native.mjs';

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

const videoState = (page) => page.evaluate(() => {
  const v = document.querySelector('video.wheel-raster');
  return { src: v.src, playing: !v.paused && v.readyState >= 2, muted: v.muted, loop: v.loop, error: !!v.error };
});

async function playingState(page) {
  await page.waitForFunction(() => {
    const v = document.querySelector('video.wheel-raster');
    return v && !v.paused && v.readyState >= 2 && v.currentTime > 0;
  }, null, { timeout: 10000 });
  return videoState(page);
}

test('the video plays muted and looping from its own file where the browser can load it', async () => {
  const { page, errors } = await openPage(env, { observe: false });
  const state = await playingState(page);
  assert.match(state.src, /\/img\/raster\.mp4$/);
  assert.equal(state.muted, true);
  assert.equal(state.loop, true);
  assert.deepEqual(errors, []);
  await page.close();
});

// When the page asks for the video's file, against the start-up's own marks (all in the page's clock).
const videoRequestAgainstStartup = (page) => page.evaluate(() => {
  const mark = (name) => (performance.getEntriesByName('vantaro:' + name, 'mark')[0] || {}).startTime ?? null;
  const file = performance.getEntriesByType('resource').find((e) => /\/img\/raster\.mp4$/.test(e.name));
  return { requested: file ? file.startTime : null, domContentLoaded: performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
    valuesApplied: mark('params-applied'), painted: mark('params-painted') };
});

test('the video is asked for only after the first frame, hosted after the frame with the engine\'s values', async () => {
  const { page, errors } = await openPage(env, { observe: false });
  await playingState(page);
  const preview = await videoRequestAgainstStartup(page);
  assert.ok(preview.painted !== null && preview.requested !== null, JSON.stringify(preview));
  assert.ok(preview.requested >= preview.painted && preview.painted >= preview.domContentLoaded, JSON.stringify(preview));
  assert.deepEqual(errors, []);
  await page.close();

  const hosted = await openHostedPage(env);
  await playingState(hosted.page);
  const order = await videoRequestAgainstStartup(hosted.page);
  assert.ok(order.valuesApplied !== null && order.painted !== null && order.requested !== null, JSON.stringify(order));
  assert.ok(order.requested >= order.painted && order.painted >= order.valuesApplied, JSON.stringify(order));
  assert.deepEqual(hosted.errors, []);
  await hosted.page.close();
});

test('a video the media player cannot load is fetched and played from its bytes', async () => {
  const { page, errors } = await openPage(env, {
    observe: false,
    // The media player's own request fails, as WebKit's does for the web view's scheme; a fetch goes through.
    prepare: (p) => p.route('**/img/raster.mp4', (route) =>
      (route.request().resourceType() === 'media' ? route.fulfill({ status: 404 }) : route.continue())),
  });
  const state = await playingState(page);
  assert.match(state.src, /^blob:/);
  assert.equal(state.muted, true);
  assert.equal(state.loop, true);
  assert.equal(state.error, false);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a video whose file cannot be fetched either leaves the dark screen and no script error', async () => {
  const { page, errors } = await openPage(env, {
    observe: false,
    prepare: (p) => p.route('**/img/raster.mp4', (route) => route.fulfill({ status: 404 })),
  });
  await page.waitForFunction(() => !!document.querySelector('video.wheel-raster').error);
  await nextFrames(page);   // what the page does on the error has run
  const state = await videoState(page);
  assert.match(state.src, /\/img\/raster\.mp4$/);
  assert.deepEqual(errors, []);
  await page.close();
});
