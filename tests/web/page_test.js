// The site in headless Chromium: the start gate, what a person sees in the static stretch and
// after a key or a tap, on a desktop and on a phone; run again; SKEW from the query string and
// its report as text; Ctrl+C as Ctrl-Break; the controls by keyboard; a second visit with no
// network; browser APIs that hang or fail; the picture drawn sharp, the same through WebGL and
// the 2D canvas; and nothing thrown or logged as an error anywhere.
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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until the screenshot of the picture meets `test`; gives that screenshot.
async function waitForShot(page, test, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const s = await page.shot('#screen');
    if (test(s)) return s;
    assert.ok(Date.now() < end, `timed out waiting for ${what}`);
    await sleep(100);
  }
}
const glowing = (s) => share(region(s, 0.3, 0.1, 0.7, 0.8), green) > 0.01;
const washedRed = (s) => share(region(s, 0, 0, 1, 1), red) > 0.05;
const text = (page) => page.eval('document.getElementById("text").innerText');
const box = (page, selector) => page.eval(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
  return {x: r.x, y: r.y, width: r.width, height: r.height, vw: innerWidth, vh: innerHeight, scrolled: scrollY}; })()`);

// The element lies whole in the viewport of the page as it opens, unscrolled; gives its box.
async function assertInSight(page, selector, what) {
  const b = await box(page, selector);
  assert.ok(b.scrolled === 0 && b.x >= 0 && b.y >= 0 && b.x + b.width <= b.vw + 0.5 && b.y + b.height <= b.vh + 0.5,
    `${what} ${JSON.stringify(b)} lies in the viewport`);
  return b;
}

// The picture lies whole in the viewport, 4:3.
async function assertWholePicture(page) {
  const b = await assertInSight(page, '#screen', 'the picture');
  assert.ok(Math.abs(b.width / b.height - 4 / 3) < 0.01, 'the picture is 4:3');
}

// The picture as the page last took it (the host's Picture), each dot as 0xRRGGBB.
const TAKEN = `(() => {
  const at = Module._wxowl_picture() >> 2;
  const [width, height, indexed, , , dots, palette] = HEAPU32.subarray(at, at + 7);
  const colour = (i) => HEAPU8[i] << 16 | HEAPU8[i + 1] << 8 | HEAPU8[i + 2];
  const rgb = [];
  for (let i = 0; i < width * height; ++i) rgb.push(indexed ? colour(palette + 4 * HEAPU8[dots + i]) : colour(dots + 4 * i));
  return {width, height, indexed, rgb};
})()`;

// Where a pixel of the box takes its colour from, on one axis: the graphics mode's dot under
// the pixel's middle, and how near that middle lies to the dot's edge (0.5: its middle); the
// text mode's sharp bilinear, the enlarged dots (by whole numbers, k) either side of the
// pixel's middle and the share of the second.
function nearest(x, dots, size) {
  const t = (x + 0.5) * dots / size;
  return {dot: Math.floor(t), margin: Math.min(t % 1, 1 - t % 1)};
}
function sharpBilinear(x, dots, size) {
  const k = Math.ceil(size / dots), t = (x + 0.5) * dots * k / size - 0.5;
  const i = Math.floor(t), clamp = (v) => Math.min(Math.max(v, 0), dots * k - 1);
  return {a: Math.floor(clamp(i) / k), b: Math.floor(clamp(i + 1) / k), f: t - i};
}

// Compares the screenshot of the box with the picture taken: in the graphics mode every pixel
// is a dot's own colour, the one under its middle wherever that lies clear of the dot's edge
// (by more than float rounding), else a neighbour's; in the text mode a pixel within one
// enlarged dot is that dot's colour, one across an edge a blend of the dots either side (the
// 2D canvas's filter rounds its weights coarsely). Gives the number of pixels that had to be
// a dot's own colour.
function assertDrawn(shot, taken, what) {
  const rgbAt = (i) => [shot.pixels[4 * i], shot.pixels[4 * i + 1], shot.pixels[4 * i + 2]];
  const split = (c) => [c >> 16 & 255, c >> 8 & 255, c & 255];
  const dot = (dx, dy) => split(taken.rgb[dy * taken.width + dx]);
  let exact = 0;
  for (let y = 0; y < shot.height; ++y)
    for (let x = 0; x < shot.width; ++x) {
      const got = rgbAt(y * shot.width + x);
      const where = `${what}: pixel ${x},${y} of ${shot.width}x${shot.height}`;
      if (taken.indexed) {
        const nx = nearest(x, taken.width, shot.width), ny = nearest(y, taken.height, shot.height);
        if (nx.margin > 0.01 && ny.margin > 0.01) {
          assert.deepStrictEqual(got, dot(nx.dot, ny.dot), where);
          ++exact;
        } else {
          const near = [];
          for (const ex of [-1, 0, 1]) for (const ey of [-1, 0, 1]) {
            const dx = Math.min(Math.max(nx.dot + ex, 0), taken.width - 1), dy = Math.min(Math.max(ny.dot + ey, 0), taken.height - 1);
            near.push(dot(dx, dy).join());
          }
          assert.ok(near.includes(got.join()), `${where}: ${got} is a neighbouring dot's colour, unblended`);
        }
        continue;
      }
      const bx = sharpBilinear(x, taken.width, shot.width), by = sharpBilinear(y, taken.height, shot.height);
      const sides = [dot(bx.a, by.a), dot(bx.b, by.a), dot(bx.a, by.b), dot(bx.b, by.b)];
      if ((bx.a === bx.b || bx.f === 0) && (by.a === by.b || by.f === 0)) {
        assert.deepStrictEqual(got, sides[0], where);
        ++exact;
      } else {
        const within = got.every((v, k) => v >= Math.min(...sides.map((c) => c[k])) - 2 && v <= Math.max(...sides.map((c) => c[k])) + 2);
        assert.ok(within, `${where}: ${got} is a blend of ${sides.map((c) => c.join()).join(' ')}`);
      }
    }
  return exact;
}

