// An effect's page around its picture, in a headless browser: the full-window view and a fixed
// drawing size, where the program draws at the new size; a browser without WebGL, where the
// page and the gallery say so and keep the still; reduced motion, where the page waits for a
// click; an effect that flashes over WCAG 2.3.1's threshold, which says so and waits likewise;
// the program's source under the picture, laid out once the effect's first frame is shown; and
// a revisit, which costs the server's 304s and no file again whole.
//
//   node tests/browser/page_test.mjs --browser chromium|firefox --site DIR --bin DIR
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from '../../web/browsers.mjs';
import { startServer } from '../../web/serve.mjs';
import { compareImages } from './image_compare.mjs';
import {
  axeViolations, collectErrors, fewestLitCells, loadCeiling, mesaStill, msPerFrame, pageTestArguments, programLoaded, readPicture, runToStop, startsOnClick, tolerance,
} from './page_tools.mjs';

const { site, bin, engine } = pageTestArguments(import.meta.url);
// The effect the checks use: it clears every frame, so its picture at a frame depends only on
// the clock and the last Reshape; its window is 300 × 300.
const effect = 'effet_r1';
const frame = 40;
if (!existsSync(join(site, `${effect}.html`))) {
  console.log(`skipped: missing the page ${effect}.html in ${site}: ./effets web --out ${site} makes it`);
  process.exit(77);  // skipped
}

let server;
let siteUrl;
const work = mkdtempSync(join(tmpdir(), 'effets-page-'));

before(async () => {
  ({ server, url: siteUrl } = await startServer(site));
});

