// What the browser tests share: reading a page's picture, Mesa's picture of the same frame,
// how alike the two must be, and a page's errors.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { promisify } from 'node:util';
import { engineFromArguments } from '../../web/browsers.mjs';

const execFileAsync = promisify(execFile);

// Both renderers run the program on this fixed clock.
export const msPerFrame = 16;

// The screen on which a page's picture is compared with Mesa's: a desktop's, where every window
// fits whole at one device pixel to a CSS pixel, so that the page draws at the window's size (a
// smaller screen shrinks the picture to fit it).
export const desktopScreen = { width: 1280, height: 800, deviceScaleFactor: 1 };

// Generous ceilings that only a hung page reaches; the checks wait for events, not for time.
export const loadCeiling = 120_000;
export const runCeiling = 300_000;

// How alike the pictures must be. SwiftShader (behind Chromium's WebGL) and llvmpipe (behind
// OSMesa and Firefox's WebGL here) rasterise the same primitives a little differently: a line's
// edge, a point's rim or a wide line's end may cover a pixel more or less. So the pictures are
// compared in cells of 4 × 4 pixels, where a primitive one pixel off moves at most a quarter of
// a cell's light; a cell differs when one of its mean channels is off by more than 0.15 of full
// scale; and at most 5 % of the cells lit in either picture may differ. Pictures drawn right
// differ in 0 to 2.3 % of their lit cells here; a lost line width, a dropped primitive, a wrong
// point size, matrix or colour, or a lost frame changes 20 % or more.
export const tolerance = { cell: 4, threshold: 0.15, lit: 0.02, maxShare: 0.05 };
// Fewer lit cells than this and a picture says too little: a dropped primitive or a wrong
// size could hide in the 5 % allowed. Every effect's still frame lights more.
export const fewestLitCells = 30;

// The table's still frame of each program: Map name → frame.
export function stillFrames(bin) {
  return new Map(execFileSync(join(bin, 'effets_list'), ['--still-frames'], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .map((line) => line.split('\t'))
    .map(([name, frame]) => [name, Number(frame)]));
}

// Mesa's picture of frame `frames` (at the window's size, or `size` as 'WxH'), as PNG bytes,
// made in a folder under `work`.
export async function mesaStill(bin, name, frames, work, size) {
  const out = join(work, `mesa-${frames}${size ? `-${size}` : ''}`);
  await execFileAsync(join(bin, `${name}_headless`),
    ['-frames', String(frames), '-ms-per-frame', String(msPerFrame), '-png-every', String(frames), '-swap', 'copy',
      ...(size ? ['-size', size] : []), '-out', out],
    { timeout: runCeiling });
  return readFileSync(join(out, `frame-${String(frames).padStart(5, '0')}.png`));
}

// The picture in the page's canvas, or in a PNG (as bytes), as { width, height, data } RGBA.
export async function readPicture(page, png) {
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

// Watches a page for console errors, failed requests and uncaught exceptions.
export function collectErrors(page, errors) {
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(`uncaught: ${error.message}`));
  // Firefox's driver tells a request whose frame went away (the gallery removes a live card's
  // frame; a page that navigates drops its own) as failed, even one answered long before with a
  // 304: no fault of the page's.
  const frameGone = /browsing context (already closed|was disposed)/i;
  page.on('requestfailed', (request) => {
    if (!frameGone.test(request.failure()?.errorText ?? '')) errors.push(`request failed: ${request.url()}`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400) errors.push(`${response.status()} for ${response.url()}`);
  });
}

// Opens the page with the query `query` and waits until the program has stopped or failed.
export async function runToStop(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.Module?.effetsStopped || window.Module?.effetsError,
    { timeout: runCeiling, polling: 100 });
}

// A page test's command line, --browser chromium|firefox --site DIR --bin DIR, as { site, bin,
// engine }; without a site or a folder of programs, the usage and status 2.
export function pageTestArguments(script) {
  const argv = process.argv.slice(2);
  const option = (name) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : undefined);
  const site = option('--site');
  const bin = option('--bin');
  if (!site || !bin) {
    console.error(`usage: node tests/browser/${basename(script)} --browser chromium|firefox --site DIR --bin DIR`);
    process.exit(2);
  }
  return { site, bin, engine: engineFromArguments(argv) };
}

// Whether an effect's program script is in the page: it is added only when the effect starts.
export const programLoaded = (page, name) =>
  page.evaluate((program) => document.querySelector(`script[src="${program}.js"]`) !== null, name);

// A page that waits with its still and a button: a click starts the program and hides the still.
export async function startsOnClick(page) {
  await page.click('#notice button');
  await page.waitForFunction(() => window.Module?.effetsFrame >= 3, { timeout: loadCeiling, polling: 50 });
  assert.equal(await page.$eval('#still', (still) => still.hidden), true);
}

// What axe-core (web/node_modules, pinned in web/package-lock.json) finds wrong on the page as it
// stands: one line a rule broken, with its impact and the elements that break it.
export async function axeViolations(page) {
  await page.addScriptTag({ path: new URL('../../web/node_modules/axe-core/axe.min.js', import.meta.url).pathname });
  return page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
    .map((rule) => `${rule.id} (${rule.impact}): ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`));
}
