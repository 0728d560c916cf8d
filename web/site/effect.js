// Runs one effect in its page: reads the page's parameters, hands the program its canvas and
// clock (Module), loads the compiled program and shows how it is doing under the picture.
//
// Parameters: ?ms=M steps the program's clock M ms a frame instead of real time; &stop=N stops
// after frame N and keeps it; &speed=1/4 runs at that speed (1/8, 1/4, 1/2, 1 or 2); &size=WxH
// draws at W x H pixels whatever the view; &view=window opens in the full-window view; ?embed=1
// shows the picture alone, fitted to the frame (the gallery).
//
// Controls, as buttons and keys: Space pauses and goes on, . steps one frame (and pauses), R
// starts the effect again from its first frame (the page is loaded again, keeping its speed and
// view), - and + change the speed. They set Module.effets (paused, steps, speed, stopAtFrame),
// which the program reads at every animation frame (platform/web/glut.cpp); a page at its stop
// frame goes on past it on Space or a step.
//
// Views: the window's own size (the program's, shrunk to fit a smaller screen), full window (W)
// and full screen (F); Escape or the button over the picture goes back. The page is laid out at
// the window's size before the program runs (make-site.mjs, effets.css). In every view the canvas
// draws at its CSS size times devicePixelRatio, so that a phone's picture is as sharp as its
// screen; the program gets Reshape at that size, as a resized desktop window does.
(function () {
  'use strict';
  const program = document.currentScript.dataset.program;
  // Over WCAG 2.3.1's flash threshold (docs/flashes.md): the page waits to be asked.
  const flashes = document.currentScript.dataset.flashes !== undefined;
  const query = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  // The status line changes four times a second; a screen reader hears only what changes the
  // effect's state (running, paused, stopped, waiting, failed), through this quiet live region.
  const announcer = document.getElementById('announce');
  const notice = document.getElementById('notice');
  const still = document.getElementById('still');
  const embedded = query.get('embed') === '1';
  const problems = [];

  // A parameter's value as the status line quotes it: a long one cut short, so that no address
  // can fill the page with its own text.
  const longestQuoted = 40;
  const quoted = (text) => (text.length > longestQuoted ? `${text.slice(0, longestQuoted)}…` : text);

  // A whole number from 1 to a billion, or null when the parameter is absent or not one.
  function wholeNumber(name) {
    const text = query.get(name);
    if (text === null) return null;
    if (/^[1-9][0-9]{0,8}$/.test(text)) return Number(text);
    problems.push(`?${name}=${quoted(text)} is not a whole number of at least 1, so it is left out`);
    return null;
  }

  // The largest drawing buffer asked of the browser: the no-clear effects keep their picture in
  // memory up to this many pixels, and every WebGL allows a 4096 pixel side.
  const largestSide = 4096;
  const largestArea = 3840 * 2160;

  // ?size=WxH, or null.
  function fixedSize() {
    const text = query.get('size');
    if (text === null) return null;
    const match = /^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$/.exec(text);
    if (match && Number(match[1]) <= largestSide && Number(match[2]) <= largestSide &&
        Number(match[1]) * Number(match[2]) <= largestArea) {
      return { width: Number(match[1]), height: Number(match[2]) };
    }
    problems.push(`?size=${quoted(text)} is not a size such as 800x600 of at most ${largestSide} a side and ` +
      `${largestArea} pixels, so it is left out`);
    return null;
  }

  // The speeds offered: frames per animation frame.
  const speeds = [1 / 8, 1 / 4, 1 / 2, 1, 2];
  const speedText = (speed) => (speed >= 1 ? String(speed) : `1/${1 / speed}`);

  // ?speed=1/4 and the like, or 1.
  function startSpeed() {
    const text = query.get('speed');
    if (text === null) return 1;
    const speed = speeds.find((one) => speedText(one) === text);
    if (speed !== undefined) return speed;
    problems.push(`?speed=${quoted(text)} is not one of ${speeds.map(speedText).join(', ')}, so it is left out`);
    return 1;
  }

  const msPerFrame = wholeNumber('ms');
  const stopAtFrame = wholeNumber('stop');
  const drawingSize = fixedSize();
  const speed = startSpeed();
  if (embedded) document.body.classList.add('embedded');
  // A fixed drawing size is the picture's place on the page, as the window's size is otherwise.
  if (drawingSize) {
    canvas.parentElement.style.setProperty('--window-width', drawingSize.width);
    canvas.parentElement.style.setProperty('--window-height', drawingSize.height);
  }

  function show(text) {
    if (status) status.textContent = problems.concat(text).join(' · ');
  }

  let announced = '';
  function announce(text) {
    if (!announcer || text === announced) return;
    announced = text;
    announcer.textContent = problems.concat(text).join(' · ');
  }

  function fail(message) {
    showSource();
    show(message);
    announce(`failed: ${message}`);
    if (status) status.classList.add('failed');
    if (embedded) parent.postMessage({ effets: 'cannot-run', program }, location.origin);
  }

  // The still in place of the picture, with a message over it and perhaps a button.
  function showStill(message, button) {
    showSource();
    document.body.classList.add('still-shown');
    if (still) {
      still.src = still.dataset.src;  // fetched only when shown
      still.hidden = false;
    }
    if (!notice) return;
    notice.hidden = false;
    notice.textContent = '';
    const text = document.createElement('p');
    text.textContent = message;
    notice.appendChild(text);
    if (button) notice.appendChild(button);
  }

  function hideStill() {
    document.body.classList.remove('still-shown');
    if (still) still.hidden = true;
    if (notice) notice.hidden = true;
  }

  // Whether WebGL 1 works here, asked of a canvas of its own: the page's canvas keeps the
  // context the program asks for. The smallest context, with no depth, stencil or smoothing
  // buffers and let go at once, is the quickest to make: the program waits for it.
  function webGlWorks() {
    const probe = document.createElement('canvas');
    probe.width = 1;
    probe.height = 1;
    const least = { alpha: false, depth: false, stencil: false, antialias: false };
    const gl = probe.getContext('webgl', least) || probe.getContext('experimental-webgl', least);
    if (!gl) return false;
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return true;
  }

  // The source under the picture is laid out only once the effect has shown its first frame
  // (or cannot run): the page's first layout is then that of the few lines around the picture,
  // and the effect starts first. Someone who came for the source (#source) sees it at once.
  const sourceLater = 'source-later';
  function showSource() {
    document.body.classList.remove(sourceLater);
  }
  if (!embedded && location.hash !== '#source') {
    document.body.classList.add(sourceLater);
    window.addEventListener('hashchange', showSource);
    // However the program fares, the source is not held back for long.
    setTimeout(showSource, 3000);
  }

  // --- The views ------------------------------------------------------------------------

  let view = 'window';  // 'window', 'full-window' or 'full-screen'
  let started = false;  // the program asked for (not waiting for a click)
  let windowSize = null;  // the program's own, once its window exists

  // Whether the program draws nothing of itself now: paused with no step to draw, or at its
  // stop frame.
  function holding() {
    const { effets, effetsFrame } = window.Module;
    const atStop = effets.stopAtFrame != null && (effetsFrame ?? 0) >= effets.stopAtFrame;
    return atStop || (effets.paused && !(effets.steps > 0));
  }

  // The drawing buffer for the view: ?size, or the CSS size times the pixel ratio (scaled down to
  // the largest buffer asked for).
  function fitCanvas() {
    // A held program draws nothing until it goes on: a new size would clear its picture, and
    // drawing the same frame again would move its state on. So the buffer keeps its size and
    // picture, shown scaled to the view without distortion, and takes the new size when the
    // program next draws (on going on or a step).
    if (!windowSize || holding()) return;
    let size = drawingSize;
    if (!size) {
      const ratio = window.devicePixelRatio || 1;
      const shown = canvas.getBoundingClientRect();
      if (shown.width === 0 || shown.height === 0) return;  // not laid out: the still in its place
      let width = Math.max(1, Math.round(shown.width * ratio));
      let height = Math.max(1, Math.round(shown.height * ratio));
      const shrink = Math.min(1, largestSide / width, largestSide / height, Math.sqrt(largestArea / (width * height)));
      if (shrink < 1) {
        width = Math.floor(width * shrink);
        height = Math.floor(height * shrink);
      }
      size = { width, height };
    }
    // The program sees the new size at its next frame and reshapes.
    if (canvas.width !== size.width) canvas.width = size.width;
    if (canvas.height !== size.height) canvas.height = size.height;
  }

  // The page behind a full view cannot be reached: nothing of it takes the focus.
  const stage = canvas.parentElement;
  let madeInert = [];
  function hideBehind(hidden) {
    for (const element of madeInert) element.inert = false;
    madeInert = [];
    if (!hidden) return;
    for (let node = stage; node.parentElement && node !== document.body; node = node.parentElement) {
      for (const sibling of node.parentElement.children) {
        if (sibling === node || sibling.inert || sibling instanceof HTMLScriptElement) continue;
        sibling.inert = true;
        madeInert.push(sibling);
      }
    }
  }

  function setView(next) {
    if (next === view) return;
    if (view === 'full-screen' && document.fullscreenElement) document.exitFullscreen().catch(() => {});
    view = next;
    document.body.classList.toggle('full-view', view !== 'window');
    hideBehind(view !== 'window');
    for (const button of document.querySelectorAll('[data-view]')) {
      button.setAttribute('aria-pressed', String(button.dataset.view === view));
    }
    fitCanvas();
    canvas.focus({ preventScroll: true });
  }

  function enterFullScreen() {
    if (!stage.requestFullscreen) {
      setView('full-window');
      return;
    }
    setView('full-screen');
    stage.requestFullscreen().catch(() => setView('full-window'));
  }

  function toggle(next) {
    if (view === next) setView('window');
    else if (next === 'full-screen') enterFullScreen();
    else setView(next);
  }

  // --- The controls ---------------------------------------------------------------------

  const controls = document.querySelector('.controls');
  const speedShown = document.getElementById('speed');

  // The frame count and state under the picture, and the buttons, as they stand now.
  function showControls() {
    const { effets } = window.Module;
    const pause = controls?.querySelector('[data-control="pause"] .label');
    if (pause) pause.textContent = holding() ? 'Play' : 'Pause';
    if (speedShown) speedShown.textContent = `×${speedText(effets.speed)}`;
    const at = speeds.indexOf(effets.speed);
    controls?.querySelector('[data-control="slower"]')?.setAttribute('aria-disabled', String(at === 0));
    controls?.querySelector('[data-control="faster"]')?.setAttribute('aria-disabled', String(at === speeds.length - 1));
    report(false);
  }

  // Going on from a stop frame lifts it: the program draws past it.
  function liftStop() {
    const { effets, effetsFrame } = window.Module;
    if (effets.stopAtFrame != null && (effetsFrame ?? 0) >= effets.stopAtFrame) effets.stopAtFrame = null;
  }

  function togglePause() {
    const { effets } = window.Module;
    if (holding()) {
      liftStop();
      effets.paused = false;
      effets.steps = 0;
      fitCanvas();  // a size held back while paused
    } else {
      effets.paused = true;
    }
    showControls();
  }

  function step() {
    const { effets } = window.Module;
    liftStop();
    effets.paused = true;
    effets.steps = (effets.steps ?? 0) + 1;
    fitCanvas();  // the step draws at the view's size
    showControls();
  }

  function changeSpeed(by) {
    const { effets } = window.Module;
    const at = speeds.indexOf(effets.speed);
    effets.speed = speeds[Math.max(0, Math.min(speeds.length - 1, at + by))];
    fps = null;
    sample = { time: performance.now(), frame: window.Module.effetsFrame ?? 0 };
    showControls();
  }

  // The program cannot start over in place (its state is its own), so the page loads again,
  // at the same place, with the speed and view it has now.
  function restart() {
    const address = new URL(location.href);
    const { speed: now } = window.Module.effets;
    if (now === 1) address.searchParams.delete('speed');
    else address.searchParams.set('speed', speedText(now));
    if (view === 'window') address.searchParams.delete('view');
    else address.searchParams.set('view', 'window');
    history.replaceState(history.state, '', address);
    location.reload();
  }

  const actions = {
    pause: togglePause, step, restart, slower: () => changeSpeed(-1), faster: () => changeSpeed(1),
  };

  // Keys act when the focus is on nothing in particular, the picture or one of these controls;
  // not in a text field, nor on a link or another button. Space is the pause even on a focused
  // control: its keydown, prevented, no longer presses the button.
  const ownControls = '.toolbar button, #exit-view';
  function keysWelcome(target) {
    if (target === document.body || target === document.documentElement || target === canvas) return true;
    return target instanceof Element && target.matches(ownControls);
  }

  if (!embedded) {
    for (const button of document.querySelectorAll('[data-view]')) {
      button.addEventListener('click', () => toggle(button.dataset.view));
    }
    for (const button of document.querySelectorAll('[data-control]')) {
      button.addEventListener('click', () => {
        if (started && button.getAttribute('aria-disabled') !== 'true') actions[button.dataset.control]();
      });
    }
    document.getElementById('exit-view')?.addEventListener('click', () => setView('window'));
    const keys = {
      ' ': () => actions.pause(), '.': () => actions.step(), r: () => actions.restart(),
      '-': () => actions.slower(), '_': () => actions.slower(), '+': () => actions.faster(), '=': () => actions.faster(),
      f: () => toggle('full-screen'), w: () => toggle('full-window'),
    };
    document.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey || !keysWelcome(event.target)) return;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      if (event.key === 'Escape' && view !== 'window') setView('window');
      else if (keys[key] && (started || 'fw'.includes(key))) keys[key]();
      else return;
      event.preventDefault();
    });
    document.addEventListener('fullscreenchange', () => {
      if (!document.fullscreenElement && view === 'full-screen') setView('window');
    });
  }
  window.addEventListener('resize', fitCanvas);
  // The pixel ratio changes with the browser's zoom and between screens.
  if (typeof ResizeObserver === 'function') new ResizeObserver(fitCanvas).observe(canvas);

  // --- The program ----------------------------------------------------------------------

  window.Module = {
    canvas,
    effets: { msPerFrame, stopAtFrame, paused: false, speed, steps: 0 },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => fail(`the program stopped: ${what}`),
    // The loader is every page's (make-site.mjs): its program is this page's.
    locateFile: (file, folder) => folder + (file.endsWith('.wasm') ? `${program}.wasm` : file),
    effetsWindowCreated: () => {
      windowSize = { width: canvas.width, height: canvas.height };
      if (query.get('view') === 'window' && !embedded) setView('full-window');
      fitCanvas();
      // The program's first frame is drawn at the next animation frame, this callback's; the
      // timer runs once that frame has been shown.
      requestAnimationFrame(() => setTimeout(showSource));
    },
  };
  canvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault();
    fail('the browser took the WebGL context away; reload the page');
  });

  // Frame count, state, speed and frames per second over the last second or so, four times a
  // second (and at once when a control changes them).
  const clock = msPerFrame ? `clock ${msPerFrame} ms a frame` : 'real-time clock';
  let sample = { time: performance.now(), frame: 0 };
  let fps = null;
  let failed = false;
  function report(again = true) {
    if (failed) return;
    const { effets, effetsFrame: frame, effetsError: error } = window.Module;
    if (error) {
      failed = true;
      fail(error);
      return;
    }
    if (frame !== undefined) {
      const now = performance.now();
      const atStop = effets.stopAtFrame != null && frame >= effets.stopAtFrame;
      if (atStop || effets.paused) {
        fps = null;
        sample = { time: now, frame };
      } else if (now - sample.time >= 1000) {
        fps = ((frame - sample.frame) * 1000) / (now - sample.time);
        sample = { time: now, frame };
      }
      const state = atStop ? 'stopped' : effets.paused ? 'paused' : fps === null ? null : `${fps.toFixed(0)} fps`;
      announce(atStop ? `stopped at frame ${frame}` : effets.paused ? `paused at frame ${frame}` : 'running');
      const size = `${canvas.width}×${canvas.height}`;
      show([`frame ${frame}`, state, `speed ×${speedText(effets.speed)}`, size, clock].filter(Boolean).join(' · '));
    }
    if (again) setTimeout(report, 250);
  }

  // In the gallery's frame nothing is shown under the picture; a failure still reaches the gallery.
  function watchQuietly() {
    if (window.Module.effetsError) fail(window.Module.effetsError);
    else if (!window.Module.effetsStopped) setTimeout(watchQuietly, 500);
  }

  function start() {
    started = true;
    hideStill();
    show('loading…');
    if (!embedded) showControls();
    if (status && !embedded) report();
    if (embedded) watchQuietly();
    const loader = document.createElement('script');
    loader.src = 'loader.js';
    loader.onerror = () => fail('the loader of the programs, loader.js, could not be loaded');
    document.body.appendChild(loader);
  }

  if (!webGlWorks()) {
    showStill('This browser cannot show WebGL, which the effects need, so here is a still of the effect instead. ' +
      'A browser with WebGL turned on (or hardware acceleration allowed) shows it moving.');
    fail('no WebGL in this browser');
    return;
  }
  // Someone who asked for less motion gets the still and a button, and so does everyone on the
  // page of an effect that flashes over the threshold; a fixed clock (?ms) is a deliberate
  // request, so it starts at once. In the gallery's frame the gallery asked already.
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  if (!embedded && msPerFrame === null && (flashes || reducedMotion)) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Start the effect';
    button.addEventListener('click', start, { once: true });
    if (flashes) {
      showStill('This effect flashes more than three times a second over a large area, so it waits for you.', button);
      show('waiting: the effect flashes');
      announce('waiting: the effect flashes');
    } else {
      showStill('Your system asks for reduced motion, so the effect waits for you.', button);
      show('waiting: reduced motion');
      announce('waiting: reduced motion');
    }
    return;
  }
  start();
})();
