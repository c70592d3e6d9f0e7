// The page's sound: the speaker's blocks of samples through Web Audio, and the helper that
// keeps every browser API the page calls from throwing past it. The first of the page's
// scripts (--pre-js); they share WxOwl.
var WxOwl = {firstFrameMs: null};

(function (WxOwl) {
  'use strict';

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

  // Blocks of samples scheduled back to back on the audio clock, LATENCY behind the program.
  // The audio context is made (or resumed) within a tap, click or key, as browsers require.
  // The speaker is silent most of the show (the program sends no silent blocks): after
  // REST_MS without sound the context is suspended, which spares the browser's audio threads
  // their work on silence, and the next block resumes it.
  const LATENCY = 0.04;
  const RATE = 48000;
  const REST_MS = 1000;
  let audio = null;
  let muted = false;
  function startSound() {
    if (audio) {
      if (audio.ctx.state === 'suspended') attempt(() => audio.ctx.resume());
      audio.resting = false;
      audio.playedAt = performance.now();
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
    audio = {ctx, gain, origin: null, resting: false, waking: false, playedAt: performance.now()};
    setInterval(rest, REST_MS);
  }
  function rest() {
    if (audio.resting || audio.waking || audio.ctx.state !== 'running' || performance.now() - audio.playedAt < REST_MS) return;
    audio.resting = true;
    attempt(() => audio.ctx.suspend());
  }
  // A context at rest takes the blocks while it wakes: its clock stood still meanwhile, so
  // they play in turn from the moment it runs.
  function wake() {
    audio.resting = false;
    audio.waking = true;
    const woken = () => { audio.waking = false; };
    const asked = attempt(() => audio.ctx.resume());
    if (asked && typeof asked.then === 'function') asked.then(woken, woken);
    else woken();
  }
  function play(samples, at) {
    if (!audio) return;
    audio.playedAt = performance.now();
    if (audio.resting) wake();
    else if (!audio.waking && audio.ctx.state !== 'running') return;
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
  function setMuted(on) {
    muted = on;
    if (audio) audio.gain.gain.value = muted ? 0 : 1;
  }

  Object.assign(WxOwl, {attempt, startSound, play, setMuted, muted: () => muted});
})(WxOwl);
