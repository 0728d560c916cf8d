// Effects' pages in a headless browser, each against the same program rendered off screen by Mesa.
//
//   node tests/browser/effect_test.mjs --browser chromium|firefox --site DIR --bin DIR [--frames N] NAME...
//
// --site: the built pages (./effets web --out DIR); --bin: where NAME_headless and effets_list
// are; --frames: the frame to compare instead of each effect's own still frame (from the table
// of programs; to look into a difference). Both run the program on the fixed clock, 16 ms a
// frame, to the same frame, so the two pictures show the same particles in the same places and
// differ only in how the two renderers rasterise them. One browser serves every effect named,
// two pages at a time.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from '../../web/browsers.mjs';
import { startServer } from '../../web/serve.mjs';
import { compareImages, litGroups, missingDots } from './image_compare.mjs';
import {
  collectErrors, desktopScreen, fewestLitCells, loadCeiling, mesaStill, msPerFrame, readPicture, runCeiling, runToStop, stillFrames, tolerance,
} from './page_tools.mjs';

function readArguments(argv) {
  const options = { names: [] };
  for (let n = 0; n < argv.length; n++) {
    if (['--site', '--bin', '--frames', '--browser'].includes(argv[n])) options[argv[n].slice(2)] = argv[++n];
    else options.names.push(argv[n]);
  }
  if (!options.site || !options.bin || !options.browser || !options.names.length) {
    console.error('usage: node tests/browser/effect_test.mjs --browser chromium|firefox --site DIR --bin DIR [--frames N] NAME...');
    process.exit(2);
  }
  return options;
}

const { site, bin, names, frames: framesAsked, browser: engine } = readArguments(process.argv.slice(2));
if (!existsSync(join(site, 'index.html'))) {
  console.log(`skipped: missing the pages in ${site}: ./effets web --out ${site} makes them`);
  process.exit(77);  // skipped
}

// The frame compared, at 16 ms a frame: the one the gallery shows, from the table of programs.
const framesOf = stillFrames(bin);
// effet_nc1's dots are counted before the curve's first loop closes, so that each stands alone.
const standingDotsFrame = 100;

let server;
let siteUrl;
let browser;
let closeBrowser;

before(async () => {
  ({ server, url: siteUrl } = await startServer(site));
  ({ browser, close: closeBrowser } = await launchBrowser(engine));
});

after(async () => {
  await closeBrowser?.();
  server?.close();
});

// What the program tells the page.
const programState = (page) => page.evaluate(() => {
  const { effetsFrame, effetsStopped, effetsError, effetsTitle, effetsWidth, effetsHeight, effetsDraws } = window.Module;
  return { effetsFrame, effetsStopped, effetsError, effetsTitle, effetsWidth, effetsHeight, effetsDraws };
});

const runToFrame = (page, name, frames) => runToStop(page, `${siteUrl}${name}.html?ms=${msPerFrame}&stop=${frames}`);

