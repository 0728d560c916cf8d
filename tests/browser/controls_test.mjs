// An effect's own controls in a headless browser: pause, step, restart and speed, by key and by
// button; the stop frame moved while the page waits (the interface a sweep of frames uses); a
// paused picture kept through a change of view; the way out of a full view, and Tab never on a
// control that cannot be seen; and, in Chromium, a phone: the gallery and a page without
// sideways scrolling, a tap that starts a card's effect, the full view entered and left by taps.
//
//   node tests/browser/controls_test.mjs --browser chromium|firefox --site DIR --bin DIR
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from '../../web/browsers.mjs';
import { startServer } from '../../web/serve.mjs';
import { compareImages } from './image_compare.mjs';
import {
  collectErrors, fewestLitCells, loadCeiling, mesaStill, msPerFrame, pageTestArguments, programLoaded, readPicture, runCeiling, runToStop, tolerance,
} from './page_tools.mjs';

const { site, bin, engine } = pageTestArguments(import.meta.url);
// It clears every frame, so its picture at a frame depends only on the clock and the size.
const effect = 'effet_r1';
const stopFrame = 40;
if (!existsSync(join(site, `${effect}.html`)) || !existsSync(join(site, 'index.html'))) {
  console.log(`skipped: missing the gallery or ${effect}.html in ${site}: ./effets web --out ${site} makes them`);
  process.exit(77);  // skipped
}

let server;
let siteUrl;
const work = mkdtempSync(join(tmpdir(), 'effets-controls-'));

before(async () => {
  ({ server, url: siteUrl } = await startServer(site));
});

