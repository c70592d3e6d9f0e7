// Headless Chromium from the system, driven through its DevTools protocol over a pipe, and a
// static file server for the site: all the browser tests and the web benchmark need.
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json'};

// Serves `root` on a free port of 127.0.0.1; resolves to {url, close, down}. While `down` is
// true every request is dropped unanswered, as when the network has gone.
function serve(root) {
  const site = {down: false};
  const server = http.createServer((req, res) => {
    if (site.down) {
      req.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(Object.assign(site, {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  }))));
}

class Browser {
  // Starts Chromium; `extraArgs` add to the flags of a quiet headless run. Without a graphics
  // card, WebGL is SwiftShader's, in software, taken without the warning that this is deprecated.
  static async launch(extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'wxowl-chromium-'));
    const args = ['--headless=new', '--remote-debugging-pipe', `--user-data-dir=${profile}`, '--no-first-run',
      '--no-default-browser-check', '--disable-gpu', '--enable-unsafe-swiftshader', '--mute-audio', '--window-size=1024,900', ...extraArgs];
    // The sandbox needs user namespaces that root cannot have.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const child = spawn(process.env.WXOWL_CHROMIUM || '/usr/bin/chromium', args,
      {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    let log = '';
    child.stderr.on('data', (d) => { log = (log + d).slice(-4000); });
    return new Browser(child, profile, () => log);
  }

  constructor(child, profile, log) {
    this.child = child;
    this.profile = profile;
    this.log = log;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    let buffer = '';
    child.stdio[4].on('data', (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        this.dispatch(JSON.parse(buffer.slice(0, end)));
        buffer = buffer.slice(end + 1);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    this.exited.then(() => {
      for (const {reject} of this.pending.values()) reject(new Error('Chromium ended:\n' + this.log()));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiter) return;
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.child.stdio[3].write(JSON.stringify({id, method, params, sessionId}) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, {resolve, reject, method}));
  }

  // A new tab at `url`, resolved once its load event has fired; `before` is script that runs in
  // every document of the tab ahead of the page's own (stubs of browser APIs); `phone` makes
  // the tab a phone's screen of that size ({width, height}) with touch.
  async open(url, {before = null, phone = null} = {}) {
    // A window of its own, so that the page is visible and its frames and timers run at full pace.
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank', newWindow: true});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId);
    await Promise.all(['Page.enable', 'Runtime.enable', 'Log.enable'].map((m) => page.send(m)));
    if (before) await page.send('Page.addScriptToEvaluateOnNewDocument', {source: before});
    if (phone) await page.phone(phone);
    const loaded = page.once('Page.loadEventFired');
    await page.send('Page.navigate', {url});
    await loaded;
    return page;
  }

  async close() {
    this.child.kill();
    await this.exited;
    // Chromium's helper processes may still be writing to the profile as the browser exits:
    // retry, and leave a folder that stays busy rather than fail a test that has passed.
    try {
      fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
    } catch (error) {
      console.error(`browser: left ${this.profile}: ${error.code}`);
    }
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    // Everything the page threw or logged as an error, as lines.
    this.errors = [];
    this.handlers = new Map();
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.exceptionThrown') {
        const d = m.params.exceptionDetails;
        this.errors.push('thrown: ' + (d.exception && d.exception.description || d.text));
      } else if (m.method === 'Runtime.consoleAPICalled' && ['error', 'warning', 'assert'].includes(m.params.type)) {
        this.errors.push(`console.${m.params.type}: ` + m.params.args.map((a) => a.value ?? a.description).join(' '));
      } else if (m.method === 'Log.entryAdded' && ['error', 'warning'].includes(m.params.entry.level)) {
        this.errors.push(`log ${m.params.entry.level}: ${m.params.entry.text} ${m.params.entry.url || ''}`);
      }
      for (const handler of this.handlers.get(m.method) || []) handler(m.params);
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  once(method) {
    return new Promise((resolve) => {
      const list = this.handlers.get(method) || [];
      const handler = (params) => {
        list.splice(list.indexOf(handler), 1);
        resolve(params);
      };
      list.push(handler);
      this.handlers.set(method, list);
    });
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async eval(expression) {
    const {result, exceptionDetails} = await this.send('Runtime.evaluate',
      {expression, awaitPromise: true, returnByValue: true});
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  }

  // Polls `expression` until it is truthy; throws after `timeoutMs`.
  async waitFor(expression, timeoutMs, what = expression) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.eval(expression);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  // A key typed as a person would: down and up, with its code and key.
  async key(code, key, modifiers = 0) {
    const base = {code, key, modifiers, windowsVirtualKeyCode: key.length === 1 ? key.toUpperCase().charCodeAt(0) : 0};
    await this.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', ...base});
    if (key.length === 1 && !(modifiers & 2)) await this.send('Input.dispatchKeyEvent', {type: 'char', text: key, ...base});
    await this.send('Input.dispatchKeyEvent', {type: 'keyUp', ...base});
  }

  // The tab as a phone's screen of this size, at two device pixels a CSS pixel, with touch.
  async phone({width, height}) {
    await this.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: 2, mobile: true});
    await this.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  }

  // A finger on the middle of the element `selector`: a tap, or a swipe of `dy` pixels.
  async tap(selector, dy = 0) {
    const {x, y} = await this.middle(selector);
    await this.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
    for (let step = 1; dy && step <= 5; ++step)
      await this.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [{x, y: y + dy * step / 5}]});
    await this.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }

  // A click of the left button at the middle of the element `selector`.
  async click(selector) {
    const {x, y} = await this.middle(selector);
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', {type, x, y, button: 'left', clickCount: 1});
  }

  async middle(selector) {
    return this.eval(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()`);
  }

  // A screenshot of the element `selector` as {width, height, pixels (RGBA), png}.
  async shot(selector) {
    const box = await this.eval(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height}; })()`);
    const {data} = await this.send('Page.captureScreenshot', {format: 'png', clip: {...box, scale: 1}});
    const png = Buffer.from(data, 'base64');
    return {...decodePng(png), png};
  }
}

// Decodes an 8-bit RGB or RGBA PNG without interlacing (what Chromium writes) into RGBA.
function decodePng(png) {
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || ![2, 6].includes(body[9]) || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + x] = (line[x] + predict) & 0xff;
    }
  }
  const pixels = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) pixels[i * 4 + k] = rows[i * channels + k];
    pixels[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
  }
  return {width, height, pixels};
}

module.exports = {Browser, serve, decodePng};
