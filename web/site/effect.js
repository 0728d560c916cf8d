// Runs one effect in its page: reads the page's parameters, hands the program its canvas and
// clock (Module), loads the compiled program and shows how it is doing under the picture.
//
// Parameters: ?ms=M steps the program's clock M ms a frame instead of real time; &stop=N stops
// after frame N and keeps it; ?embed=1 shows the picture alone, fitted to the frame (the gallery).
(function () {
  'use strict';
  const program = document.currentScript.dataset.program;
  const query = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const problems = [];

  // A whole number from 1 to a billion, or null when the parameter is absent or not one.
  function wholeNumber(name) {
    const text = query.get(name);
    if (text === null) return null;
    if (/^[1-9][0-9]{0,8}$/.test(text)) return Number(text);
    problems.push(`?${name}=${text} is not a whole number of at least 1, so it is left out`);
    return null;
  }

  const msPerFrame = wholeNumber('ms');
  const stopAtFrame = wholeNumber('stop');
  if (query.get('embed') === '1') document.body.classList.add('embedded');

  function show(text) {
    if (status) status.textContent = problems.concat(text).join(' · ');
  }

  function fail(message) {
    show(message);
    if (status) status.classList.add('failed');
  }

  window.Module = {
    canvas,
    effets: { msPerFrame, stopAtFrame },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => fail(`the program stopped: ${what}`),
  };
  canvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault();
    fail('the browser took the WebGL context away; reload the page');
  });

  // Frame count and frames per second over the last second or so, four times a second.
  const clock = msPerFrame ? `clock ${msPerFrame} ms a frame` : 'real-time clock';
  let sample = { time: performance.now(), frame: 0 };
  let fps = null;
  function report() {
    const { effetsFrame: frame, effetsStopped: stopped, effetsError: error } = window.Module;
    if (error) {
      fail(error);
      return;
    }
    if (frame !== undefined) {
      const now = performance.now();
      if (now - sample.time >= 1000) {
        fps = ((frame - sample.frame) * 1000) / (now - sample.time);
        sample = { time: now, frame };
      }
      const rate = stopped ? 'stopped' : fps === null ? null : `${fps.toFixed(0)} fps`;
      show([`frame ${frame}`, rate, clock].filter(Boolean).join(' · '));
    }
    if (!stopped) setTimeout(report, 250);
  }
  if (status && !document.body.classList.contains('embedded')) report();

  const loader = document.createElement('script');
  loader.src = `${program}.js`;
  loader.onerror = () => fail(`${program}.js could not be loaded`);
  document.body.appendChild(loader);
})();
