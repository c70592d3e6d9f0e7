// What a person works the page with: the start gate, a tap or click on the picture as a key,
// the keys, the buttons for sound, full screen and a run again, and the service worker that
// keeps the site for a visit with no network. Runs before the module starts (--pre-js), last.
(function (WxOwl) {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const attempt = WxOwl.attempt;
  const player = $('player'), stage = $('stage'), gate = $('gate');
  const soundButton = $('sound'), fullButton = $('fullscreen'), againButton = $('again');

  // The gate: a still picture and the photosensitivity warning until a tap, click or key,
  // which starts the program and the sound in the same moment. #autoplay goes past it.
  let open = false;
  function start(withSound) {
    if (open) return;
    open = true;
    if (withSound) WxOwl.startSound();
    gate.hidden = true;
    againButton.disabled = false;
    WxOwl.start();
  }
  if (location.hash === '#autoplay') start(false);

  // A tap or click on the picture is the Enter key, the same on every device.
  stage.addEventListener('click', () => {
    if (!open) return start(true);
    WxOwl.startSound();
    WxOwl.key('Enter', 0);
  });

  // Full screen: the picture and the buttons as the element full screen, or, where the
  // browser has none or refuses it, filling the page's viewport.
  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement || null;
  const filled = () => player.classList.contains('filled');
  function showFullscreen() {
    fullButton.setAttribute('aria-pressed', String(Boolean(fullscreenElement()) || filled()));
  }
  function fill(on) {
    player.classList.toggle('filled', on);
    document.documentElement.classList.toggle('filled', on);
    showFullscreen();
  }
  function enterFullscreen() {
    const request = player.requestFullscreen || player.webkitRequestFullscreen;
    if (!request || document.fullscreenEnabled === false) return fill(true);
    let asked;
    try {
      asked = request.call(player);
    } catch (e) {
      return fill(true);
    }
    if (asked && typeof asked.then === 'function') asked.then(null, () => fill(true));
  }
  function toggleFullscreen() {
    if (filled()) fill(false);
    else if (fullscreenElement()) attempt(() => (document.exitFullscreen || document.webkitExitFullscreen).call(document));
    else enterFullscreen();
  }
  document.addEventListener('fullscreenchange', showFullscreen);
  document.addEventListener('webkitfullscreenchange', showFullscreen);

  // The buttons. One clicked with a pointer gives the focus back, so that the next Space or
  // Enter goes to the program rather than to the button again.
  function button(element, action) {
    element.addEventListener('click', (e) => {
      if (e.detail > 0) element.blur();
      action();
    });
  }
  button(soundButton, () => {
    WxOwl.setMuted(!WxOwl.muted());
    soundButton.setAttribute('aria-pressed', String(!WxOwl.muted()));
    soundButton.querySelector('span').textContent = WxOwl.muted() ? 'off' : 'on';
    WxOwl.startSound();
  });
  button(fullButton, toggleFullscreen);
  button(againButton, () => {
    WxOwl.startSound();
    WxOwl.again();
  });

  // Keys go to the program as a PC's keyboard gives them; the browser keeps its own
  // shortcuts with Ctrl, Alt or Meta, but for Ctrl+C, which is the program's Ctrl-Break, and
  // Tab keeps moving the focus. A focused button or link keeps the keys that work it. At the
  // gate, the keys that are not the browser's or the system's start the show.
  const WORKS_CONTROL = new Set(['Enter', 'NumpadEnter', 'Space', 'Tab']);
  const NOT_A_START = /^(Tab|Escape|F\d+|(Shift|Control|Alt|Meta|OS)(Left|Right)|CapsLock|NumLock|ScrollLock|ContextMenu|)$/;
  addEventListener('keydown', (e) => {
    if ((e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) || e.code === 'F11') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (e.target.closest && e.target.closest('button, a') && WORKS_CONTROL.has(e.code)) return;
    if (!open) {
      if (!(e.ctrlKey || e.altKey || e.metaKey) && !NOT_A_START.test(e.code)) {
        e.preventDefault();
        start(true);
      }
      return;
    }
    WxOwl.startSound();
    if (e.metaKey) return;
    const flags = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState('CapsLock') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0);
    if (!WxOwl.key(e.code, flags)) return;
    if (e.code !== 'Tab' && (!(e.ctrlKey || e.altKey) || e.code === 'KeyC')) e.preventDefault();
  });

  // The site kept for the next visit, with or without a network (sw.js).
  addEventListener('load', () => attempt(() => navigator.serviceWorker.register('sw.js')));
})(WxOwl);
