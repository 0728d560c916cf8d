// Effects' pages in headless Chromium, each against the same program rendered off screen by Mesa.
//
//   node tests/browser/effect_test.mjs --site DIR --bin DIR [--frames N] NAME...
//
// --site: the built pages (./effets web --out DIR); --bin: where NAME_headless is; --frames: the
// frame to compare instead of each effect's own (to look into a difference). Both run the
// program on the fixed clock, 16 ms a frame, to the same frame, so the two pictures show the
// same particles in the same places and differ only in how the two renderers rasterise them.
// One browser serves every effect named, two pages at a time.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { launchChromium } from '../../web/chromium.mjs';
import { startServer } from '../../web/serve.mjs';
import { compareImages, missingDots } from './image_compare.mjs';

function readArguments(argv) {
  const options = { names: [] };
  for (let n = 0; n < argv.length; n++) {
    if (['--site', '--bin', '--frames'].includes(argv[n])) options[argv[n].slice(2)] = argv[++n];
    else options.names.push(argv[n]);
  }
  if (!options.site || !options.bin || !options.names.length) {
    console.error('usage: node tests/browser/effect_test.mjs --site DIR --bin DIR [--frames N] NAME...');
    process.exit(2);
  }
  return options;
}

const { site, bin, names, frames: framesAsked } = readArguments(process.argv.slice(2));
if (!existsSync(join(site, 'index.html'))) {
  console.log(`effets: no pages in ${site}, so they are not tested: ./effets web --out ${site} makes them`);
  process.exit(77);  // skipped
}

// The frame compared, at 16 ms a frame: late enough that the effect has filled its picture
// (the far streaks need time to come near), early enough to keep the suite short. The
// no-clear dots are taken before the curve's first loop closes, so that each dot stands alone.
const framesFor = {
  effet_r1: 40, effet_r9: 240, effet_r10: 240, effet_r11: 240, effet_r13: 240,
  effet_nc1: 100, effet_nc2: 300, effet_nc3: 300, pointeur: 30, disco: 30, exotic: 30, ovni: 120,
};
const msPerFrame = 16;

// How alike the pictures must be. SwiftShader (behind WebGL) and llvmpipe (behind OSMesa)
// rasterise the same primitives a little differently: a line's edge, a point's rim or a wide
// line's end may cover a pixel more or less. So the pictures are compared in cells of 4 × 4
// pixels, where a primitive one pixel off moves at most a quarter of a cell's light; a cell
// differs when one of its mean channels is off by more than 0.15 of full scale; and at most 5 %
// of the cells lit in either picture may differ. Pictures drawn right differ in 0 to 2.3 % of
// their lit cells here; a lost line width, a dropped primitive, a wrong point size, matrix or
// colour, or a lost frame changes 20 % or more.
const tolerance = { cell: 4, threshold: 0.15, lit: 0.02, maxShare: 0.05 };

// Generous ceilings that only a hung page reaches; the checks wait for events, not for time.
const loadCeiling = 120_000;
const runCeiling = 300_000;

const execFileAsync = promisify(execFile);
let server;
let siteUrl;
let browser;