after(() => {
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

const waitFor = (page, predicate, argument) =>
  page.waitForFunction(predicate, { timeout: runCeiling, polling: 'raf' }, argument);

// Waits for `count` of the page's animation frames; returns how many frames the program drew
// meanwhile. The program's loop runs once in each.
const animationFrames = (page, count) => page.evaluate((ticks) => new Promise((resolve) => {
  let first;
  let left = ticks;
  const tick = () => {
    first ??= window.Module.effetsFrame;
    if (left-- === 0) resolve(window.Module.effetsFrame - first);
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}), count);

// Waits until the status line under the picture begins with `start` (it follows the program
// four times a second).
const statusShows = (page, start) =>
  waitFor(page, (text) => document.getElementById('status').textContent.startsWith(text), start);

const state = (page) => page.evaluate(() => ({
  frame: window.Module.effetsFrame,
  stopped: window.Module.effetsStopped,
  paused: window.Module.effets.paused,
  speed: window.Module.effets.speed,
  status: document.getElementById('status').textContent,
  canvas: [canvas.width, canvas.height],
}));

// Whether the page's picture is Mesa's of the same frame at the canvas's size.
async function expectMesasPicture(page, frame) {
  const { canvas: [width, height] } = await state(page);
  const mesa = await readPicture(page, await mesaStill(bin, effect, frame, work, `${width}x${height}`));
  const shown = await readPicture(page, null);
  assert.deepEqual([shown.width, shown.height], [mesa.width, mesa.height]);
  const result = compareImages(mesa, shown, tolerance);
  assert.ok(result.litCells >= fewestLitCells, `Mesa's picture lights only ${result.litCells} cells`);
  assert.ok(result.share <= tolerance.maxShare,
    `${result.differing} of ${result.litCells} lit cells differ from Mesa's frame ${frame}`);
}

// The two ways to reach each control: its key and its button.
const inputs = {
  keys: { pause: ' ', step: '.', restart: 'r', slower: '-', faster: '=' },
  buttons: { pause: '[data-control="pause"]', step: '[data-control="step"]', restart: '[data-control="restart"]',
    slower: '[data-control="slower"]', faster: '[data-control="faster"]' },
};
const use = (page, input, control) => (input === 'keys'
  ? page.keyboard.press(inputs.keys[control])
  : page.click(inputs.buttons[control]));

describe(`an effect's controls, in ${engine}`, { concurrency: 1 }, () => {
  let browser;
  let closeBrowser;
  const errors = [];

  before(async () => {
    ({ browser, close: closeBrowser } = await launchBrowser(engine));
  });
  after(() => closeBrowser?.());

  async function open(query, viewport = { width: 900, height: 700, deviceScaleFactor: 1 }) {
    const page = await browser.newPage();
    collectErrors(page, errors);
    await page.setViewport(viewport);
    await page.goto(`${siteUrl}${effect}.html${query}`);
    return page;
  }

  for (const input of Object.keys(inputs)) {
    test(`${input}: pause holds the frame count, and play goes on`, async () => {
      const page = await open('');
      try {
        await waitFor(page, () => window.Module?.effetsFrame >= 3);
        await use(page, input, 'pause');
        await waitFor(page, () => window.Module.effetsStopped);
        const held = await state(page);
        assert.equal(held.paused, true);
        assert.equal(await animationFrames(page, 10), 0);
        await statusShows(page, `frame ${held.frame} · paused · speed ×1 · `);
        assert.equal(await page.$eval('[data-control="pause"] .label', (label) => label.textContent), 'Play');
        await use(page, input, 'pause');
        await waitFor(page, (frame) => window.Module.effetsFrame > frame + 2, held.frame);
        const going = await state(page);
        assert.equal(going.paused, false);
        assert.equal(going.stopped, false);
        assert.doesNotMatch(going.status, /paused|stopped/);
      } finally {
        await page.close();
      }
    });

    test(`${input}: a step from the stop frame draws the next frame, Mesa's, and stays paused`, async () => {
      const page = await open(`?ms=${msPerFrame}&stop=${stopFrame}`);
      try {
        await waitFor(page, () => window.Module?.effetsStopped || window.Module?.effetsError);
        await statusShows(page, `frame ${stopFrame} · stopped · `);
        for (const frame of [stopFrame + 1, stopFrame + 2]) {
          await use(page, input, 'step');
          await waitFor(page, (expected) => window.Module.effetsFrame === expected, frame);
          assert.equal(await animationFrames(page, 10), 0, 'one frame a step');
          assert.equal((await state(page)).stopped, true);
          await statusShows(page, `frame ${frame} · paused · `);
          await expectMesasPicture(page, frame);
        }
      } finally {
        await page.close();
      }
    });

    test(`${input}: slower and faster go through the speeds, and the program draws at that rate`, async () => {
      const page = await open('');
      try {
        await waitFor(page, () => window.Module?.effetsFrame >= 1);
        // From ×1 down past the slowest, then up past the fastest: [control, speed, its name].
        const steps = [['slower', 1 / 2, '1/2'], ['slower', 1 / 4, '1/4'], ['slower', 1 / 8, '1/8'],
          ['slower', 1 / 8, '1/8'], ['faster', 1 / 4, '1/4'], ['faster', 1 / 2, '1/2'], ['faster', 1, '1'],
          ['faster', 2, '2'], ['faster', 2, '2']];
        for (const [control, speed, name] of steps) {
          await use(page, input, control);
          const now = await state(page);
          assert.equal(now.speed, speed, `${control} to ×${name}`);
          assert.match(now.status, new RegExp(`speed ×${name.replace('/', '\\/')} · `));
          assert.equal(await page.$eval('#speed', (shown) => shown.textContent), `×${name}`);
          // 16 animation frames draw 16 × speed frames.
          assert.equal(await animationFrames(page, 16), 16 * speed, `frames at ×${name}`);
        }
        assert.equal(await page.$eval('[data-control="faster"]', (button) => button.getAttribute('aria-disabled')), 'true');
      } finally {
        await page.close();
      }
    });

    test(`${input}: restart starts the program again from its first frame, at the same speed`, async () => {
      const page = await open(`?ms=${msPerFrame}&stop=${stopFrame}`);
      try {
        await waitFor(page, () => window.Module?.effetsStopped);
        // Past the stop frame, then slower, then paused.
        await use(page, input, 'pause');
        await waitFor(page, (stop) => window.Module.effetsFrame > stop + 5, stopFrame);
        await use(page, input, 'slower');
        await use(page, input, 'pause');
        await page.evaluate(() => { window.beforeRestart = true; });
        const loaded = page.waitForResponse((response) => new URL(response.url()).pathname === `/${effect}.html`,
          { timeout: loadCeiling });
        await use(page, input, 'restart');
        await loaded;
        // The address's stop frame holds again: a program that started over stops there.
        await waitFor(page, () => window.beforeRestart === undefined && window.Module?.effetsStopped);
        const restarted = await state(page);
        assert.equal(restarted.frame, stopFrame);
        assert.equal(restarted.speed, 1 / 2);
        assert.equal(new URL(page.url()).searchParams.get('speed'), '1/2');
        await expectMesasPicture(page, stopFrame);
      } finally {
        await page.close();
      }
    });
  }

  // The picture that shows the program went on from its state at the first stop is the last.
  test('a screen reader hears the state, not the frame count: running once, then paused', async () => {
    const page = await open('');
    try {
      const roles = await page.evaluate(() => ({
        status: document.getElementById('status').getAttribute('aria-live'),
        announce: document.getElementById('announce').getAttribute('role'),
      }));
      assert.deepEqual(roles, { status: null, announce: 'status' });
      await waitFor(page, () => document.getElementById('announce').textContent === 'running');
      // Every text the live region takes from here on, while the status line changes.
      await page.evaluate(() => {
        window.announced = [];
        new MutationObserver(() => window.announced.push(document.getElementById('announce').textContent))
          .observe(document.getElementById('announce'), { childList: true, characterData: true, subtree: true });
        window.statusChanges = 0;
        new MutationObserver(() => { window.statusChanges += 1; })
          .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
      });
      await waitFor(page, () => window.statusChanges >= 8);
      assert.deepEqual(await page.evaluate(() => window.announced), []);
      await use(page, 'keys', 'pause');
      await waitFor(page, () => window.Module.effetsStopped);
      const { frame } = await state(page);
      await waitFor(page, () => window.announced.length >= 1);
      await waitFor(page, () => window.statusChanges >= 16);
      assert.deepEqual(await page.evaluate(() => window.announced), [`paused at frame ${frame}`]);
    } finally {
      await page.close();
    }
  });

  test('a higher stop frame set while the page waits goes on from where it stood', async () => {
    const page = await open(`?ms=${msPerFrame}&stop=60`);
    try {
      for (const stop of [60, 120]) {
        if (stop > 60) await page.evaluate((next) => { window.Module.effets.stopAtFrame = next; }, stop);
        await waitFor(page, (expected) => window.Module?.effetsFrame === expected && window.Module.effetsStopped, stop);
        assert.equal(await animationFrames(page, 10), 0);
        await statusShows(page, `frame ${stop} · stopped · `);
      }
      await expectMesasPicture(page, 120);
      await page.evaluate(() => { window.Module.effets.stopAtFrame = null; });
      await waitFor(page, () => window.Module.effetsFrame > 122 && !window.Module.effetsStopped);
    } finally {
      await page.close();
    }
  });

  test('a paused picture is kept through a change of view, and the next step draws at the new size', async () => {
    const page = await open(`?ms=${msPerFrame}&stop=${stopFrame}`, { width: 640, height: 400, deviceScaleFactor: 1 });
    try {
      await waitFor(page, () => window.Module?.effetsStopped);
      await page.keyboard.press('w');
      await animationFrames(page, 5);
      assert.deepEqual((await state(page)).canvas, [300, 300]);
      await expectMesasPicture(page, stopFrame);
      await page.keyboard.press('.');
      await waitFor(page, (expected) => window.Module.effetsFrame === expected, stopFrame + 1);
      assert.deepEqual((await state(page)).canvas, [640, 400]);
      await expectMesasPicture(page, stopFrame + 1);
    } finally {
      await page.close();
    }
  });

  // Single-key shortcuts act only where the focus is the page's, the picture's or one of its
  // own controls (WCAG 2.1.4): on a link or the source box a key is theirs, or a screen reader's.
  const notOurs = ['header a.home', 'header nav a[rel="next"]', 'h1 a', 'pre.source-code'];
  const shortcuts = [' ', '.', 'r', '-', '_', '=', '+', 'w', 'f', 'W', 'F'];
  test('keys act on the page and its own controls, not on a link or the source; Space on a control is the pause', async () => {
    const page = await open('');
    try {
      await waitFor(page, () => window.Module?.effetsFrame >= 1 && !document.body.classList.contains('source-later'));
      await page.focus('[data-control="step"]');
      await page.keyboard.press(' ');
      await waitFor(page, () => window.Module.effetsStopped);
      assert.deepEqual(await page.evaluate(() => [window.Module.effets.paused, window.Module.effets.steps]), [true, 0]);
      // A restart would load the page again, and lose this.
      await page.evaluate(() => { window.notReloaded = true; });
      const untouched = async () => page.evaluate(() => ({
        ...window.Module.effets,
        frame: window.Module.effetsFrame,
        view: document.body.classList.contains('full-view'),
        fullScreen: document.fullscreenElement !== null,
        notReloaded: window.notReloaded,
      }));
      const before = await untouched();
      assert.deepEqual(before, { msPerFrame: null, stopAtFrame: null, paused: true, speed: 1, steps: 0, frame: before.frame,
        view: false, fullScreen: false, notReloaded: true });
      for (const target of notOurs) {
        await page.focus(target);
        for (const key of shortcuts) await page.keyboard.press(key);
        await animationFrames(page, 5);
        assert.deepEqual(await untouched(), before, `keys on ${target}`);
        assert.ok(await page.$eval(target, (element) => element === document.activeElement), `the focus stayed on ${target}`);
      }
      // The same keys on the picture do act: W and F open a full view, Escape leaves it.
      for (const key of ['w', 'f']) {
        await page.focus('#canvas');
        await page.keyboard.press(key);
        await waitFor(page, () => document.body.classList.contains('full-view'));
        await page.keyboard.press('Escape');
        await waitFor(page, () => !document.body.classList.contains('full-view') && !document.fullscreenElement);
      }
    } finally {
      await page.close();
    }
  });

  test('each control shows its key beside its name', async () => {
    const page = await open('');
    try {
      const shown = await page.$$eval('.toolbar button, #exit-view', (buttons) => buttons.map((button) => {
        const key = button.querySelector('kbd');
        const box = key?.getBoundingClientRect();
        return [button.dataset.control ?? button.dataset.view ?? button.id, key?.textContent, button.id === 'exit-view' || box?.width > 0];
      }));
      assert.deepEqual(shown, [['exit-view', 'Esc', true], ['pause', 'Space', true], ['step', '.', true], ['restart', 'R', true],
        ['slower', '-', true], ['faster', '+', true], ['full-window', 'W', true], ['full-screen', 'F', true]]);
    } finally {
      await page.close();
    }
  });

  test('a full view has a visible way out, and Tab reaches nothing hidden behind it', async () => {
    const page = await open('');
    try {
      await waitFor(page, () => window.Module?.effetsFrame >= 1);
      const left = () => waitFor(page, () => !document.body.classList.contains('full-view'));
      await page.click('[data-view="full-window"]');
      await waitFor(page, () => document.body.classList.contains('full-view'));
      // The first Tab from the picture is the way out.
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'exit-view');
      await page.keyboard.press('Enter');
      await left();
      assert.equal(await page.evaluate(() => document.querySelector('[inert]')), null);
      await page.click('[data-view="full-window"]');
      await expectOnlyVisibleFocus(page);
      await page.keyboard.press('Escape');
      await left();
    } finally {
      await page.close();
    }
  });

  test('no console error, failed request or uncaught exception', () => {
    assert.deepEqual(errors, []);
  });
});

// In a full view: the exit button shows over the picture, and Tab and Shift+Tab, pressed over
// and over, land only on what can be seen, the exit button among it.
async function expectOnlyVisibleFocus(page) {
  await waitFor(page, () => document.body.classList.contains('full-view'));
  const exit = await page.$eval('#exit-view', (button) => {
    const box = button.getBoundingClientRect();
    const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    return {
      over: button.contains(hit),
      inside: box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
    };
  });
  assert.deepEqual(exit, { over: true, inside: true }, 'the exit button is on screen, over the picture');
  const reached = new Set();
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let n = 0; n < 8; n++) {
      if (key === 'Tab') await page.keyboard.press('Tab');
      else {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
      }
      const focus = await page.evaluate(() => {
        const element = document.activeElement;
        if (!element || element === document.body) return { name: 'body', seen: true };
        const box = element.getBoundingClientRect();
        const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        return { name: element.id || element.outerHTML.slice(0, 80), seen: box.width > 0 && element.contains(hit) };
      });
      assert.ok(focus.seen, `${key} reached ${focus.name}, which cannot be seen`);
      reached.add(focus.name);
    }
  }
  assert.ok(reached.has('exit-view'), `Tab reaches the exit button (it reached ${[...reached].join(', ')})`);
}

