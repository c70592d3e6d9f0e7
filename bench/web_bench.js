// The site's weight, the time from the gesture at the start gate to the first frame, and the
// browser's CPU over a whole show, in headless Chromium; then, in ROUNDS rounds, the CPU of
// all the browser's processes during 10 s of the glow, as the page draws it and through WebGL
// (which this browser gives only in software), and while js-dos plays the emulator
// yardstick's palette cycling (web_jsdos.js) in the same browser, unless WXOWL_NO_JSDOS is
// set. Run: node bench/web_bench.js [SITE] (after tools/build_web.sh); WXOWL_ROUNDS=N.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {Browser, serve} = require('../tests/web/browser.js');
const {jsdosSite, openJsdos} = require('./web_jsdos.js');

const site = path.resolve(process.argv[2] || path.join(__dirname, '../build-web/site'));
const LOADS = 7;
const GLOW_S = 10;  // how long the glow is measured, with no key
const ROUNDS = Number(process.env.WXOWL_ROUNDS || 3);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function weight() {
  let raw = 0, gz = 0;
  for (const name of fs.readdirSync(site)) {
    const bytes = fs.readFileSync(path.join(site, name));
    const g = zlib.gzipSync(bytes, {level: 9}).length;
    console.log(`  ${name}: ${bytes.length} bytes, ${g} gzipped`);
    raw += bytes.length;
    gz += g;
  }
  console.log(`site weight: ${raw} bytes, ${gz} gzipped (${(gz / 1024).toFixed(1)} KiB)`);
}

// CPU seconds of every Chromium process so far, by kind and id.
async function cpu(browser) {
  const {processInfo} = await browser.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((p) => [`${p.type} ${p.id}`, p.cpuTime]));
}

// The main thread's busy time and the script's share of it, in seconds.
async function mainThread(page) {
  const {metrics} = await page.send('Performance.getMetrics');
  const get = (name) => metrics.find((m) => m.name === name).value;
  return {task: get('TaskDuration'), script: get('ScriptDuration')};
}

// CPU seconds of each kind of Chromium process between two readings of cpu(), for the
// processes that lived through both.
function cpuByKind(before, after) {
  const byKind = {};
  for (const [key, t] of after) {
    if (!before.has(key)) continue;
    const kind = key.split(' ')[0];
    byKind[kind] = (byKind[kind] || 0) + t - before.get(key);
  }
  return byKind;
}

// What the browser spent over `wall` seconds between two readings of cpu() and mainThread();
// gives the CPU of all its processes together, in % of a core.
function printCpu(what, wall, cpuBefore, cpuAfter, mainBefore, mainAfter) {
  const byKind = Object.entries(cpuByKind(cpuBefore, cpuAfter));
  const total = 100 * byKind.reduce((sum, [, s]) => sum + s, 0) / wall;
  console.log(`${what} (${wall.toFixed(1)} s): all processes ${total.toFixed(1)}% of a core`);
  for (const [kind, s] of byKind)
    if (s >= 0.005) console.log(`  CPU of the ${kind} process: ${s.toFixed(2)} s, ${(100 * s / wall).toFixed(1)}% of a core`);
  const task = mainAfter.task - mainBefore.task, script = mainAfter.script - mainBefore.script;
  console.log(`  the page's main thread busy ${task.toFixed(2)} s (${(100 * task / wall).toFixed(1)}%), ` +
    `of it script and WebAssembly ${script.toFixed(2)} s (${(100 * script / wall).toFixed(1)}%)`);
  return total;
}

// The browser's CPU over the next GLOW_S seconds, with `page` in front; gives all its
// processes' together.
async function measure(browser, page, what) {
  await page.send('Performance.enable');
  const cpuBefore = await cpu(browser), mainBefore = await mainThread(page);
  const t0 = Date.now();
  await sleep(GLOW_S * 1000);
  return printCpu(what, (Date.now() - t0) / 1000, cpuBefore, await cpu(browser), mainBefore, await mainThread(page));
}

// The page's glow after a click on the start gate (so with the sound on, as a person starts
// it), drawn as the page chooses, or through the WebGL that this browser gives (SwiftShader,
// in software) when `webgl`: the page would not take it if the browser named its renderer,
// so the name is kept from it.
const NAMELESS_WEBGL = `{ const get = WebGLRenderingContext.prototype.getExtension;
  WebGLRenderingContext.prototype.getExtension = function (name) { return name === 'WEBGL_debug_renderer_info' ? null : get.call(this, name); }; }`;
async function glow(browser, server, webgl) {
  const page = await browser.open(server.url + 'index.html', {before: webgl ? NAMELESS_WEBGL : null});
  await page.waitFor('WxOwl.ready', 5000, 'the module');
  await page.click('#stage');
  const painter = await page.eval('document.getElementById("screen").dataset.painter');
  while (!await glowing(page)) await sleep(100);
  const total = await measure(browser, page, `the glow, no key, drawn by ${painter}`);
  await page.send('Page.close');
  return total;
}