before(async () => {
  ({ server, url: siteUrl } = await startServer(site));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The picture in the page's canvas, or in a PNG (as bytes), as { width, height, data } RGBA.
async function readPicture(page, png) {
  const { width, height, base64 } = await page.evaluate(async (pngBase64) => {
    let source = document.getElementById('canvas');
    if (pngBase64) {
      source = new Image();
      source.src = `data:image/png;base64,${pngBase64}`;
      await source.decode();
    }
    const copy = document.createElement('canvas');
    copy.width = source.width;
    copy.height = source.height;
    const context = copy.getContext('2d');
    context.drawImage(source, 0, 0);
    const bytes = context.getImageData(0, 0, copy.width, copy.height).data;
    let text = '';
    for (let n = 0; n < bytes.length; n += 0x8000) text += String.fromCharCode(...bytes.subarray(n, n + 0x8000));
    return { width: copy.width, height: copy.height, base64: btoa(text) };
  }, png ? png.toString('base64') : null);
  return { width, height, data: new Uint8Array(Buffer.from(base64, 'base64')) };
}

// What the program tells the page.
const programState = (page) => page.evaluate(() => {
  const { effetsFrame, effetsStopped, effetsError, effetsTitle, effetsWidth, effetsHeight, effetsDraws } = window.Module;
  return { effetsFrame, effetsStopped, effetsError, effetsTitle, effetsWidth, effetsHeight, effetsDraws };
});

function checkEffect(name) {
  const frames = Number(framesAsked ?? framesFor[name] ?? 120);
  const work = mkdtempSync(join(tmpdir(), `effets-browser-${name}-`));
  const consoleErrors = [];
  let keepWork = false;  // kept when the pictures differ, to look at them
  let page;
  let mesaRun;
  let firstSeen;
  let browserPicture;
  let mesaPicture;

  before(async () => {
    // Mesa's still, made while the page loads.
    mesaRun = execFileAsync(join(bin, `${name}_headless`),
      ['-frames', String(frames), '-ms-per-frame', String(msPerFrame), '-png-every', String(frames), '-swap', 'copy', '-out', work],
      { timeout: runCeiling });
    mesaRun.catch(() => {});  // awaited by the test that needs it
    page = await browser.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') consoleErrors.push(message.text());
    });
    page.on('pageerror', (error) => consoleErrors.push(`uncaught: ${error.message}`));
    page.on('requestfailed', (request) => consoleErrors.push(`request failed: ${request.url()}`));
    page.on('response', (response) => {
      if (response.status() >= 400) consoleErrors.push(`${response.status()} for ${response.url()}`);
    });
  });

  after(async () => {
    await page?.close();
    if (!keepWork) rmSync(work, { recursive: true, force: true });
  });

  test('the page starts the program at its window size with its title', async () => {
    await page.goto(`${siteUrl}${name}.html?ms=${msPerFrame}&stop=${frames}`);
    await page.waitForFunction(() => window.Module?.effetsFrame >= 1 || window.Module?.effetsError, null,
      { timeout: loadCeiling, polling: 50 });
    firstSeen = await programState(page);
    assert.equal(firstSeen.effetsError, undefined);
    assert.equal(firstSeen.effetsTitle, await page.textContent('h1'));
    const canvas = await page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(canvas, [firstSeen.effetsWidth, firstSeen.effetsHeight]);
  });

  test(`frames advance on the fixed clock and stop at frame ${frames}`, async () => {
    await page.waitForFunction(() => window.Module.effetsStopped || window.Module.effetsError, null,
      { timeout: runCeiling, polling: 100 });
    const stopped = await programState(page);
    assert.equal(stopped.effetsError, undefined);
    assert.ok(stopped.effetsFrame > firstSeen.effetsFrame, `frame ${stopped.effetsFrame} after ${firstSeen.effetsFrame}`);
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
    await mesaRun;
    mesaPicture = await readPicture(page, readFileSync(join(work, `frame-${String(frames).padStart(5, '0')}.png`)));
    browserPicture = await readPicture(page, null);
    const result = compareImages(mesaPicture, browserPicture, tolerance);
    assert.ok(result.litCells > 0, "Mesa's picture is black: nothing to compare");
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
    test(`every dot drawn since the first frame is still there at frame ${frames}`, () => {
      assert.ok(mesaPicture && browserPicture, 'the pictures were not read');
      // A dot is dim orange (0.2, 0.1, 0.06): lit means one channel above 0.1. A dot may land one
      // pixel off between the renderers.
      const missing = missingDots(mesaPicture, browserPicture, { lit: 0.1, reach: 1 });
      const where = missing.slice(0, 5).map((group) => `(${group[0] % mesaPicture.width}, ${Math.floor(group[0] / mesaPicture.width)})`);
      assert.equal(missing.length, 0, `${missing.length} dots missing, such as at ${where.join(' ')}`);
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
