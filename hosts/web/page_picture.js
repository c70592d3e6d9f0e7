// What the screen shows, in the page: the picture on the canvas at the display's refresh,
// and the text page's lines as text in a live region that screen readers announce politely.
// Runs before the module starts (--pre-js), after page.js.
(function (WxOwl) {
  'use strict';
  const stage = document.getElementById('stage');
  let screen = document.getElementById('screen');

  // The picture fills the 4:3 box that the window gives it (FitPicture), the canvas laid over
  // that box and the stage's black around it as the border. Both painters draw the same
  // picture, sharp at any size: the graphics mode as the window draws it, every pixel the
  // colour of the dot under its middle, never blended; the text mode by "sharp bilinear", as
  // videos do: each dot enlarged by whole numbers (the least that reach the box) without
  // blending, that image then smoothly into the box, so that the edge of a dot blends over at
  // most one pixel and the letters keep even strokes. At whole-number sizes both are the dots
  // repeated.
  function place(p) {
    const dpr = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(stage.clientWidth * dpr));
    const height = Math.max(1, Math.round(stage.clientHeight * dpr));
    const at = Module._wxowl_fit(width, height, p.width) >> 2;
    const [x, y, w, h] = HEAP32.subarray(at, at + 4);
    if (placed !== `${x} ${y} ${w} ${h} ${dpr}`) {
      placed = `${x} ${y} ${w} ${h} ${dpr}`;
      const css = (v) => v / dpr + 'px';
      Object.assign(screen.style, {left: css(x), top: css(y), width: css(w), height: css(h)});
    }
    return {w: Math.max(1, w), h: Math.max(1, h)};
  }
  let placed = '';  // the box the canvas was laid over, in device pixels, and their size
  const enlargement = (p, box) => [Math.max(1, Math.ceil(box.w / p.width)), Math.max(1, Math.ceil(box.h / p.height))];
  function resize(width, height) {
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
  }

  // The picture as the page last took it: the fields of the host's Picture.
  function picture() {
    const at = Module._wxowl_picture() >> 2;
    const [width, height, indexed, dotsCount, paletteCount, dots, palette] = HEAPU32.subarray(at, at + 7);
    return {width, height, indexed, dotsCount, paletteCount, dots, palette};
  }

  const VERTEX = `
    attribute vec2 corner;
    uniform vec2 box;
    varying vec2 at;  // the pixel's middle in the box, from its top left
    void main() {
      at = (corner * vec2(0.5, -0.5) + 0.5) * box;
      gl_Position = vec4(corner, 0.0, 1.0);
    }`;
  // The graphics mode: the dot under the pixel's middle, its colour looked up from its
  // number. The text mode: the (at most) four enlarged dots under the pixel blended, as a
  // linear filter over the image enlarged by whole numbers blends them.
  const FRAGMENT = `
    precision highp float;
    uniform sampler2D dots, palette;
    uniform bool indexed;
    uniform vec2 size, scale, box;
    varying vec2 at;
    vec3 colour(vec2 d) {
      vec4 c = texture2D(dots, (d + 0.5) / size);
      return indexed ? texture2D(palette, vec2((c.r * 255.0 + 0.5) / 256.0, 0.5)).rgb : c.rgb;
    }
    void main() {
      if (indexed) {
        gl_FragColor = vec4(colour(floor(at * size / box)), 1.0);
        return;
      }
      vec2 enlarged = size * scale;
      vec2 t = at * enlarged / box - 0.5;
      vec2 i = floor(t), f = t - i;
      vec2 d0 = floor(clamp(i, vec2(0.0), enlarged - 1.0) / scale);
      vec2 d1 = floor(clamp(i + 1.0, vec2(0.0), enlarged - 1.0) / scale);
      vec3 top = mix(colour(d0), colour(vec2(d1.x, d0.y)), f.x);
      vec3 bottom = mix(colour(vec2(d0.x, d1.y)), colour(d1), f.x);
      gl_FragColor = vec4(mix(top, bottom, f.y), 1.0);
    }`;

  // WebGL, when it is drawn by a graphics card: in software (SwiftShader, llvmpipe) every
  // frame's shading and its copy back for the compositor cost the CPU far more than the 2D
  // canvas does.
  const SOFTWARE = /SwiftShader|llvmpipe|softpipe|Software|Basic Render/i;

  // The WebGL painter: the colour numbers and the palette as textures, each copied only when
  // it changed, and one draw a frame; null where there is no WebGL, it runs in software, or
  // it lacks the precision for the positions in a large picture. A canvas whose WebGL failed
  // after its context was made takes no 2D context: a fresh one stands in for it. A context
  // lost is made again when the browser gives it back, and the whole picture copied anew.
  function webglPainter() {
    const canvas = screen;
    const gl = WxOwl.attempt(() => canvas.getContext('webgl', {alpha: false, antialias: false, depth: false,
      stencil: false, preserveDrawingBuffer: false, failIfMajorPerformanceCaveat: true}));
    if (!gl) return null;
    const giveUp = () => {
      screen = canvas.cloneNode();
      canvas.replaceWith(screen);
      return null;
    };
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    if (info && SOFTWARE.test(gl.getParameter(info.UNMASKED_RENDERER_WEBGL))) return giveUp();
    const high = gl.getShaderPrecisionFormat(gl.FRAGMENT_SHADER, gl.HIGH_FLOAT);
    if (!high || high.precision < 23) return giveUp();
    let uniforms = null;
    // What the textures hold: the shape of the dots and the counts of the picture copied.
    let shape = '', dotsCount = -1, paletteCount = -1;
    function setUp() {
      const program = gl.createProgram();
      const attach = (type, text) => {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, text);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
      };
      attach(gl.VERTEX_SHADER, VERTEX);
      attach(gl.FRAGMENT_SHADER, FRAGMENT);
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
      gl.useProgram(program);
      const u = (name) => gl.getUniformLocation(program, name);
      uniforms = {indexed: u('indexed'), size: u('size'), scale: u('scale'), box: u('box')};
      gl.uniform1i(u('dots'), 0);
      gl.uniform1i(u('palette'), 1);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      const corner = gl.getAttribLocation(program, 'corner');
      gl.enableVertexAttribArray(corner);
      gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      for (const unit of [1, 0]) {
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      }
      gl.activeTexture(gl.TEXTURE1);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      shape = '';
      dotsCount = paletteCount = -1;
      return true;
    }
    if (!setUp()) return giveUp();
    canvas.addEventListener('webglcontextlost', (e) => e.preventDefault());
    canvas.addEventListener('webglcontextrestored', () => {
      setUp();
      stale = true;
    });
    return {
      kind: 'webgl',
      draw(p, box) {
        if (gl.isContextLost()) return;
        const format = p.indexed ? gl.LUMINANCE : gl.RGBA;
        const dots = HEAPU8.subarray(p.dots, p.dots + p.width * p.height * (p.indexed ? 1 : 4));
        gl.activeTexture(gl.TEXTURE0);
        if (shape !== `${p.width} ${p.height} ${p.indexed}`) {
          shape = `${p.width} ${p.height} ${p.indexed}`;
          gl.texImage2D(gl.TEXTURE_2D, 0, format, p.width, p.height, 0, format, gl.UNSIGNED_BYTE, dots);
          dotsCount = p.dotsCount;
        } else if (dotsCount !== p.dotsCount) {
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, p.width, p.height, format, gl.UNSIGNED_BYTE, dots);
          dotsCount = p.dotsCount;
        }
        if (p.indexed && paletteCount !== p.paletteCount) {
          gl.activeTexture(gl.TEXTURE1);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8.subarray(p.palette, p.palette + 1024));
          paletteCount = p.paletteCount;
        }
        resize(box.w, box.h);
        gl.viewport(0, 0, box.w, box.h);
        const [kx, ky] = enlargement(p, box);
        gl.uniform1i(uniforms.indexed, p.indexed);
        gl.uniform2f(uniforms.size, p.width, p.height);
        gl.uniform2f(uniforms.scale, kx, ky);
        gl.uniform2f(uniforms.box, box.w, box.h);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
    };
  }

  // The 2D painter. The graphics mode: the canvas holds the picture's own dots, put in when
  // they or their colours changed, and the compositor enlarges them to the box without
  // blending (image-rendering: pixelated), so that a frame costs the page one copy of
  // 64,000 dots. The text mode: its dots into a canvas of their own size, that enlarged by
  // whole numbers without blending into a second, and that smoothly into a canvas of the
  // box's size.
  function canvasPainter() {
    const ctx = screen.getContext('2d', {alpha: false});
    const small = document.createElement('canvas');
    const smallCtx = small.getContext('2d');
    const enlarged = document.createElement('canvas');
    const enlargedCtx = enlarged.getContext('2d');
    let drawn = '';  // what the canvas shows: the picture's counts and the box
    const put = (target, p) => target.putImageData(
      new ImageData(new Uint8ClampedArray(HEAPU8.buffer, Module._wxowl_rgba(), p.width * p.height * 4), p.width, p.height), 0, 0);
    return {
      kind: '2d',
      draw(p, box) {
        const now = `${p.indexed} ${p.dotsCount} ${p.paletteCount} ${box.w} ${box.h}`;
        if (now === drawn) return;
        drawn = now;
        const rendering = p.indexed ? 'pixelated' : '';
        if (screen.style.imageRendering !== rendering) screen.style.imageRendering = rendering;
        if (p.indexed) {
          resize(p.width, p.height);
          put(ctx, p);
          return;
        }
        resize(box.w, box.h);
        if (small.width !== p.width || small.height !== p.height) {
          small.width = p.width;
          small.height = p.height;
        }
        put(smallCtx, p);
        const [kx, ky] = enlargement(p, box);
        if (enlarged.width !== p.width * kx || enlarged.height !== p.height * ky) {
          enlarged.width = p.width * kx;
          enlarged.height = p.height * ky;
        }
        enlargedCtx.imageSmoothingEnabled = false;
        enlargedCtx.drawImage(small, 0, 0, enlarged.width, enlarged.height);
        ctx.imageSmoothingEnabled = true;
        ctx.drawImage(enlarged, 0, 0, box.w, box.h);
      },
    };
  }

  let stale = false;  // the stage changed size (or WebGL came back) since the picture was drawn
  const painter = webglPainter() || canvasPainter();
  screen.dataset.painter = painter.kind;

  function present() {
    const p = picture();
    painter.draw(p, place(p));
  }

  // The adapter's picture, when it changed; the sound rendered so far.
  function take(now) {
    Module._wxowl_pump_sound();
    if (!Module._wxowl_frame(now)) return false;
    readText(now);
    return true;
  }
  function show() {
    present();
    stale = false;
    if (WxOwl.firstFrameMs === null) WxOwl.firstFrameMs = performance.now();
  }

  // The program changes the picture only when it runs: after each of its turns the picture
  // is taken at the next refresh of the display. What changes by itself (a blinking cursor),
  // a stage that changed size and the text that settles are looked at 70 times a second by
  // a timer while the program is still, so that a still screen costs no frames.
  const LOOK_MS = 1000 / 70;
  const STILL_MS = 100;  // the program has not run for this long
  let asked = false;     // a frame is asked for
  let ranAt = -Infinity;
  function ran() {
    ranAt = performance.now();
    if (asked) return;
    asked = true;
    requestAnimationFrame(frame);
  }
  function frame(now) {
    asked = false;
    if (take(now) || stale) show();
    settleText(now);
  }
  function look() {
    setTimeout(look, LOOK_MS);
    const now = performance.now();
    if (asked || now - ranAt < STILL_MS) return;
    if (take(now) || stale) show();
    settleText(now);
  }
  function startFrames() {
    setTimeout(look, LOOK_MS);
  }
  const resized = () => {
    stale = WxOwl.firstFrameMs !== null;
  };
  if (window.ResizeObserver) new ResizeObserver(resized).observe(stage);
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

  Object.assign(WxOwl, {startFrames, ran, showText, newRun});
})(WxOwl);