after(() => {
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// The canvas's drawing size and the size of the program's last Reshape.
const sizes = (page) => page.evaluate(() => ({
  canvas: [canvas.width, canvas.height],
  reshaped: [window.Module.effetsReshapeWidth, window.Module.effetsReshapeHeight],
  window: [window.Module.effetsWidth, window.Module.effetsHeight],
}));

// Whether the page's picture at its stop frame is Mesa's at the same size.
async function expectMesasPicture(page, size) {
  const mesa = await readPicture(page, await mesaStill(bin, effect, frame, work, size));
  const shown = await readPicture(page, null);
  assert.deepEqual([shown.width, shown.height], [mesa.width, mesa.height]);
  const result = compareImages(mesa, shown, tolerance);
  assert.ok(result.litCells >= fewestLitCells, `Mesa's picture lights only ${result.litCells} cells`);
  assert.ok(result.share <= tolerance.maxShare,
    `${result.differing} of ${result.litCells} lit cells differ from Mesa's picture at ${size}`);
}

// Waits until the page shows the effect's still, the gallery's 300 × 300 picture.
const stillShown = (page) => page.waitForFunction(() => {
  const still = document.getElementById('still');
  return !still.hidden && still.complete && still.naturalWidth === 300;
}, { timeout: loadCeiling, polling: 50 });

describe(`the views, in ${engine}`, { concurrency: 1 }, () => {
  let browser;
  let closeBrowser;
  const errors = [];

  before(async () => {
    ({ browser, close: closeBrowser } = await launchBrowser(engine));
  });
  after(() => closeBrowser?.());

  // Views × pixel ratios: the drawing buffer is the viewport times the ratio, and the program
  // reshapes to it and draws what Mesa draws at that size.
  for (const [width, height, ratio] of [[640, 400, 1], [480, 270, 2]]) {
    test(`full window at ${width} × ${height} CSS pixels and a pixel ratio of ${ratio}`, async () => {
      const page = await browser.newPage();
      try {
        collectErrors(page, errors);
        await page.setViewport({ width, height, deviceScaleFactor: ratio });
        await runToStop(page, `${siteUrl}${effect}.html?ms=${msPerFrame}&stop=${frame}&view=window`);
        const drawn = [width * ratio, height * ratio];
        assert.deepEqual(await sizes(page), { canvas: drawn, reshaped: drawn, window: [300, 300] });
        await expectMesasPicture(page, `${drawn[0]}x${drawn[1]}`);
      } finally {
        await page.close();
      }
    });
  }

  test('W enters the full-window view and Escape leaves it, back to the window size', async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      await page.setViewport({ width: 700, height: 500, deviceScaleFactor: 1 });
      await page.goto(`${siteUrl}${effect}.html`);
      await page.waitForFunction(() => window.Module?.effetsFrame >= 2, { timeout: loadCeiling, polling: 50 });
      const reshapedTo = (size) => page.waitForFunction(
        (expected) => window.Module.effetsReshapeWidth === expected[0] && window.Module.effetsReshapeHeight === expected[1],
        { timeout: loadCeiling, polling: 50 }, size);
      await page.keyboard.press('w');
      await reshapedTo([700, 500]);
      assert.deepEqual((await sizes(page)).canvas, [700, 500]);
      assert.equal(await page.$eval('[data-view="full-window"]', (button) => button.getAttribute('aria-pressed')), 'true');
      await page.keyboard.press('Escape');
      await reshapedTo([300, 300]);
      assert.deepEqual((await sizes(page)).canvas, [300, 300]);
    } finally {
      await page.close();
    }
  });

  test('?size=WxH draws at that size, in the full-window view too', async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      await page.setViewport({ width: 900, height: 700, deviceScaleFactor: 1 });
      await runToStop(page, `${siteUrl}${effect}.html?ms=${msPerFrame}&stop=${frame}&size=400x250&view=window`);
      assert.deepEqual(await sizes(page), { canvas: [400, 250], reshaped: [400, 250], window: [300, 300] });
      await expectMesasPicture(page, '400x250');
    } finally {
      await page.close();
    }
  });

  test('a bad parameter is named in the status line, a long one cut short, and the effect runs', async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      const long = '9'.repeat(12000);
      await page.goto(`${siteUrl}${effect}.html?size=${long}&stop=abc`);
      await page.waitForFunction(() => window.Module?.effetsFrame >= 2, { timeout: loadCeiling, polling: 50 });
      const text = await page.$eval('#status', (status) => status.textContent);
      assert.ok(text.includes(`?size=${'9'.repeat(40)}… is not a size`), text.slice(0, 300));
      assert.ok(text.includes('?stop=abc is not a whole number'), text.slice(0, 300));
      assert.ok(text.length < 400, `the status line holds ${text.length} characters`);
    } finally {
      await page.close();
    }
  });

  test("the page shows its program's source, highlighted, under the picture and linked from the title", async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      const requests = [];
      page.on('request', (request) => requests.push(request.url()));
      await page.goto(`${siteUrl}${effect}.html`);
      await page.waitForFunction(() => window.Module?.effetsFrame >= 1, { timeout: loadCeiling, polling: 50 });
      const source = await page.evaluate(() => ({
        href: document.querySelector('h1 a')?.getAttribute('href'),
        code: document.querySelector('#source .source-code code')?.textContent,
        keywords: document.querySelectorAll('#source .hljs-keyword').length,
        pieces: [...document.querySelectorAll('#source .pieces a')].map((link) => link.href),
        belowPicture: document.getElementById('canvas').compareDocumentPosition(document.getElementById('source')) &
          Node.DOCUMENT_POSITION_FOLLOWING,
      }));
      assert.equal(source.href, '#source');
      assert.equal(source.code, readFileSync(new URL(`../../release/${effect}.cpp`, import.meta.url), 'utf8'));
      assert.ok(source.keywords > 10, `${source.keywords} highlighted keywords`);
      assert.ok(source.belowPicture);
      assert.ok(source.pieces.some((href) => href.endsWith('source-shell-effect_shell.html')), source.pieces.join(' '));
      for (const href of source.pieces) {
        const response = await fetch(href);
        assert.equal(response.status, 200, href);
        assert.match(await response.text(), /class="hljs language-cpp"/);
      }
      // Nothing but the page's own files: no highlighter, nothing from elsewhere.
      const fetched = requests.filter((url) => !/^(about|data):/.test(url));
      assert.deepEqual(fetched.filter((url) => !url.startsWith(siteUrl)), []);
      const loaded = fetched.map((url) => url.slice(siteUrl.length)).sort();
      assert.deepEqual(loaded, [`${effect}.html`, 'loader.js', `${effect}.wasm`, 'effect.js', 'effets.css'].sort());
    } finally {
      await page.close();
    }
  });

  // The source is laid out after the effect's first frame: when the parser reaches it, it is
  // held back (content-visibility: hidden); once a frame is shown it is drawn when scrolled to
  // (auto). Asked for by #source, it is never held back.
  test('the source waits for the first frame, unless the address asks for it', async () => {
    for (const [address, heldBack] of [[`${effect}.html`, true], [`${effect}.html#source`, false]]) {
      const page = await browser.newPage();
      try {
        collectErrors(page, errors);
        await page.evaluateOnNewDocument(() => {
          new MutationObserver((changes, observer) => {
            const source = document.getElementById('source');
            if (!source) return;
            window.sourceWhenParsed = getComputedStyle(source).contentVisibility;
            observer.disconnect();
          }).observe(document, { childList: true, subtree: true });
        });
        await page.goto(`${siteUrl}${address}`);
        await page.waitForFunction(() => window.Module?.effetsFrame >= 1, { timeout: loadCeiling, polling: 50 });
        assert.equal(await page.evaluate(() => window.sourceWhenParsed), heldBack ? 'hidden' : 'auto', address);
        await page.waitForFunction(() => getComputedStyle(document.getElementById('source')).contentVisibility === 'auto',
          { timeout: loadCeiling, polling: 50 });
      } finally {
        await page.close();
      }
    }
  });

  test('no console error, failed request or uncaught exception', () => {
    assert.deepEqual(errors, []);
  });
});

