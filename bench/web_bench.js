// The page's weight, its time to the first frame, and the renderer's CPU over a whole show in
// headless Chromium. Run: node bench/web_bench.js [SITE] (after tools/build_web.sh).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {Browser, serve} = require('../tests/web/browser.js');

const site = path.resolve(process.argv[2] || path.join(__dirname, '../build-web/site'));
const LOADS = 7;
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
  console.log(`page weight: ${raw} bytes, ${gz} gzipped (${(gz / 1024).toFixed(1)} KiB)`);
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

async function main() {
  weight();
  const server = await serve(site);
  const browser = await Browser.launch();
  try {
    const firsts = [], afterLoad = [];
    for (let i = 0; i < LOADS; ++i) {
      const page = await browser.open(server.url + 'index.html');
      await page.waitFor('WxOwl.firstFrameMs !== null', 5000, 'the first frame');
      const t = await page.eval('[WxOwl.firstFrameMs, performance.getEntriesByType("navigation")[0].loadEventStart]');
      firsts.push(t[0]);
      afterLoad.push(t[0] - t[1]);
      await page.send('Page.close');
    }
    const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}`;
    console.log(`first frame after the load event (${LOADS} loads): ${fmt(afterLoad)}`);
    console.log(`first frame after navigation start: ${fmt(firsts)}`);

    // A whole show: a key at 9 s, as a person would, then to the program's end.
    const page = await browser.open(server.url + 'index.html');
    await page.send('Runtime.evaluate', {expression: `window.__blocks = 0;
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...a) { ++window.__blocks; return start.apply(this, a); };`});
    await page.send('Performance.enable');
    const before = await cpu(browser);
    const mainBefore = await mainThread(page);
    const t0 = Date.now();
    await sleep(9000);
    await page.key('Space', ' ');
    const tKey = Date.now();
    await page.waitFor('document.body.dataset.exitStatus === "0"', 90000, 'the end of the show');
    const t1 = Date.now();
    const after = await cpu(browser);
    const mainAfter = await mainThread(page);
    const wall = (t1 - t0) / 1000;
    console.log(`whole show: ${wall.toFixed(1)} s (${((t1 - tKey) / 1000).toFixed(1)} s after the key); ` +
      `sound blocks scheduled: ${await page.eval('window.__blocks')}`);
    // Processes that lived through the show (the earlier pages' renderers have gone).
    const byKind = {};
    for (const [key, t] of after) {
      const kind = key.split(' ')[0];
      byKind[kind] = (byKind[kind] || 0) + t - (before.get(key) || 0);
    }
    for (const [kind, s] of Object.entries(byKind))
      if (s >= 0.005) console.log(`  CPU of the ${kind} process: ${s.toFixed(2)} s, ${(100 * s / wall).toFixed(1)}% of a core`);
    const task = mainAfter.task - mainBefore.task, script = mainAfter.script - mainBefore.script;
    console.log(`  the page's main thread busy ${task.toFixed(2)} s (${(100 * task / wall).toFixed(1)}%), ` +
      `of it script and WebAssembly ${script.toFixed(2)} s (${(100 * script / wall).toFixed(1)}%)`);
    if (page.errors.length) console.log('page errors:', page.errors);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