const spread = (xs) => `${Math.min(...xs).toFixed(1)}/${median(xs).toFixed(1)}/${Math.max(...xs).toFixed(1)}`;

// True when the glow's green has come into the face (the middle of the picture).
async function glowing(page) {
  const s = await page.shot('#screen');
  let n = 0, green = 0;
  for (let y = Math.floor(0.1 * s.height); y < Math.floor(0.8 * s.height); y += 4)
    for (let x = Math.floor(0.3 * s.width); x < Math.floor(0.7 * s.width); x += 4) {
      const i = (y * s.width + x) * 4;
      ++n;
      if (s.pixels[i + 1] > s.pixels[i] + 30 && s.pixels[i + 1] > s.pixels[i + 2] + 30) ++green;
    }
  return green / n > 0.01;
}

async function main() {
  weight();
  const server = await serve(site);
  const browser = await Browser.launch();
  try {
    // The first frame after the load event, with #autoplay; and after the click on the start
    // gate, on a page that has loaded.
    const afterLoad = [], afterGesture = [];
    for (let i = 0; i < LOADS; ++i) {
      const auto = await browser.open(server.url + 'index.html#autoplay');
      await auto.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
      afterLoad.push(await auto.eval('WxOwl.firstFrameMs - performance.getEntriesByType("navigation")[0].loadEventStart'));
      await auto.send('Page.close');
      const gated = await browser.open(server.url + 'index.html');
      await gated.waitFor('WxOwl.ready', 5000, 'the module');
      await gated.click('#stage');
      await gated.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
      afterGesture.push(await gated.eval('WxOwl.firstFrameMs - WxOwl.startMs'));
      await gated.send('Page.close');
    }
    const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}`;
    console.log(`first frame after the load event, #autoplay (${LOADS} loads): ${fmt(afterLoad)}`);
    console.log(`first frame after the gesture at the start gate (${LOADS} loads): ${fmt(afterGesture)}`);

    // A whole show: the gate's click, GLOW_S s of the glow with no key, then a key, as a
    // person would, and on to the program's end.
    const page = await browser.open(server.url + 'index.html');
    await page.send('Runtime.evaluate', {expression: `window.__blocks = 0;
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...a) { ++window.__blocks; return start.apply(this, a); };`});
    await page.send('Performance.enable');
    await page.waitFor('WxOwl.ready', 5000, 'the module');
    const showCpu = await cpu(browser), showMain = await mainThread(page);
    const t0 = Date.now();
    await page.click('#stage');
    while (!await glowing(page)) await sleep(100);
    const tGlow = Date.now();
    await measure(browser, page, 'the glow in the whole show, no key');
    await page.key('Space', ' ');
    const tKey = Date.now();
    await page.waitFor('document.body.dataset.exitStatus === "0"', 90000, 'the end of the show');
    const t1 = Date.now();
    console.log(`whole show: ${((t1 - t0) / 1000).toFixed(1)} s, the glow from ${((tGlow - t0) / 1000).toFixed(1)} s ` +
      `(${((t1 - tKey) / 1000).toFixed(1)} s after the key); sound blocks scheduled: ${await page.eval('window.__blocks')}`);
    printCpu('whole show', (t1 - t0) / 1000, showCpu, await cpu(browser), showMain, await mainThread(page));
    if (page.errors.length) console.log('page errors:', page.errors);
    await page.send('Page.close');

    // Rounds of the glow, through WebGL, and js-dos, one after the other in the same browser.
    const jsdos = process.env.WXOWL_NO_JSDOS ? null : await jsdosSite(path.join(site, '../js-dos'));
    const rounds = {page: [], webgl: [], jsdos: []};
    try {
      for (let round = 1; round <= ROUNDS; ++round) {
        console.log(`round ${round} of ${ROUNDS}:`);
        rounds.page.push(await glow(browser, server, false));
        rounds.webgl.push(await glow(browser, server, true));
        if (!jsdos) continue;
        const dos = await openJsdos(browser, jsdos, round === 1);
        rounds.jsdos.push(await measure(browser, dos, "js-dos's palette cycling, steady"));
        if (round === 1 && dos.errors.length) console.log('  its page logged:', [...new Set(dos.errors)].slice(0, 5));
        await dos.send('Page.close');
      }
    } finally {
      if (jsdos) await jsdos.close();
    }
    console.log(`all the browser's processes, % of a core, min/median/max of ${ROUNDS} rounds:`);
    console.log(`  the glow as the page draws it: ${spread(rounds.page)}`);
    console.log(`  the glow through WebGL in software: ${spread(rounds.webgl)}`);
    if (rounds.jsdos.length) {
      console.log(`  js-dos: ${spread(rounds.jsdos)}`);
      console.log(`  the page against js-dos, round by round: ${rounds.page.map((p, i) => (p / rounds.jsdos[i]).toFixed(3)).join(', ')}`);
      console.log(`  through WebGL against js-dos: ${rounds.webgl.map((p, i) => (p / rounds.jsdos[i]).toFixed(3)).join(', ')}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