describe(`without WebGL, in ${engine}`, { concurrency: 1 }, () => {
  let browser;
  let closeBrowser;

  before(async () => {
    ({ browser, close: closeBrowser } = await launchBrowser(engine, { without: 'webgl' }));
  });
  after(() => closeBrowser?.());

  test("an effect's page says why it cannot show the effect, over its still", async () => {
    const page = await browser.newPage();
    try {
      await page.goto(`${siteUrl}${effect}.html`);
      await page.waitForSelector('#notice:not([hidden])', { timeout: loadCeiling });
      const shown = await page.evaluate(() => ({
        notice: document.getElementById('notice').textContent,
        still: !document.getElementById('still').hidden,
        status: document.getElementById('status').textContent,
        program: window.Module?.effetsFrame,
      }));
      assert.match(shown.notice, /This browser cannot show WebGL, which the effects need/);
      assert.equal(shown.still, true);
      assert.match(shown.status, /no WebGL/);
      assert.equal(shown.program, undefined);
      await stillShown(page);
      // The still stands for the effect: its source is not held back.
      assert.equal(await page.$eval('#source', (source) => getComputedStyle(source).contentVisibility), 'auto');
    } finally {
      await page.close();
    }
  });

  test('the gallery says so and keeps its stills when pointed at', async () => {
    const page = await browser.newPage();
    try {
      await page.setViewport({ width: 1200, height: 900 });
      await page.goto(`${siteUrl}index.html`);
      await page.waitForSelector('#notice:not([hidden])', { timeout: loadCeiling });
      assert.match(await page.$eval('#notice', (notice) => notice.textContent), /cannot show WebGL/);
      await page.hover(`.card[data-program="${effect}"] .picture`);
      // A hover starts its effect from a 150 ms timer set on mouseenter; a longer timer set after
      // the hover fires after it, whatever the machine's speed.
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
      assert.equal(await page.$$eval('iframe', (all) => all.length), 0);
    } finally {
      await page.close();
    }
  });
});

