// The page around the program: its command line from the query string, the canvas at the
// display's refresh, the speaker through Web Audio, the keys, full screen, mute, and the
// line that tells how the run ended. Runs before the module starts (--pre-js).
var WxOwl = (function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const status = $('status');
  let running = false;

  // Calls a browser API that may be missing, throw, or give a promise that rejects: its value,
  // or null when it threw; a rejection is caught, so nothing reaches the page uncaught.
  function attempt(f) {
    try {
      const value = f();
      if (value && typeof value.catch === 'function') value.catch(() => {});
      return value === undefined ? null : value;
    } catch (e) {
      return null;
    }
  }

  // The command line: the query string, decoded (index.html?%2F%3F runs /?).
  const query = location.search.slice(1);
  let commandLine = query;
  try {
    commandLine = decodeURIComponent(query.replace(/\+/g, ' '));
  } catch (e) {
    status.textContent = 'The query string is not URL-encoded text; the program gets it as it stands.';
  }
  Module['arguments'] = commandLine ? [commandLine] : [];

  // Zero-delay turns for the browser, without the clamping of nested timers.
  const turns = new MessageChannel();
  const turnQueue = [];
  turns.port1.onmessage = () => turnQueue.shift()();
  function soon(f) {
    turnQueue.push(f);
    turns.port2.postMessage(0);
  }

  // The program's delays: to their deadline by a timer; when behind, it runs on, handing the
  // browser a turn at least every few milliseconds so that frames and keys still come.
  let lastTurn = performance.now();
  function runsOn(deadline) {
    const now = performance.now();
    return deadline <= now && now - lastTurn < 4;
  }
  function sleepUntil(deadline, wake) {
    const left = deadline - performance.now();
    const go = () => {
      lastTurn = performance.now();
      wake();
    };
    if (left > 0) setTimeout(go, left);
    else soon(go);
  }

  let keyWaiter = null;
  function waitKey(wake) {
    keyWaiter = wake;
  }
  function keyCame() {
    const wake = keyWaiter;
    keyWaiter = null;
    if (wake) soon(wake);
  }

  // Sound: blocks of samples scheduled back to back on the audio clock, LATENCY behind the
  // program. The audio context starts with the first key or click, as browsers require.
  const LATENCY = 0.04;
  const RATE = 48000;
  let audio = null;
  let muted = false;
  function startSound() {
    if (audio) {
      if (audio.ctx.state === 'suspended') attempt(() => audio.ctx.resume());
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    // Some browsers refuse a chosen rate; then the context's own, and else no sound at all.
    const ctx = attempt(() => new Context({sampleRate: RATE})) || attempt(() => new Context());
    if (!ctx) return;
    const gain = attempt(() => ctx.createGain());
    if (!gain) return;
    gain.gain.value = muted ? 0 : 1;
    gain.connect(ctx.destination);
    audio = {ctx, gain, origin: null};
  }
  function play(samples, at) {
    if (!audio || audio.ctx.state !== 'running') return;
    const ctx = audio.ctx;
    let when = audio.origin === null ? -1 : audio.origin + at / RATE;
    // First block, or the program stalled: line the sound up with the program afresh.
    if (when < ctx.currentTime || when > ctx.currentTime + 4 * LATENCY) {
      audio.origin = ctx.currentTime + LATENCY - (at + samples.length) / RATE;
      when = audio.origin + at / RATE;
    }
    attempt(() => {
      const buffer = ctx.createBuffer(1, samples.length, RATE);
      buffer.getChannelData(0).set(samples);
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.gain);
      source.start(when);
    });
  }
  const muteButton = $('mute');
  muteButton.addEventListener('click', (e) => {
    e.stopPropagation();
    muted = !muted;
    muteButton.textContent = muted ? 'Sound: off' : 'Sound: on';
    muteButton.setAttribute('aria-pressed', String(muted));
    if (audio) audio.gain.gain.value = muted ? 0 : 1;
    startSound();
  });

  // The storage estimate for drive C's sizes, once: null when the browser has none, gives no
  // numbers, fails or keeps no answer within ESTIMATE_MS (then drive C is the page's memory).
  const ESTIMATE_MS = 1000;
  let estimate = null;
  function storage() {
    if (!estimate)
      estimate = new Promise((resolve) => {
        setTimeout(() => resolve(null), ESTIMATE_MS);
        const asked = attempt(() => navigator.storage.estimate());
        if (!asked || typeof asked.then !== 'function') return resolve(null);
        const size = (n) => typeof n === 'number' && n >= 0 && n <= Number.MAX_SAFE_INTEGER;
        asked.then((e) => resolve(e && size(e.quota) && size(e.usage) ? {quota: e.quota, usage: e.usage} : null),
          () => resolve(null));
      });
    return estimate;
  }

  // The picture: the adapter's image into a canvas of its own size, scaled up by whole
  // numbers without blending, then smoothly into its 4:3 box; sharp dots at any size.
  const stage = $('stage');
  const screen = $('screen');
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
    unchanged = changed ? 0 : unchanged + 1;
    if (unchanged < IDLE_FRAMES) requestAnimationFrame(frame);
    else setTimeout(look, LOOK_MS);
  }
  function look() {
    if (!take(performance.now()) && !stale) {
      setTimeout(look, LOOK_MS);
      return;
    }
    show();
    unchanged = 0;
    requestAnimationFrame(frame);
  }
  const resized = () => {
    stale = WxOwl.firstFrameMs !== null;
  };
  if (window.ResizeObserver) new ResizeObserver(resized).observe(screen);
  else addEventListener('resize', resized);

  function toggleFullscreen() {
    if (document.fullscreenElement) attempt(() => document.exitFullscreen());
    else attempt(() => stage.requestFullscreen());
  }
  stage.addEventListener('click', () => {
    startSound();
    toggleFullscreen();
  });

  // Keys go to the program as a PC's keyboard gives them; the browser keeps its own
  // shortcuts with Ctrl, Alt or Meta, but for Ctrl+C, which is the program's Ctrl-Break.
  const KEY_NAME = 32;  // bytes of the program's buffer for a key's name
  addEventListener('keydown', (e) => {
    startSound();
    if ((e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) || e.code === 'F11') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (e.metaKey || !running) return;
    const name = Module._wxowl_key_name();
    const code = e.code.slice(0, KEY_NAME - 1);
    for (let i = 0; i < code.length; ++i) HEAPU8[name + i] = code.charCodeAt(i) & 0x7f;
    HEAPU8[name + code.length] = 0;
    const flags = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState('CapsLock') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0);
    if (!Module._wxowl_key(flags)) return;
    keyCame();
    if (!(e.ctrlKey || e.altKey) || e.code === 'KeyC') e.preventDefault();
  });

  Module['onRuntimeInitialized'] = () => {
    running = true;
    requestAnimationFrame(frame);
  };

  function ended(exitStatus, failureLine) {
    running = false;
    status.textContent = (failureLine ? failureLine + '. ' : '') +
      'The program has ended (exit status ' + exitStatus + '). Reload the page to run it again.';
    document.body.dataset.exitStatus = String(exitStatus);
  }

  return {runsOn, sleepUntil, waitKey, play, storage, ended, firstFrameMs: null};
})();