// WebGL as a graphics card gives it (here SwiftShader, which the page would not take for
// drawing if the browser said so), and a browser without WebGL.
const PAINTERS = [
  ['webgl', `{ const get = WebGLRenderingContext.prototype.getExtension;
     WebGLRenderingContext.prototype.getExtension = function (name) { return name === 'WEBGL_debug_renderer_info' ? null : get.call(this, name); }; }`],
  ['2d', `{ const get = HTMLCanvasElement.prototype.getContext;
     HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return /webgl/.test(kind) ? null : get.call(this, kind, ...rest); }; }`],
];
// A picture of whole numbers of pixels a dot (5 x 6 in the graphics mode, 720 x 400 text
// dots at 2 x 2.7), and an odd one (2.93 x 3.51; 1.30 x 1.76).
const SIZES = [[1600, 1200], [937, 703]];

describe('the page', {concurrency: true}, () => {
  test('a phone: the gate and its warning, a tap starts the show, a tap moves it on, to its end', async () => {
    // No element full screen, as in a phone's browser that has none: the button fills the page.
    const page = await browser.open(server.url + 'index.html', {phone: {width: 390, height: 844},
      before: 'delete Element.prototype.requestFullscreen; delete Element.prototype.webkitRequestFullscreen;'});
    await page.waitFor('WxOwl.ready', 5000, 'the module');
    await page.eval('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
    assert.match(await page.eval('document.getElementById("gate").innerText'), /Photosensitivity warning[^]*Tap, click or press a key to start/);
    assert.deepStrictEqual(await page.eval('[WxOwl.runs, WxOwl.firstFrameMs]'), [0, null], 'nothing runs or is drawn before the tap');
    fs.writeFileSync(path.join(shots, 'phone-gate.png'), Buffer.from((await page.send('Page.captureScreenshot')).data, 'base64'));
    await assertWholePicture(page);

    await page.tap('#stage');
    await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame after the tap');
    assert.strictEqual(await page.eval('document.getElementById("gate").hidden'), true, 'the gate has gone');
    // A swipe and a double tap on the picture neither scroll nor zoom the page.
    await page.tap('#stage', -300);
    await page.tap('#stage');
    await page.tap('#stage');
    assert.deepStrictEqual(await page.eval('[scrollY, visualViewport.scale]'), [0, 1], 'the page stays put');

    await waitForShot(page, glowing, 15000, 'the glow');
    await page.tap('#stage');
    await waitForShot(page, washedRed, 4000, 'the tap to bring the red');
    await shot(page, 'phone-red');

    // Sideways: still the whole picture. Full screen fills the viewport, and goes back.
    await page.phone({width: 844, height: 390});
    await assertWholePicture(page);
    await page.tap('#fullscreen');
    const filled = await box(page, '#player');
    assert.deepStrictEqual([filled.x, filled.y, filled.width, filled.height], [0, 0, 844, 390], 'full screen fills the viewport');
    assert.strictEqual(await page.eval('document.getElementById("fullscreen").getAttribute("aria-pressed")'), 'true');
    await page.tap('#fullscreen');
    assert.ok((await box(page, '#player')).height < 390, 'and goes back');
    await page.phone({width: 390, height: 844});

    await page.waitFor('document.body.dataset.exitStatus === "0"', 30000, 'the show to end with status 0');
    assert.match(await text(page), /Type WX-OWL \/\? to check out an elite utility/, 'the farewell is in the page as text');
    await shot(page, 'phone-end');
    // The status line says so, in sight with the whole picture and the buttons, upright and sideways.
    await page.waitFor('/has ended/.test(document.getElementById("status").textContent)', 5000, 'the status line');
    for (const size of [{width: 390, height: 844}, {width: 844, height: 390}, {width: 740, height: 360}]) {
      await page.phone(size);
      const at = `at ${size.width}x${size.height}`;
      await assertWholePicture(page);
      await assertInSight(page, '#controls', `the buttons ${at}`);
      await assertInSight(page, '#status', `the status line ${at}`);
    }
    assertClean(page);
  });

  test('#autoplay: static over the face, the glow, and a key moves it on to the red', async () => {
    const page = await browser.open(server.url + 'index.html#autoplay');
    assert.match(await page.eval('document.title'), /WX-OWL/);
    await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
    assert.strictEqual(await page.eval('document.getElementById("gate").hidden'), true, 'no gate');
    await sleep(2000);

    const still = await shot(page, 'static');
    const face = region(still, 0.3, 0.1, 0.7, 0.8);
    assert.strictEqual(share(face, staticGrey), 1, 'the face shows only the static greys');
    assert.ok(new Set(face.map((p) => p.join())).size >= 4, 'the static twinkles in several greys');
    assert.ok(share(region(still, 0, 0, 0.2, 0.8), green) > 0.1, 'the left panel is lettered in green');
    await assertWholePicture(page);

    // The glow follows the static stretch: a green band comes into the face.
    await waitForShot(page, glowing, 15000, 'the glow');
    await shot(page, 'glow');
    await page.key('Space', ' ');
    await waitForShot(page, washedRed, 4000, 'the key to bring the red');
    await shot(page, 'after-key');
    assert.strictEqual(await page.eval('document.body.dataset.exitStatus ?? null'), null, 'the show runs on');
    assertClean(page);
  });

  test('the sound rests while the speaker is silent and plays again when it sounds', async () => {
    const page = await browser.open(server.url + 'index.html', {before: `window.contexts = []; window.blocks = 0;
      window.AudioContext = class extends AudioContext { constructor(...a) { super(...a); contexts.push(this); } };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...a) { ++blocks; return start.apply(this, a); };`});
    await page.waitFor('WxOwl.ready', 5000, 'the module');
    await page.click('#stage');
    await page.waitFor('contexts.length === 1 && contexts[0].state === "running"', 5000, 'the sound to start with the show');
    await page.waitFor('contexts[0].state === "suspended"', 5000, 'the sound to rest in the silent static');
    assert.strictEqual(await page.eval('blocks'), 0, 'no sound so far');
    await waitForShot(page, glowing, 15000, 'the glow');
    await page.key('Enter', 'Enter');
    await page.waitFor('blocks > 100 && contexts[0].state === "running"', 30000, 'the credits\' chirps');
    assertClean(page);
  });

  test('run again: the show starts over from the static, without a reload, and plays on', async () => {
    const page = await browser.open(server.url + 'index.html#autoplay');
    await waitForShot(page, glowing, 20000, 'the glow');
    await page.eval('window.sameDocument = true');
    await page.click('#again');
    await page.waitFor('WxOwl.runs === 2', 2000, 'the second run');
    await sleep(300);
    const again = await shot(page, 'run-again');
    assert.strictEqual(share(region(again, 0.3, 0.1, 0.7, 0.8), staticGrey), 1, 'the face is back in the static');
    await waitForShot(page, glowing, 20000, 'the glow of the second show');
    await page.key('Enter', 'Enter');
    await waitForShot(page, washedRed, 4000, 'the key to bring the red');
    assert.strictEqual(await page.eval('window.sameDocument'), true, 'no reload');
    assertClean(page);
  });

  test('SKEW from the query string: its blue title row, its report as text, and the line that it ended', async () => {
    const page = await browser.open(server.url + 'index.html?%2F%3F#autoplay');
    await page.waitFor('document.body.dataset.exitStatus === "0"', 10000, 'SKEW to end with status 0');
    assert.match(await page.eval('document.getElementById("status").textContent'), /has ended \(exit status 0\)/);
    const report = await text(page);
    assert.match(report, /SKEW v1\.0[^]*Drive C: \d+ megabytes of files[^]*DeOptimization complete\./);
    assert.match(report, /C:\\\$\$\$\$\$\$\$\$\.\$\$\$ over and over\./, 'code page 437 text, every row');
    await page.waitFor('WxOwl.firstFrameMs !== null', 2000, 'a frame');
    await sleep(200);
    const s = await shot(page, 'skew');
    assert.ok(share(region(s, 0, 0.005, 1, 0.035), blue) > 0.6, 'row 1 is white on blue');
    assert.strictEqual(share(region(s, 0, 0.05, 1, 1), blue), 0, 'no other row is blue');
    assertClean(page);
  });

  test('Ctrl+C is Ctrl-Break: the show ends at its next key poll with status 255', async () => {
    const page = await browser.open(server.url + 'index.html#autoplay');
    await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
    await page.key('KeyC', 'c', 2);
    await page.waitFor('document.body.dataset.exitStatus === "255"', 15000, 'the break to end the run');
    assertClean(page);
  });

  test('the keyboard alone: the controls by Tab, with their names and states; a key starts the show', async () => {
    const page = await browser.open(server.url + 'index.html');
    await page.send('Accessibility.enable');
    const {nodes} = await page.send('Accessibility.getFullAXTree');
    const buttons = nodes.filter((n) => n.role?.value === 'button').map((n) => n.name?.value).sort();
    assert.deepStrictEqual(buttons, ['Full screen', 'Run again', 'Sound', 'Tap, click or press a key to start']);
    const order = [];
    for (let i = 0; i < 4; ++i) {
      await page.key('Tab', 'Tab');
      order.push(await page.eval('document.activeElement.id || document.activeElement.textContent'));
    }
    assert.deepStrictEqual(order, ['start', 'sound', 'fullscreen', 'SKEW'], 'Tab reaches every control (Run again waits for a run)');
    await page.key('Tab', 'Tab', 8 /* Shift */);
    await page.key('Tab', 'Tab', 8);
    await page.key('Space', ' ');
    const pressed = (id) => page.eval(`document.getElementById("${id}").getAttribute("aria-pressed")`);
    assert.strictEqual(await pressed('sound'), 'false', 'Space on the sound button turns the sound off');
    assert.match(await page.eval('document.getElementById("sound").textContent'), /Sound: off/);
    assert.strictEqual(await page.eval('WxOwl.runs'), 0, 'working a button starts nothing');
    await page.key('KeyX', 'x');
    await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame after the key');
    assert.strictEqual(await page.eval('document.getElementById("again").disabled'), false, 'Run again now works');
    assertClean(page);
  });

  test('a second visit with no network plays from what the service worker kept; the page installs', async () => {
    const own = await serve(site);
    try {
      const page = await browser.open(own.url + 'index.html#autoplay');
      await page.waitFor('navigator.serviceWorker.controller !== null', 10000, 'the service worker to take the page');
      const {installabilityErrors} = await page.send('Page.getInstallabilityErrors');
      assert.deepStrictEqual(installabilityErrors, [], 'the page can be installed as an app');
      // The link preview's picture and the icons are there, PNGs of the sizes they say.
      const images = await page.eval(`Promise.all(['meta[property="og:image"]', 'meta[name="twitter:image"]', 'link[rel="icon"]', 'link[rel="apple-touch-icon"]']
        .map(async (selector) => { const e = document.querySelector(selector), img = new Image();
          img.src = e.content || e.href; await img.decode(); return [img.naturalWidth, img.naturalHeight]; }))`);
      assert.deepStrictEqual(images, [[320, 200], [320, 200], [32, 32], [192, 192]]);

      own.down = true;
      await page.send('Network.enable');
      await page.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
      const loaded = page.once('Page.loadEventFired');
      await page.send('Page.reload');
      await loaded;
      await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame with no network');
      await waitForShot(page, (s) => share(region(s, 0, 0, 0.2, 0.8), green) > 0.1, 3000, 'the show');
      assertClean(page);
    } finally {
      own.down = false;
      await own.close();
    }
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
      const page = await browser.open(server.url + 'index.html?%2F%3F#autoplay', {before: stub});
      await page.waitFor('document.body.dataset.exitStatus === "0"', 10000, 'SKEW to end with status 0');
      assert.match(await page.eval('document.getElementById("status").textContent'), /has ended \(exit status 0\)/);
      assert.match(await text(page), /Drive C: \d+ megabytes of files[^]*DeOptimization complete\./);
      assertClean(page);
    });

  for (const [painter, stub] of PAINTERS)
    for (const [width, height] of SIZES)
      for (const [mode, query] of [['the graphics mode', ''], ['the text mode', '?%2F%3F']])
        test(`${painter} draws ${mode} sharp at ${width}x${height}, as the 2D canvas and WebGL both do`, async () => {
          const page = await browser.open(server.url + `index.html${query}#autoplay`, {before: stub});
          await page.send('Emulation.setDeviceMetricsOverride', {width: width + 40, height: height + 40, deviceScaleFactor: 1, mobile: false});
          await page.eval(`Object.assign(document.getElementById('stage').style,
            {position: 'fixed', left: '0', top: '0', margin: '0', width: '${width}px', height: '${height}px', aspectRatio: 'auto'})`);
          assert.strictEqual(await page.eval('document.getElementById("screen").dataset.painter'), painter);
          await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
          await page.waitFor(`Module._wxowl_picture() && HEAPU32[(Module._wxowl_picture() >> 2) + 2] === ${query ? 0 : 1}`, 10000, mode);
          await sleep(500);
          // No more frames, timers or turns of the program: the canvas keeps the picture last
          // taken, which the page still holds.
          await page.eval('window.requestAnimationFrame = window.setTimeout = () => 0');
          await sleep(300);
          const taken = await page.eval(TAKEN);
          const s = await page.shot('#screen');
          fs.writeFileSync(path.join(shots, `picture-${painter}-${width}x${height}${query ? '-text' : ''}.png`), s.png);
          const exact = assertDrawn(s, taken, `${painter}, ${mode}`);
          assert.ok(exact > (query ? 0.2 : 0.5) * s.width * s.height, `${exact} of ${s.width * s.height} pixels a dot's own colour`);
          assert.deepStrictEqual(page.errors.filter((e) => !/GL Driver Message \(OpenGL, Performance/.test(e)), [], 'the page threw or logged errors');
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