describe(`with reduced motion, in ${engine}`, { concurrency: 1 }, () => {
  let browser;
  let closeBrowser;
  const errors = [];

  before(async () => {
    ({ browser, close: closeBrowser } = await launchBrowser(engine, { reducedMotion: true }));
  });
  after(() => closeBrowser?.());

  test('the page shows the still and waits for a click', async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      await page.goto(`${siteUrl}${effect}.html`);
      await page.waitForSelector('#notice button', { timeout: loadCeiling });
      await stillShown(page);
      assert.equal(await programLoaded(page, effect), false);
      await startsOnClick(page);
    } finally {
      await page.close();
    }
  });

  // The page that waits shows the still in the picture's place, at the size the picture then
  // takes: exotic's 500 × 500 window.
  const noExotic = !existsSync(join(site, 'exotic.html')) && 'no exotic.html in this site';
  test('its still is laid out at the window\'s size, where the picture then comes', { skip: noExotic }, async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      const viewport = { width: 1280, height: 800, deviceScaleFactor: 1 };
      await page.setViewport(viewport);
      await page.goto(`${siteUrl}exotic.html`);
      await page.waitForFunction(() => {
        const still = document.getElementById('still');
        return !still.hidden && still.complete && still.naturalWidth > 0;
      }, { timeout: loadCeiling, polling: 50 });
      const box = (selector) => page.$eval(selector, (element) => {
        const { left, top, width, height } = element.getBoundingClientRect();
        return { left, top: top + scrollY, width, height };
      });
      const still = await box('#still');
      const side = shownWidth([500, 500], viewport);
      assert.deepEqual([still.width, still.height], [side, side]);
      await startsOnClick(page);
      assert.deepEqual(await box('#canvas'), still);
    } finally {
      await page.close();
    }
  });

  test('the gallery starts an effect on a click, not on a resting pointer', async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      await page.setViewport({ width: 1200, height: 900 });
      await page.goto(`${siteUrl}index.html`);
      await page.waitForSelector('#notice:not([hidden])', { timeout: loadCeiling });
      assert.match(await page.$eval('#notice', (notice) => notice.textContent), /reduced motion/);
      await page.hover(`.card[data-program="${effect}"] .picture`);
      // A hover would start its effect from a 150 ms timer; a longer one set after it fires later.
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
      assert.equal(await page.$$eval('iframe', (all) => all.length), 0);
      await page.click(`.card[data-program="${effect}"] .picture`);
      await page.waitForFunction(
        (name) => document.querySelector(`.card[data-program="${name}"] iframe`)?.contentWindow.Module?.effetsFrame >= 3,
        { timeout: loadCeiling, polling: 100 }, effect);
      assert.equal(new URL(page.url()).pathname, '/index.html');
    } finally {
      await page.close();
    }
  });

  test('no console error, failed request or uncaught exception', () => {
    assert.deepEqual(errors, []);
  });
});

// The effects that flash over WCAG 2.3.1's threshold, as ./effets flashes wrote them for the site.
const flashTable = JSON.parse(readFileSync(new URL('../../web/site/flashes.json', import.meta.url), 'utf8')).effects;
const overThreshold = Object.keys(flashTable).filter((name) => flashTable[name].overThreshold);
const flashing = overThreshold.find((name) => existsSync(join(site, `${name}.html`)));
const calm = Object.keys(flashTable).find((name) => !flashTable[name].overThreshold && existsSync(join(site, `${name}.html`)));

describe(`an effect that flashes, in ${engine}`, { concurrency: 1 }, () => {
  let browser;
  let closeBrowser;
  const errors = [];

  before(async () => {
    ({ browser, close: closeBrowser } = await launchBrowser(engine));
  });
  after(() => closeBrowser?.());

  test('its page says so and waits for a click before it starts', { skip: !flashing && 'no effect over the threshold in this site' }, async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      await page.goto(`${siteUrl}${flashing}.html`);
      await page.waitForSelector('#notice button', { timeout: loadCeiling });
      assert.match(await page.$eval('#flash-warning', (line) => line.textContent), /flashes more than three times a second/i);
      assert.match(await page.$eval('#notice', (notice) => notice.textContent), /flashes/);
      await stillShown(page);
      assert.equal(await programLoaded(page, flashing), false);
      await startsOnClick(page);
    } finally {
      await page.close();
    }
  });

  test('a page of an effect under the threshold starts at once, with no such line', { skip: !calm && 'no effect under the threshold in this site' }, async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      await page.goto(`${siteUrl}${calm}.html`);
      await page.waitForFunction(() => window.Module?.effetsFrame >= 3, { timeout: loadCeiling, polling: 50 });
      assert.equal(await page.$('#flash-warning'), null);
      assert.equal(await page.$eval('#notice', (notice) => notice.hidden), true);
    } finally {
      await page.close();
    }
  });

  test('the gallery marks exactly the effects over the threshold, and starts one only on a click', async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      await page.setViewport({ width: 1200, height: 900 });
      await page.goto(`${siteUrl}index.html`);
      const cards = await page.$$eval('.card', (all) => all.map((card) => ({
        name: card.dataset.program, flags: card.dataset.flashes !== undefined, line: card.querySelector('.flash-warning')?.textContent ?? null,
      })));
      for (const card of cards) {
        assert.equal(card.flags, overThreshold.includes(card.name), card.name);
        if (card.flags) assert.match(card.line, /flashes more than three times a second/i, card.name);
        else assert.equal(card.line, null, card.name);
      }
      if (!flashing) return;
      await page.hover(`.card[data-program="${flashing}"] .picture`);
      // A hover would start its effect from a 150 ms timer set on mouseenter; a longer timer set
      // after the hover fires after it, whatever the machine's speed.
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
      assert.equal(await page.$$eval('iframe', (all) => all.length), 0);
      // Nor does the focus alone (a focus starts an effect at once, in its own event); Enter does.
      await page.focus(`.card[data-program="${flashing}"] a`);
      assert.equal(await page.$$eval('iframe', (all) => all.length), 0);
      await page.keyboard.press('Enter');
      await page.waitForFunction(
        (name) => document.querySelector(`.card[data-program="${name}"] iframe`)?.contentWindow.Module?.effetsFrame >= 3,
        { timeout: loadCeiling, polling: 100 }, flashing);
      assert.equal(new URL(page.url()).pathname, '/index.html');
    } finally {
      await page.close();
    }
  });

  test('no console error, failed request or uncaught exception', () => {
    assert.deepEqual(errors, []);
  });
});

