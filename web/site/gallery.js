// The gallery: each picture is a still until it is pointed at, tapped or reached by the keyboard;
// then its effect runs live in its place. One runs at a time, since two dozen live canvases
// would be too much for most machines; the one before goes back to its still. A mouse click
// opens the effect's page; on a touch screen the first tap starts the effect and the next opens
// its page; the keyboard's focus starts it and Enter opens the page. Where the system asks for
// reduced motion, only a click, a tap or Enter starts one (the next opens the page); where the
// browser has no WebGL, or an effect cannot run, the stills stay. An effect that flashes over
// WCAG 2.3.1's threshold (its card says so) likewise starts only when asked, never on a resting
// pointer or the focus alone.
(function () {
  'use strict';
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  const notice = document.getElementById('notice');
  let live = null;  // the card whose effect runs

  function say(text) {
    if (!notice) return;
    notice.textContent = text;
    notice.hidden = false;
  }

  // Asked of a canvas of its own, which is let go at once.
  function webGlWorks() {
    const probe = document.createElement('canvas');
    const gl = probe.getContext('webgl') || probe.getContext('experimental-webgl');
    if (!gl) return false;
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return true;
  }

  if (!webGlWorks()) {
    say('This browser cannot show WebGL, which the effects need, so the pictures stay still. ' +
      'Each effect\'s page shows its source.');
    return;
  }
  if (reducedMotion) say('Your system asks for reduced motion: click or tap a picture, or press Enter on it, to start its effect.');

  function stop() {
    if (!live) return;
    live.querySelector('iframe')?.remove();
    live.classList.remove('live');
    live = null;
  }

  function start(card) {
    if (live === card) return;
    stop();
    const frame = document.createElement('iframe');
    frame.src = `${card.dataset.program}.html?embed=1`;
    frame.title = card.querySelector('.title').textContent;
    frame.tabIndex = -1;
    card.querySelector('.picture').appendChild(frame);
    card.classList.add('live');
    live = card;
  }

  for (const card of document.querySelectorAll('.card')) {
    const link = card.querySelector('a');
    const onlyWhenAsked = reducedMotion || card.dataset.flashes !== undefined;
    // A mouse starts an effect by resting on it, after a short wait, so that sweeping the
    // pointer across the page starts nothing. Asked of each pointer, not of the device, since
    // a machine may have both a mouse and a touch screen.
    let pending = null;
    card.addEventListener('pointerenter', (event) => {
      if (event.pointerType !== 'mouse' || onlyWhenAsked) return;
      pending = setTimeout(() => start(card), 150);
    });
    card.addEventListener('pointerleave', (event) => {
      if (event.pointerType !== 'mouse') return;
      clearTimeout(pending);
      if (live === card) stop();
    });
    // A mouse click opens the page: the mouse has shown the effect already, where it rested, and
    // the focus its press gives starts nothing that the page would cut short. A tap starts the
    // effect, and the next tap opens the page; so does Enter, where the focus did not start it.
    // Whether it ran, and by what, is asked when the press began: the press focuses the link
    // (which starts the effect) before its click arrives. A click from the keyboard has no press.
    let press = null;  // { mouse, liveBefore } of the press that leads to the next click
    let mouseFocus = false;  // the focus that a mouse press gives, which starts nothing
    link.addEventListener('pointerdown', (event) => {
      press = { mouse: event.pointerType === 'mouse', liveBefore: live === card };
      mouseFocus = press.mouse;
    });
    link.addEventListener('pointerup', () => {
      mouseFocus = false;
    });
    link.addEventListener('pointercancel', () => {
      press = null;  // a finger that scrolled the page instead
    });
    link.addEventListener('click', (event) => {
      const by = press;
      press = null;
      if (by?.mouse && !onlyWhenAsked) return;
      if (!(by ? by.liveBefore : live === card)) {
        event.preventDefault();
        clearTimeout(pending);
        start(card);
      }
    });
    link.addEventListener('focus', () => {
      if (!onlyWhenAsked && !mouseFocus) start(card);
      mouseFocus = false;
    });
    link.addEventListener('blur', () => {
      if (live === card) stop();
    });
  }
  // A live view that cannot run says so from its frame: its card goes back to the still.
  window.addEventListener('message', (event) => {
    if (event.origin !== location.origin || event.data?.effets !== 'cannot-run') return;
    if (live?.dataset.program === event.data.program) stop();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) stop();
  });
})();