// A phone: 390 × 844 CSS pixels at a pixel ratio of 3, touch. Chromium only: puppeteer's
// Firefox driver has no touch emulation.
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const sidewaysScroll = (page) => page.evaluate(() => document.documentElement.scrollWidth - innerWidth);

describe(`on a phone, in ${engine}`, { concurrency: 1, skip: engine !== 'chromium' && 'touch emulation is Chromium\'s' }, () => {
  let browser;
  let closeBrowser;
  const errors = [];

  before(async () => {
    ({ browser, close: closeBrowser } = await launchBrowser(engine));
  });
  after(() => closeBrowser?.());

  async function open(path) {
    const page = await browser.newPage();
    collectErrors(page, errors);
    await page.setViewport(phone);
    await page.goto(`${siteUrl}${path}`);
    return page;
  }

  test('the gallery fits without sideways scrolling; a tap starts a card, the next opens its page', async () => {
    const page = await open('index.html');
    try {
      await page.waitForSelector('.card', { timeout: loadCeiling });
      assert.ok(await sidewaysScroll(page) <= 0, `${await sidewaysScroll(page)} CSS pixels of sideways scroll`);
      const card = `.card[data-program="${effect}"]`;
      await page.$eval(card, (element) => element.scrollIntoView());
      await page.tap(`${card} .picture`);
      await waitFor(page, (selector) => document.querySelector(`${selector} iframe`)?.contentWindow.Module?.effetsFrame >= 3, card);
      assert.equal(new URL(page.url()).pathname, '/index.html');
      await Promise.all([page.waitForNavigation({ timeout: loadCeiling }), page.tap(`${card} .picture`)]);
      assert.equal(new URL(page.url()).pathname, `/${effect}.html`);
    } finally {
      await page.close();
    }
  });

  test("an effect's page fits, its source is readable, and its full view is left by a tap", async () => {
    const page = await open(`${effect}.html`);
    try {
      await waitFor(page, () => window.Module?.effetsFrame >= 1);
      await waitFor(page, () => !document.body.classList.contains('source-later'));
      assert.ok(await sidewaysScroll(page) <= 0, `${await sidewaysScroll(page)} CSS pixels of sideways scroll`);
      const source = await page.$eval('.source-code', (code) => ({
        fontSize: parseFloat(getComputedStyle(code).fontSize),
        right: code.getBoundingClientRect().right,
        overflowX: getComputedStyle(code).overflowX,
      }));
      assert.ok(source.fontSize >= 12, `the source's font is ${source.fontSize} CSS pixels`);
      assert.ok(source.right <= phone.width, `the source's box ends at ${source.right}`);
      assert.equal(source.overflowX, 'auto');
      // Every control within reach of a finger: on screen and at least 44 CSS pixels high.
      const controls = await page.$$eval('.toolbar button', (buttons) => buttons.map((button) => {
        const box = button.getBoundingClientRect();
        return { name: button.textContent.trim(), right: box.right, height: box.height };
      }));
      for (const control of controls) {
        assert.ok(control.right <= phone.width && control.height >= 44, `${control.name}: ${JSON.stringify(control)}`);
      }
      await page.tap('[data-view="full-window"]');
      await waitFor(page, (size) => window.Module.effetsReshapeWidth === size[0] && window.Module.effetsReshapeHeight === size[1],
        [phone.width * phone.deviceScaleFactor, phone.height * phone.deviceScaleFactor]);
      await expectOnlyVisibleFocus(page);
      // Back in the window view: the window's 300 CSS pixels, drawn at the phone's pixel ratio.
      await page.tap('#exit-view');
      await waitFor(page, (side) => !document.body.classList.contains('full-view') &&
        window.Module.effetsReshapeWidth === side && window.Module.effetsReshapeHeight === side, 300 * phone.deviceScaleFactor);
      assert.ok(await sidewaysScroll(page) <= 0);
    } finally {
      await page.close();
    }
  });

  // An effect over WCAG 2.3.1's flash threshold, as ./effets flashes wrote them for the site.
  const flashTable = JSON.parse(readFileSync(new URL('../../web/site/flashes.json', import.meta.url), 'utf8')).effects;
  const flashing = Object.keys(flashTable).find((name) => flashTable[name].overThreshold && existsSync(join(site, `${name}.html`)));

  test('an effect that flashes says so on the phone, in view, and starts at a tap on its button',
    { skip: !flashing && 'no effect over the threshold in this site' }, async () => {
      const page = await open(`${flashing}.html`);
      try {
        await page.waitForSelector('#notice button', { timeout: loadCeiling });
        assert.ok(await sidewaysScroll(page) <= 0, `${await sidewaysScroll(page)} CSS pixels of sideways scroll`);
        const warning = await page.$eval('#flash-warning', (line) => {
          const box = line.getBoundingClientRect();
          return { text: line.textContent, left: box.left, right: box.right, top: box.top, bottom: box.bottom };
        });
        assert.match(warning.text, /flashes more than three times a second/i);
        assert.ok(warning.left >= 0 && warning.right <= phone.width && warning.top >= 0 && warning.bottom <= phone.height,
          `the warning lies at ${JSON.stringify(warning)}, not all on the screen`);
        assert.equal(await programLoaded(page, flashing), false, 'the program was loaded before anyone asked');
        await page.tap('#notice button');
        await waitFor(page, () => window.Module?.effetsFrame >= 3);
      } finally {
        await page.close();
      }
    });

  test('no console error, failed request or uncaught exception', () => {
    assert.deepEqual(errors, []);
  });
});
