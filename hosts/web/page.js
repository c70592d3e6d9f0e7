// The program's side of the page: its command line from the query string, its waits (a
// delay, a key, the storage estimate) handed to the browser, the keys, the runs (the first,
// and every run again from the start without a reload), and the line that tells how a run
// ended. Runs before the module starts (--pre-js), after page_sound.js.
(function (WxOwl) {
  'use strict';
  const status = document.getElementById('status');
  const attempt = WxOwl.attempt;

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

  // The program's one wait at a time. Its wake runs once: when the wait is over, or sooner
  // when a run that starts over cuts it short. A wait ends the program's turn, in which it
  // may have changed the picture.
  let waiting = null;
  let keyWaiter = null;
  function wait(wake) {
    WxOwl.ran();
    const once = (value) => {
      if (waiting !== once) return;
      waiting = null;
      keyWaiter = null;
      wake(value);
    };
    waiting = once;
    return once;
  }
  function cutWait() {
    if (waiting) soon(waiting);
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
    const go = wait(() => {
      lastTurn = performance.now();
      wake();
    });
    if (left > 0) setTimeout(go, left);
    else soon(go);
  }

  function waitKey(wake) {
    keyWaiter = wait(wake);
  }
  function keyCame() {
    if (keyWaiter) soon(keyWaiter);
  }

  // The storage estimate for drive C's sizes, asked once: null when the browser has none,
  // gives no numbers, fails or keeps no answer within ESTIMATE_MS (then drive C is the page's
  // memory).
  const ESTIMATE_MS = 1000;
  let estimate = null;
  function storage(wake) {
    if (!estimate)
      estimate = new Promise((resolve) => {
        setTimeout(() => resolve(null), ESTIMATE_MS);
        const asked = attempt(() => navigator.storage.estimate());
        if (!asked || typeof asked.then !== 'function') return resolve(null);
        const size = (n) => typeof n === 'number' && n >= 0 && n <= Number.MAX_SAFE_INTEGER;
        asked.then((e) => resolve(e && size(e.quota) && size(e.usage) ? {quota: e.quota, usage: e.usage} : null),
          () => resolve(null));
      });
    estimate.then(wait(wake));
  }

  // A key for the program, by its place (KeyboardEvent.code) and flags (bit 0 Shift, 1 Ctrl,
  // 2 Alt, 3 Caps Lock, 4 Num Lock); true when the program took it.
  const KEY_NAME = 32;  // bytes of the program's buffer for a key's name
  function key(code, flags) {
    if (!running) return false;
    const name = Module._wxowl_key_name();
    code = code.slice(0, KEY_NAME - 1);
    for (let i = 0; i < code.length; ++i) HEAPU8[name + i] = code.charCodeAt(i) & 0x7f;
    HEAPU8[name + code.length] = 0;
    if (!Module._wxowl_key(flags)) return false;
    keyCame();
    return true;
  }

  // The runs. The first waits for the module and for start(); "run again" ends the run under
  // way at its present wait and starts a fresh one when it has ended.
  WxOwl.ready = false;    // the module has loaded and kept the command line
  let wanted = false;     // start() came
  let running = false;
  let begun = false;      // the run under way has entered the program
  let restarting = false;
  WxOwl.runs = 0;
  function run() {
    running = true;
    begun = false;
    ++WxOwl.runs;
    status.textContent = '';
    delete document.body.dataset.exitStatus;
    WxOwl.newRun();
    soon(() => {
      begun = true;
      Module._wxowl_run();
    });
  }
  function start() {
    if (wanted) return;
    wanted = true;
    WxOwl.startMs = performance.now();
    if (WxOwl.ready) run();
  }
  function again() {
    if (!WxOwl.ready || !wanted) return start();
    if (!running) return run();
    if (!begun || restarting) return;  // a fresh run is on its way
    restarting = true;
    Module._wxowl_stop();
    cutWait();
  }
  Module['postRun'] = [() => {
    WxOwl.ready = true;
    WxOwl.startFrames();
    if (wanted) run();
  }];

  function ended(exitStatus, failureLine) {
    running = false;
    WxOwl.ran();
    if (restarting) {
      restarting = false;
      run();
      return;
    }
    // Out of the program's call: the last screen's text first, then the line; unless a run
    // again has come in between.
    const endedRun = WxOwl.runs;
    soon(() => {
      if (WxOwl.runs !== endedRun) return;
      WxOwl.showText();
      status.textContent = (failureLine ? failureLine + '. ' : '') +
        'The program has ended (exit status ' + exitStatus + '). “Run again” starts it over.';
      document.body.dataset.exitStatus = String(exitStatus);
    });
  }

  Object.assign(WxOwl, {runsOn, sleepUntil, waitKey, storage, key, start, again, ended});
})(WxOwl);