// A revisit, and a second effect's page, in a browser that keeps what it fetched: nothing comes
// again whole but the new page's own program. The server's answers are counted as it sends them;
// the browser's Resource Timing says how many bytes each file cost.
describe(`a revisit, in ${engine}`, { concurrency: 1 }, () => {
  let browser;
  let closeBrowser;
  const errors = [];
  let answers = [];
  const count = (request, response) => {
    response.on('finish', () => answers.push({ path: new URL(request.url, 'http://host').pathname.slice(1), status: response.statusCode }));
  };
  before(async () => {
    // A browser of its own, so that its cache begins empty.
    ({ browser, close: closeBrowser } = await launchBrowser(engine));
    server.on('request', count);
  });
  after(() => {
    server.off('request', count);
    return closeBrowser?.();
  });

  // Opens the address, waits for the program's first frame; the files it fetched, each with the
  // bytes it cost and its size; and the server's answers meanwhile.
  async function visit(page, address) {
    answers = [];
    await page.goto(address);
    await page.waitForFunction(() => window.Module?.effetsFrame >= 1, { timeout: loadCeiling, polling: 50 });
    const fetched = await page.evaluate(() => performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
      .map((entry) => ({ path: new URL(entry.name).pathname.slice(1) || 'index.html', transferSize: entry.transferSize, encodedBodySize: entry.encodedBodySize })));
    return { fetched, answers: [...answers] };
  }

  const pageFiles = (name) => [`${name}.html`, 'loader.js', `${name}.wasm`, 'effect.js', 'effets.css'];
  const cost = (visited, path) => visited.fetched.find((entry) => entry.path === path);

  test('the second visit of a page and the next effect\'s page fetch nothing again whole but the new program', async () => {
    const page = await browser.newPage();
    try {
      collectErrors(page, errors);
      const address = `${siteUrl}${effect}.html?ms=${msPerFrame}`;
      const first = await visit(page, address);
      // Each file's size as sent (compressed) on the first visit, which it cost in full then.
      const whole = {};
      for (const path of pageFiles(effect)) {
        assert.ok(first.answers.some((answer) => answer.path === path && answer.status === 200), `${path} on the first visit`);
        const { transferSize, encodedBodySize } = cost(first, path);
        assert.ok(encodedBodySize > 0 && transferSize >= encodedBodySize, `${path} cost ${transferSize} bytes of ${encodedBodySize} on the first visit`);
        whole[path] = encodedBodySize;
      }
      // What the browser says a file cost: Chromium counts a 304's headers alone; Firefox counts
      // a revalidated file's body as if it had come again, so there the server's count decides.
      const cheaper = (visited, path, when) => {
        if (engine === 'firefox') return;
        const { transferSize } = cost(visited, path);
        assert.ok(transferSize < whole[path], `${path} cost ${transferSize} bytes ${when}, ${whole[path]} whole`);
      };

      // The page again: each file is asked about (the page itself surely), and not one is sent.
      const again = await visit(page, address);
      assert.deepEqual(again.answers.filter((answer) => answer.status !== 304), [], 'answers other than 304 on the second visit');
      assert.ok(again.answers.some((answer) => answer.path === `${effect}.html`), 'the page is asked about again');
      for (const path of pageFiles(effect)) cheaper(again, path, 'on the second visit');

      // The next effect's page: its own page and program come whole, the loader and the rest not.
      const next = await page.$eval('a[rel="next"]', (link) => link.getAttribute('href'));
      const name = next.replace(/\.html$/, '');
      assert.notEqual(name, effect, 'the site has a second effect');
      const second = await visit(page, `${siteUrl}${next}?ms=${msPerFrame}`);
      const sentWhole = second.answers.filter((answer) => answer.status === 200).map((answer) => answer.path).sort();
      assert.deepEqual(sentWhole, [`${name}.html`, `${name}.wasm`].sort());
      for (const path of ['loader.js', 'effect.js', 'effets.css']) cheaper(second, path, 'on the next page');
    } finally {
      await page.close();
    }
  });

  test('no console error, failed request or uncaught exception', () => {
    assert.deepEqual(errors, []);
  });
});

