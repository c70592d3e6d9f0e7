// What the screen shows, in the page: the picture on the canvas at the display's refresh,
// and the text page's lines as text in a live region that screen readers announce politely.
// Runs before the module starts (--pre-js), after page.js.
(function (WxOwl) {
  'use strict';
  const screen = document.getElementById('screen');

  // The picture: the adapter's image into a canvas of its own size, scaled up by whole
  // numbers without blending, then smoothly into its 4:3 box; sharp dots at any size.
  const screenCtx = screen.getContext('2d', {alpha: false});
  const picture = document.createElement('canvas');
  const pictureCtx = picture.getContext('2d');
  const prescaled = document.createElement('canvas');
  const prescaledCtx = prescaled.getContext('2d');
  let stale = false;  // the canvas changed size since the picture was drawn

  function present() {
    const dpr = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screen.clientWidth * dpr));
    const height = Math.max(1, Math.round(screen.clientHeight * dpr));
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    const box = Module._wxowl_fit(width, height, picture.width) >> 2;
    const [x, y, w, h] = HEAP32.subarray(box, box + 4);
    const kx = Math.max(1, Math.ceil(w / picture.width));
    const ky = Math.max(1, Math.ceil(h / picture.height));
    if (prescaled.width !== picture.width * kx || prescaled.height !== picture.height * ky) {
      prescaled.width = picture.width * kx;
      prescaled.height = picture.height * ky;
    }
    prescaledCtx.imageSmoothingEnabled = false;
    prescaledCtx.drawImage(picture, 0, 0, prescaled.width, prescaled.height);
    screenCtx.fillStyle = '#000';
    screenCtx.fillRect(0, 0, width, height);
    screenCtx.imageSmoothingEnabled = true;
    screenCtx.drawImage(prescaled, x, y, w, h);
  }

  // The adapter's picture into the small canvas, when it changed; the sound rendered so far.
  function take(now) {
    Module._wxowl_pump_sound();
    if (!Module._wxowl_frame(now)) return false;
    const w = Module._wxowl_width(), h = Module._wxowl_height();
    if (picture.width !== w || picture.height !== h) {
      picture.width = w;
      picture.height = h;
    }
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, Module._wxowl_pixels(), w * h * 4);
    pictureCtx.putImageData(new ImageData(bytes, w, h), 0, 0);
    readText(now);
    return true;
  }
  function show() {
    present();
    stale = false;
    if (WxOwl.firstFrameMs === null) WxOwl.firstFrameMs = performance.now();
  }

  // While the picture changes it is taken at every refresh of the display. After a few
  // refreshes without a change (a screen that stands still, a blinking cursor) it is looked
  // at 70 times a second by a timer instead, which spares the browser frames drawn for nothing.
  const IDLE_FRAMES = 4;
  const LOOK_MS = 1000 / 70;
  let unchanged = 0;
  function frame(now) {
    const changed = take(now);
    if (changed || stale) show();
    settleText(now);
    unchanged = changed ? 0 : unchanged + 1;
    if (unchanged < IDLE_FRAMES) requestAnimationFrame(frame);
    else setTimeout(look, LOOK_MS);
  }
  function look() {
    const now = performance.now();
    const changed = take(now);
    settleText(now);
    if (!changed && !stale) {
      setTimeout(look, LOOK_MS);
      return;
    }
    show();
    unchanged = 0;
    requestAnimationFrame(frame);
  }
  function startFrames() {
    requestAnimationFrame(frame);
  }
  const resized = () => {
    stale = WxOwl.firstFrameMs !== null;
  };
  if (window.ResizeObserver) new ResizeObserver(resized).observe(screen);
  else addEventListener('resize', resized);

  // The text: one element a row of the text page, each changed only when its row's text
  // changes, so that a screen reader announces what is new. A screen goes to the page once it
  // has stood still for SETTLE_MS (the credits' letters fly in one step at a time, and SKEW
  // types its lines), and at once when the program ends.
  const SETTLE_MS = 400;
  const ROWS = 25;
  const region = document.getElementById('text');
  const rows = [];
  for (let i = 0; i < ROWS; ++i) rows.push(region.appendChild(document.createElement('div')));
  const decoder = window.TextDecoder ? new TextDecoder() : null;
  let seen = '', seenAt = 0, shown = '';
  function readText(now) {
    if (!decoder) return;
    const at = Module._wxowl_text();
    const text = decoder.decode(HEAPU8.subarray(at, HEAPU8.indexOf(0, at)));
    if (text !== seen) {
      seen = text;
      seenAt = now;
    }
  }
  function settleText(now) {
    if (seen !== shown && now - seenAt >= SETTLE_MS) render();
  }
  function showText() {
    readText(performance.now());
    render();
  }
  function render() {
    shown = seen;
    const lines = shown.split('\n');
    for (let i = 0; i < ROWS; ++i) {
      const line = lines[i] || '';
      if (rows[i].textContent !== line) rows[i].textContent = line;
    }
    region.closest('section').dataset.empty = String(!shown.trim());
  }
  // A run from the start begins with no text.
  function newRun() {
    seen = '';
    render();
  }

  Object.assign(WxOwl, {startFrames, showText, newRun});
})(WxOwl);
