// js-dos, a DOSBox compiled for the browser (the npm package js-dos, installed for this
// benchmark only into build-web/js-dos), playing the emulator yardstick's palette cycling
// (bench/dosbox-anchor/palcycle.asm) in the same headless Chromium as the page: what it
// loads and when its first picture shows; web_bench.js measures the browser's CPU while it
// plays, over the same 10 s as the glow.
'use strict';
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {serve} = require('../tests/web/browser.js');

const VERSION = '8.4.1';

// The yardstick's frame loop as 8086 machine code, since no assembler is needed for so few
// instructions: mode 13h, the frame buffer filled with a ramp of every colour number, then
// for ever all 256 colour registers rewritten (a ramp turned by the frame number) and a
// 25 ms wait through INT 15h. The same work as palcycle.asm, without its end.
const PALCYCLE = Buffer.from([
  0xB8, 0x13, 0x00,        // mov ax, 0013h
  0xCD, 0x10,              // int 10h
  0xB8, 0x00, 0xA0,        // mov ax, 0A000h
  0x8E, 0xC0,              // mov es, ax
  0x31, 0xFF,              // xor di, di
  0xB9, 0x00, 0xFA,        // mov cx, 64000
  0x31, 0xC0,              // xor ax, ax
  0xAA,                    // fill: stosb
  0xFE, 0xC0,              // inc al
  0xE2, 0xFB,              // loop fill
  0x31, 0xF6,              // xor si, si
  0xBA, 0xC8, 0x03,        // frame: mov dx, 3C8h
  0x30, 0xC0,              // xor al, al
  0xEE,                    // out dx, al
  0x42,                    // inc dx
  0x31, 0xC9,              // xor cx, cx
  0x89, 0xC8,              // dac: mov ax, cx
  0x01, 0xF0,              // add ax, si
  0x88, 0xC4,              // mov ah, al
  0x24, 0x3F,              // and al, 3Fh      ; red
  0xEE,                    // out dx, al
  0x88, 0xE0,              // mov al, ah
  0xD0, 0xE8,              // shr al, 1
  0x24, 0x3F,              // and al, 3Fh      ; green
  0xEE,                    // out dx, al
  0x88, 0xE0,              // mov al, ah
  0xF6, 0xD0,              // not al
  0x24, 0x3F,              // and al, 3Fh      ; blue
  0xEE,                    // out dx, al
  0xFE, 0xC1,              // inc cl
  0x75, 0xE5,              // jnz dac
  0x31, 0xC9,              // xor cx, cx
  0xBA, 0xA8, 0x61,        // mov dx, 25000    ; CX:DX microseconds
  0xB4, 0x86,              // mov ah, 86h
  0xCD, 0x15,              // int 15h
  0x46,                    // inc si
  0xEB, 0xD0,              // jmp frame
]);

const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<link rel="stylesheet" href="js-dos/js-dos.css"><script src="js-dos/js-dos.js"></script></head>
<body style="margin:0; background:#000"><div id="dos" style="width:960px; height:720px"></div>
<script>
Dos(document.getElementById('dos'), {
  pathPrefix: 'js-dos/emulators/', backend: 'dosbox', autoStart: true, kiosk: true, noCloud: true,
  dosboxConf: '[sdl]\\nautolock=false\\n[autoexec]\\nmount c .\\nc:\\nPALCYCLE.COM\\n',
  initFs: [{path: 'PALCYCLE.COM', contents: new Uint8Array([${[...PALCYCLE].join(',')}])}],
});
</script></body></html>
`;

// js-dos's files, installed once into `folder`; null (with the reason printed) when npm cannot.
function install(folder) {
  const dist = path.join(folder, 'node_modules/js-dos/dist');
  if (fs.existsSync(path.join(dist, 'js-dos.js'))) return dist;
  try {
    fs.mkdirSync(folder, {recursive: true});
    execFileSync('npm', ['install', '--no-save', '--no-package-lock', '--no-audit', '--no-fund', '--prefix', folder, `js-dos@${VERSION}`],
      {stdio: ['ignore', 'ignore', 'pipe']});
    return dist;
  } catch (error) {
    console.log(`js-dos: not measured (npm install js-dos@${VERSION}: ${String(error.stderr || error.message).trim().split('\n')[0]})`);
    return null;
  }
}

// Serves js-dos's page from `folder`: resolves to the server, or null when npm cannot install it.
async function jsdosSite(folder) {
  const dist = install(folder);
  if (!dist) return null;
  const site = path.join(folder, 'site');
  fs.rmSync(site, {recursive: true, force: true});
  fs.mkdirSync(site);
  fs.symlinkSync(path.resolve(dist), path.join(site, 'js-dos'));
  fs.writeFileSync(path.join(site, 'index.html'), PAGE);
  const server = await serve(site);
  server.site = site;
  return server;
}

// Opens js-dos from `server` in `browser` and waits for its first picture and 3 s past its
// start-up; resolves to its page. `report` prints what it loaded and when the picture came.
async function openJsdos(browser, server, report) {
  const page = await browser.open('about:blank');
  await page.send('Network.enable');
  const asked = new Set();
  browser.listeners.push((m) => {
    if (m.sessionId === page.sessionId && m.method === 'Network.requestWillBeSent') asked.add(new URL(m.params.request.url).pathname);
  });
  const t0 = Date.now();
  const loaded = page.once('Page.loadEventFired');
  await page.send('Page.navigate', {url: server.url + 'index.html'});
  await loaded;
  // The first picture: anything but black in the emulator's element.
  for (;;) {
    const s = await page.shot('#dos');
    if (s.pixels.some((v, i) => i % 4 !== 3 && v > 40)) break;
    if (Date.now() - t0 > 60000) throw new Error('js-dos showed no picture in 60 s');
    await new Promise((r) => setTimeout(r, 50));
  }
  const firstPicture = Date.now() - t0;
  if (report) {
    let raw = 0, gz = 0;
    const files = [];
    for (const name of asked) {
      const file = path.join(server.site, decodeURIComponent(name));
      if (!fs.existsSync(file) || !fs.statSync(file).isFile()) continue;
      const bytes = fs.readFileSync(file);
      const g = zlib.gzipSync(bytes, {level: 9}).length;
      files.push(`${path.basename(file)} ${(g / 1024).toFixed(0)} KiB`);
      raw += bytes.length;
      gz += g;
    }
    console.log(`js-dos ${VERSION} playing the yardstick's palette cycling:`);
    console.log(`  what it loads: ${raw} bytes, ${gz} gzipped (${(gz / 1024).toFixed(1)} KiB): ${files.join(', ')}`);
    console.log(`  first picture after navigation starts: ${firstPicture} ms`);
  }
  await new Promise((r) => setTimeout(r, 3000));  // past its start-up
  return page;
}

module.exports = {jsdosSite, openJsdos};