// Two windows of the collection: a release effect's 300 × 300 and a scene's 500 × 500.
const windows = { effet_r1: [300, 300], exotic: [500, 500] };
const phoneUpright = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true };
const phoneOnItsSide = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true };

// The picture's shown width in CSS pixels, as effets.css lays it out: the window's width, shrunk
// to the page (less 1rem of margin each side on a screen up to 30rem wide, 1.5rem otherwise) and
// to the screen's height less 2rem; on a phone on its side (wider than high, at most 30rem
// high), beside the text, to the height less 5rem, which leaves room for the header above.
function shownWidth([width, height], viewport) {
  const margins = viewport.width <= 480 ? 32 : 48;
  const onItsSide = viewport.width > viewport.height && viewport.height <= 480;
  return Math.min(width, viewport.width - margins, ((viewport.height - (onItsSide ? 80 : 32)) * width) / height);
}

describe(`the layout, in ${engine}`, { concurrency: 1 }, () => {
  let browser;
  let closeBrowser;
  const errors = [];

  before(async () => {
    ({ browser, close: closeBrowser } = await launchBrowser(engine));
  });
  after(() => closeBrowser?.());

  // Where the picture, the controls and the lines under them are, from the page's first layout
  // (the document parsed, the program not yet run) to its first second of frames with the
  // status line filled in; and in Chromium, the layout shift it reports over that time.
  const screens = { desktop: { width: 1280, height: 800, deviceScaleFactor: 1 }, phone: phoneUpright };
  for (const [name, windowSize] of Object.entries(windows)) {
    for (const [screen, viewport] of Object.entries(screens)) {
      test(`${name}'s page holds still from its first layout to its first frames, on a ${screen}`, async () => {
        const page = await browser.newPage();
        try {
          collectErrors(page, errors);
          await page.setViewport(viewport);
          await page.evaluateOnNewDocument(() => {
            const places = () => [...document.querySelectorAll('.stage, .toolbar button, #status, .hint')].map((element) => {
              const box = element.getBoundingClientRect();
              return [element.className || element.id, box.left, box.top + scrollY, box.width, box.height];
            });
            window.placesNow = places;
            window.layoutShift = null;
            if (PerformanceObserver.supportedEntryTypes?.includes('layout-shift')) {
              window.layoutShift = 0;
              new PerformanceObserver((entries) => {
                for (const shift of entries.getEntries()) if (!shift.hadRecentInput) window.layoutShift += shift.value;
              }).observe({ type: 'layout-shift', buffered: true });
            }
            addEventListener('DOMContentLoaded', () => {
              const canvas = document.getElementById('canvas');
              window.firstLayout = {
                places: places(), programRan: window.Module?.effetsFrame !== undefined, canvas: [canvas.width, canvas.height],
              };
            });
          });
          await page.goto(`${siteUrl}${name}.html`);
          await page.waitForFunction(() => window.Module?.effetsFrame >= 3 && / fps · /.test(document.getElementById('status').textContent) &&
            !document.body.classList.contains('source-later'), { timeout: loadCeiling, polling: 50 });
          // Two animation frames: whatever the last change moved is laid out and reported.
          await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
          const seen = await page.evaluate(() => ({
            first: window.firstLayout, places: window.placesNow(), layoutShift: window.layoutShift,
            program: [window.Module.effetsWidth, window.Module.effetsHeight],
          }));
          assert.equal(seen.first.programRan, false, 'the program ran before the document was parsed: nothing was measured');
          assert.deepEqual(seen.first.canvas, windowSize, 'the canvas in the page is not at the window\'s size');
          assert.deepEqual(seen.program, windowSize);
          assert.deepEqual(seen.places, seen.first.places);
          if (engine === 'chromium') assert.equal(seen.layoutShift, 0);
        } finally {
          await page.close();
        }
      });
    }
  }

  // A phone held upright and on its side: the whole picture is on the screen as the page opens,
  // and its drawing buffer is its shown size times the pixel ratio, which the program reshaped to.
  for (const [held, viewport] of [['upright', phoneUpright], ['on its side', phoneOnItsSide]]) {
    for (const [name, windowSize] of Object.entries(windows)) {
      test(`${name} on a phone held ${held} is seen whole as the page opens, drawn at its pixel ratio`, async () => {
        const page = await browser.newPage();
        try {
          collectErrors(page, errors);
          await page.setViewport(viewport);
          await runToStop(page, `${siteUrl}${name}.html?ms=${msPerFrame}&stop=${frame}`);
          const seen = await page.evaluate(() => {
            const box = canvas.getBoundingClientRect();  // the page as it opened: not scrolled
            return {
              box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height },
              ratio: devicePixelRatio, screen: [innerWidth, innerHeight],
              buffer: [canvas.width, canvas.height],
              reshaped: [window.Module.effetsReshapeWidth, window.Module.effetsReshapeHeight],
            };
          });
          const width = shownWidth(windowSize, viewport);
          const height = (width * windowSize[1]) / windowSize[0];
          assert.equal(seen.ratio, viewport.deviceScaleFactor);
          assert.ok(Math.abs(seen.box.width - width) < 0.5 && Math.abs(seen.box.height - height) < 0.5,
            `shown at ${seen.box.width} × ${seen.box.height}, not ${width} × ${height}`);
          const drawn = [Math.round(seen.box.width * seen.ratio), Math.round(seen.box.height * seen.ratio)];
          assert.deepEqual(seen.buffer, drawn);
          assert.deepEqual(seen.reshaped, drawn);
          assert.ok(seen.box.left >= 0 && seen.box.top >= 0 && seen.box.right <= seen.screen[0] && seen.box.bottom <= seen.screen[1],
            `the picture lies at ${JSON.stringify(seen.box)} on a screen of ${seen.screen.join(' × ')}`);
          if (name === effect) await expectMesasPicture(page, `${drawn[0]}x${drawn[1]}`);
        } finally {
          await page.close();
        }
      });
    }
  }

  test('no console error, failed request or uncaught exception', () => {
    assert.deepEqual(errors, []);
  });
});

// What a screen reader and a keyboard meet, as axe-core judges it: the gallery and an effect's
// page, drawn and with its source laid out, at a desktop's size and a phone's.
describe(`what axe finds, in ${engine}`, { concurrency: 1 }, () => {
  let browser;
  let closeBrowser;
  before(async () => {
    ({ browser, close: closeBrowser } = await launchBrowser(engine));
  });
  after(() => closeBrowser?.());

  const sizes = { desktop: { width: 1280, height: 800 }, phone: { width: 390, height: 844 } };
  for (const [sizeName, viewport] of Object.entries(sizes)) {
    for (const path of ['index.html', `${effect}.html`]) {
      test(`nothing on ${path} at a ${sizeName}'s size`, async () => {
        const page = await browser.newPage();
        try {
          await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
          await page.goto(`${siteUrl}${path}`);
          if (path !== 'index.html') {
            await page.waitForFunction(() => window.Module?.effetsFrame >= 1 && document.querySelector('#source .source-code'),
              { timeout: loadCeiling, polling: 50 });
          }
          assert.deepEqual(await axeViolations(page), []);
        } finally {
          await page.close();
        }
      });
    }
  }
});
