// The site in headless Chromium: what a person sees in the static stretch and after a key,
// SKEW from the query string, Ctrl+C as Ctrl-Break, and nothing thrown or logged as an error.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');
const {Browser, serve} = require('./browser.js');

const site = process.env.WXOWL_SITE || path.join(__dirname, '../../build-web/site');
const shots = process.env.WXOWL_SHOTS || path.join(site, '../shots');
let server, browser;

// A browser that stops answering must fail the test, not hold the whole suite.
setTimeout(() => {
  console.error('page test: no end after 180 s');
  process.exit(1);
}, 180000).unref();

before(async () => {
  server = await serve(site);
  browser = await Browser.launch();
  fs.mkdirSync(shots, {recursive: true});
});
after(async () => {
  await browser.close();
  await server.close();
});

// The pixels of a screenshot inside the fraction box [x0, x1) x [y0, y1) of the picture.
function region(shot, x0, y0, x1, y1) {
  const out = [];
  for (let y = Math.floor(y0 * shot.height); y < Math.floor(y1 * shot.height); ++y)
    for (let x = Math.floor(x0 * shot.width); x < Math.floor(x1 * shot.width); ++x) {
      const i = (y * shot.width + x) * 4;
      out.push([shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]]);
    }
  return out;
}
const share = (pixels, f) => pixels.filter(f).length / pixels.length;
const green = ([r, g, b]) => g > r + 30 && g > b + 30;
const red = ([r, g, b]) => r > g + 60 && r > b + 60;
const blue = ([r, g, b]) => b > 140 && r < 60 && g < 60;
// The static's four greys (red equal to green, blue at least as strong), blended or not.
const staticGrey = ([r, g, b]) => Math.abs(r - g) <= 2 && b >= r - 2;

async function shot(page, name) {
  const s = await page.shot('#screen');
  fs.writeFileSync(path.join(shots, name + '.png'), s.png);
  return s;
}

function assertClean(page) {
  assert.deepStrictEqual(page.errors, [], 'the page threw or logged errors');
}

describe('the page', {concurrency: true}, () => {
  test('the show: static over the face, the glow, and a key moves it on to the red', async () => {
    const page = await browser.open(server.url + 'index.html');
    assert.match(await page.eval('document.title'), /WX-OWL/);
    await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
    await new Promise((r) => setTimeout(r, 2000));

    const still = await shot(page, 'static');
    const face = region(still, 0.3, 0.1, 0.7, 0.8);
    assert.strictEqual(share(face, staticGrey), 1, 'the face shows only the static greys');
    assert.ok(new Set(face.map((p) => p.join())).size >= 4, 'the static twinkles in several greys');
    assert.ok(share(region(still, 0, 0, 0.2, 0.8), green) > 0.1, 'the left panel is lettered in green');

    // The glow follows the static stretch: a green band comes into the face.
    const end = Date.now() + 15000;
    for (;;) {
      const s = await page.shot('#screen');
      if (share(region(s, 0.3, 0.1, 0.7, 0.8), green) > 0.01) break;
      assert.ok(Date.now() < end, 'the glow never came');
      await new Promise((r) => setTimeout(r, 200));
    }
    await shot(page, 'glow');
    await page.key('Space', ' ');
    const reds = Date.now() + 4000;
    for (;;) {
      const s = await page.shot('#screen');
      if (share(region(s, 0, 0, 1, 1), red) > 0.05) break;
      assert.ok(Date.now() < reds, 'the key did not bring the red');
      await new Promise((r) => setTimeout(r, 100));
    }
    await shot(page, 'after-key');
    assert.strictEqual(await page.eval('document.body.dataset.exitStatus ?? null'), null, 'the show runs on');
    assertClean(page);
  });

  test('SKEW from the query string: its blue title row, and the page says the program ended', async () => {
    const page = await browser.open(server.url + 'index.html?%2F%3F');
    await page.waitFor('document.body.dataset.exitStatus === "0"', 10000, 'SKEW to end with status 0');
    assert.match(await page.eval('document.getElementById("status").textContent'), /has ended \(exit status 0\)/);
    await page.waitFor('WxOwl.firstFrameMs !== null', 2000, 'a frame');
    await new Promise((r) => setTimeout(r, 200));
    const s = await shot(page, 'skew');
    assert.ok(share(region(s, 0, 0.005, 1, 0.035), blue) > 0.6, 'row 1 is white on blue');
    assert.strictEqual(share(region(s, 0, 0.05, 1, 1), blue), 0, 'no other row is blue');
    assertClean(page);
  });

  test('Ctrl+C is Ctrl-Break: the show ends at its next key poll with status 255', async () => {
    const page = await browser.open(server.url + 'index.html');
    await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
    await page.key('KeyC', 'c', 2);
    await page.waitFor('document.body.dataset.exitStatus === "255"', 15000, 'the break to end the run');
    assertClean(page);
  });

  // Browser APIs that hang, throw or reject where the page calls them: the page goes on, with
  // nothing uncaught. Each stub runs before the page's own script.
  const SKEW_STORAGE = [
    ['an estimate that never settles', 'navigator.storage.estimate = () => new Promise(() => {});'],
    ['an estimate that throws', 'navigator.storage.estimate = () => { throw new Error("no estimate"); };'],
    ['an estimate that rejects', 'navigator.storage.estimate = () => Promise.reject(new Error("no estimate"));'],
    ['an estimate of no numbers', 'navigator.storage.estimate = async () => ({quota: "lots", usage: -1});'],
    ['no storage at all', 'Object.defineProperty(Navigator.prototype, "storage", {get: () => undefined});'],
  ];
  for (const [name, stub] of SKEW_STORAGE)
    test(`SKEW with ${name}: the page's memory as drive C, and its report`, async () => {
      const page = await browser.open(server.url + 'index.html?%2F%3F', {before: stub});
      await page.waitFor('document.body.dataset.exitStatus === "0"', 10000, 'SKEW to end with status 0');
      assert.match(await page.eval('document.getElementById("status").textContent'), /has ended \(exit status 0\)/);
      assertClean(page);
    });

  const SHOW_APIS = [
    ['no sound and no full screen: both throw',
      `window.AudioContext = function () { throw new Error("no audio"); };
       Element.prototype.requestFullscreen = function () { throw new Error("no full screen"); };`],
    ['sound that will not resume, full screen that rejects on the way in and out',
      `window.AudioContext = class extends AudioContext {
         get state() { return "suspended"; }
         resume() { return Promise.reject(new Error("no resume")); }
       };
       Element.prototype.requestFullscreen = function () { return Promise.reject(new Error("no full screen")); };
       let full = false;
       Object.defineProperty(Document.prototype, "fullscreenElement", {get: () => (full = !full) ? null : document.body});
       Document.prototype.exitFullscreen = function () { return Promise.reject(new Error("no way out")); };`],
    ['an old full screen API that returns nothing',
      'Element.prototype.requestFullscreen = function () { return undefined; };'],
  ];
  for (const [name, stub] of SHOW_APIS)
    test(`the show with ${name}: keys, clicks and full screen go on, nothing uncaught`, async () => {
      const page = await browser.open(server.url + 'index.html#autoplay', {before: stub});
      await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
      await page.key('F11', 'F11');
      await page.key('Enter', 'Enter', 1 /* Alt */);
      await page.key('F11', 'F11');
      await page.click('#screen');
      await page.key('KeyC', 'c', 2);
      await page.waitFor('document.body.dataset.exitStatus === "255"', 15000, 'the break to end the run');
      assertClean(page);
    });
});