function checkEffect(name) {
  const frames = Number(framesAsked ?? framesOf.get(name));
  const work = mkdtempSync(join(tmpdir(), `effets-browser-${name}-`));
  const consoleErrors = [];
  let keepWork = false;  // kept when the pictures differ, to look at them
  let page;
  let mesaRun;
  let firstSeen;
  let browserPicture;
  let mesaPicture;

  before(async () => {
    assert.ok(Number.isInteger(frames) && frames > 0, `no still frame for ${name} in the table of programs`);
    // Mesa's still, made while the page loads.
    mesaRun = mesaStill(bin, name, frames, work);
    mesaRun.catch(() => {});  // awaited by the test that needs it
    page = await browser.newPage();
    await page.setViewport(desktopScreen);
    collectErrors(page, consoleErrors);
    // The frames the page shows, as its own animation frames see them: a record that does not
    // depend on when the test looks.
    await page.evaluateOnNewDocument(() => {
      window.effetsFramesSeen = [];
      const look = () => {
        const frame = window.Module?.effetsFrame;
        if (frame !== undefined && frame !== window.effetsFramesSeen.at(-1)) window.effetsFramesSeen.push(frame);
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
  });

  after(async () => {
    await page?.close();
    if (!keepWork) rmSync(work, { recursive: true, force: true });
  });

  test('the page starts the program at its window size with its title', async () => {
    await page.goto(`${siteUrl}${name}.html?ms=${msPerFrame}&stop=${frames}`);
    await page.waitForFunction(() => window.Module?.effetsFrame >= 1 || window.Module?.effetsError,
      { timeout: loadCeiling, polling: 50 });
    firstSeen = await programState(page);
    assert.equal(firstSeen.effetsError, undefined);
    assert.equal(firstSeen.effetsTitle, await page.$eval('h1', (heading) => heading.textContent));
    const canvas = await page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(canvas, [firstSeen.effetsWidth, firstSeen.effetsHeight]);
  });

  test(`frames advance on the fixed clock and stop at frame ${frames}`, async () => {
    await page.waitForFunction(() => window.Module.effetsStopped || window.Module.effetsError,
      { timeout: runCeiling, polling: 100 });
    const stopped = await programState(page);
    assert.equal(stopped.effetsError, undefined);
    const seen = await page.evaluate(() => window.effetsFramesSeen);
    assert.ok(seen.length >= 2 && seen.every((frame, n) => n === 0 || frame > seen[n - 1]),
      `the frames seen do not advance: ${seen.slice(0, 20).join(' ')}`);
    assert.equal(stopped.effetsFrame, frames);
    assert.ok(stopped.effetsDraws >= 1, `${stopped.effetsDraws} WebGL draws in the last frame`);
    // Ten more animation frames of the page's own: the program draws none of them.
    await page.evaluate(() => new Promise((resolve) => {
      let left = 10;
      const tick = () => (--left === 0 ? resolve() : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }));
    assert.equal((await programState(page)).effetsFrame, frames);
  });

  test(`the picture at frame ${frames} matches Mesa's within the tolerance`, async () => {
    mesaPicture = await readPicture(page, await mesaRun);
    browserPicture = await readPicture(page, null);
    const result = compareImages(mesaPicture, browserPicture, tolerance);
    assert.ok(result.litCells >= fewestLitCells,
      `Mesa's picture lights ${result.litCells} cells, too few to compare (at least ${fewestLitCells}): choose a frame that shows the effect`);
    const percent = (100 * result.share).toFixed(1);
    console.log(`# ${name}: ${result.differing} of ${result.litCells} lit cells differ (${percent} %)`);
    if (result.share > tolerance.maxShare) {
      // Both pictures kept side by side for a look: Mesa's frame and the browser's as browser.png.
      const dataUrl = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
      writeFileSync(join(work, 'browser.png'), Buffer.from(dataUrl.split(',')[1], 'base64'));
      keepWork = true;
      assert.fail(`${result.differing} of ${result.litCells} lit cells differ (${percent} %, at most ` +
        `${100 * tolerance.maxShare} %); both pictures are in ${work}`);
    }
  });

  if (name === 'effet_nc1') {
    test(`every dot drawn since the first frame is still there at frame ${standingDotsFrame}`, async () => {
      const dotsPage = await browser.newPage();
      await dotsPage.setViewport(desktopScreen);
      try {
        collectErrors(dotsPage, consoleErrors);
        const mesaRun = mesaStill(bin, name, standingDotsFrame, work);
        await runToFrame(dotsPage, name, standingDotsFrame);
        const mesa = await readPicture(dotsPage, await mesaRun);
        const browserDots = await readPicture(dotsPage, null);
        // A dot is dim orange (0.2, 0.1, 0.06): lit means one channel above 0.1. A dot may land
        // one pixel off between the renderers.
        const missing = missingDots(mesa, browserDots, { lit: 0.1, reach: 1 });
        const where = missing.slice(0, 5).map((group) => `(${group[0] % mesa.width}, ${Math.floor(group[0] / mesa.width)})`);
        assert.ok(litGroups(mesa, 0.1).length >= 50, "too few dots in Mesa's picture to tell");
        assert.equal(missing.length, 0, `${missing.length} dots missing, such as at ${where.join(' ')}`);
      } finally {
        await dotsPage.close();
      }
    });
  }

  test('no console error, failed request or uncaught exception from load to stop', () => {
    assert.deepEqual(consoleErrors, []);
  });
}

// Two effects at a time; each effect's checks one after the other, in order.
describe('effects', { concurrency: 2 }, () => {
  for (const name of names) describe(name, { concurrency: 1 }, () => checkEffect(name));
});
