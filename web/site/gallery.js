// The gallery: each picture is a still until it is pointed at (or tapped, on a touch screen);
// then its effect runs live in its place. One runs at a time, since two dozen live canvases
// would be too much for most machines; the one before goes back to its still.
(function () {
  'use strict';
  const canHover = window.matchMedia('(hover: hover)').matches;
  let live = null;  // the card whose effect runs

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
    if (canHover) {
      // A short wait, so that sweeping the pointer across the page starts nothing.
      let pending = null;
      card.addEventListener('mouseenter', () => {
        pending = setTimeout(() => start(card), 150);
      });
      card.addEventListener('mouseleave', () => {
        clearTimeout(pending);
        if (live === card) stop();
      });
    } else {
      // The first tap starts the effect; the second opens its page.
      link.addEventListener('click', (event) => {
        if (live !== card) {
          event.preventDefault();
          start(card);
        }
      });
    }
    link.addEventListener('focus', () => start(card));
    link.addEventListener('blur', () => {
      if (live === card) stop();
    });
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) stop();
  });
})();
