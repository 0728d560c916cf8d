// Every effect's page over its whole run against the program Mesa draws off screen: the pictures
// of frames every, 2 × every, … last (60, 120, … 1200 unless asked) on the fixed clock, pixel by
// pixel, a pixel of displacement allowed (image_compare.mjs's comparePixels).
//
//   node tests/browser/sweep.mjs --browser chromium|firefox --site DIR --bin DIR
//        [--every N] [--last N] [--frames A,B,...] [--keep DIR] [--markdown FILE] [NAME...]
//
// --site: the built pages (./effets web --out DIR); --bin: where NAME_headless and effets_list
// are; --frames: these frames instead of every N-th; --keep: the two pictures of each frame that
// differs beyond the target, as PNG, to look at; --markdown: the table written there too. Without
// names, every effect. One page a effect: it stops at each frame in turn (?stop, then a higher
// stop frame), and Mesa draws the whole run once, keeping the same frames. Prints a row per
// effect: the share of lit pixels that differ at each frame, the most, and the frame where.
// Exits 1 when an effect passes the target at some frame (1 % of its lit pixels in Firefox, 2 % in
// Chromium, or 10 pixels in a picture so small that they are more).
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { launchBrowser } from '../../web/browsers.mjs';
import { startServer } from '../../web/serve.mjs';
import { comparePixels } from './image_compare.mjs';
import { collectErrors, desktopScreen, loadCeiling, msPerFrame, readPicture, runCeiling, stillFrames } from './page_tools.mjs';

const execFileAsync = promisify(execFile);

// A pixel differs when a channel is off by more than 0.1 of full scale and no pixel within one
// of it matches; pixels lit (a channel above 0.02) in either picture count.
export const sweepRule = { threshold: 0.1, lit: 0.02, reach: 1 };
// The share of lit pixels that may differ at any frame.
export const sweepTargets = { firefox: 0.01, chromium: 0.02 };
// A picture of a few dozen or hundred pixels (an effect's first frames, a receding figure) turns
// one line's end into per cent: up to this many pixels may differ whatever the share.
export const fewPixels = 10;

// Whether a frame's comparison is within the share, or within fewPixels.
export function withinShare(result, share) {
  return result.differ <= Math.max(share * result.litPixels, fewPixels);
}

function readArguments(argv) {
  const options = { names: [], every: 60, last: 1200 };
  for (let n = 0; n < argv.length; n++) {
    const option = argv[n];
    if (['--site', '--bin', '--browser', '--every', '--last', '--frames', '--keep', '--markdown'].includes(option)) {
      options[option.slice(2)] = argv[++n];
    } else if (option.startsWith('-')) {
      usage(`unknown option ${option}`);
    } else {
      options.names.push(option);
    }
  }
  if (!options.site || !options.bin || !['chromium', 'firefox'].includes(options.browser)) usage();
  const every = Number(options.every);
  const last = Number(options.last);
  if (!options.frames && !(Number.isInteger(every) && every >= 1 && Number.isInteger(last) && last >= every)) {
    usage('--every and --last take whole numbers, --last at least --every');
  }
  options.frames = options.frames
    ? options.frames.split(',').map(Number)
    : Array.from({ length: Math.floor(last / every) }, (_, k) => (k + 1) * every);
  if (!options.frames.every((f) => Number.isInteger(f) && f >= 1) ||
      options.frames.some((f, k) => k > 0 && f <= options.frames[k - 1])) {
    usage('--frames takes rising whole numbers such as 60,600,1200');
  }
  return options;
}

function usage(problem) {
  if (problem) console.error(`sweep: ${problem}`);
  console.error('usage: node tests/browser/sweep.mjs --browser chromium|firefox --site DIR --bin DIR ' +
    '[--every N] [--last N] [--frames A,B,...] [--keep DIR] [--markdown FILE] [NAME...]');
  process.exit(2);
}

// Mesa's pictures of the frames, from one run of the off-screen program, each as PNG bytes.
export async function mesaFrames(bin, name, frames, work) {
  const out = join(work, `mesa-${name}`);
  const step = frames.reduce((a, b) => gcd(a, b));
  await execFileAsync(join(bin, `${name}_headless`),
    ['-frames', String(frames.at(-1)), '-ms-per-frame', String(msPerFrame), '-png-every', String(step),
      '-swap', 'copy', '-out', out],
    { timeout: runCeiling * 4 });
  return new Map(frames.map((f) => [f, readFileSync(join(out, `frame-${String(f).padStart(5, '0')}.png`))]));
}

function gcd(a, b) {
  return b === 0 ? a : gcd(b, a % b);
}

// The page's picture as PNG bytes.
async function canvasPng(page) {
  const url = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
}

// The page stopped at each frame in turn: calls look(frame) with the page held there.
export async function stopAtEach(page, url, frames, look) {
  const errors = [];
  collectErrors(page, errors);
  await page.goto(`${url}?ms=${msPerFrame}&stop=${frames[0]}`, { timeout: loadCeiling });
  for (const frame of frames) {
    await page.evaluate((f) => { window.Module.effets.stopAtFrame = f; }, frame);
    await page.waitForFunction(
      (f) => window.Module?.effetsError || (window.Module?.effetsStopped && window.Module.effetsFrame >= f),
      { timeout: runCeiling, polling: 50 }, frame).catch(async (error) => {
      const where = await page.evaluate(() => `frame ${window.Module?.effetsFrame}, stopped ${window.Module?.effetsStopped}, ` +
        `stop at ${window.Module?.effets?.stopAtFrame}, paused ${window.Module?.effets?.paused}`).catch(() => 'no answer');
      throw new Error(`the page did not reach frame ${frame} (${where}): ${error.message}`);
    });
    const { error, shown } = await page.evaluate(() => ({ error: window.Module.effetsError, shown: window.Module.effetsFrame }));
    if (error) throw new Error(`the page failed: ${error}`);
    if (shown !== frame) throw new Error(`the page went past frame ${frame} to ${shown}`);
    await look(frame);
  }
  if (errors.length) throw new Error(`the page reported: ${errors.join('; ')}`);
}

async function main() {
  const options = readArguments(process.argv.slice(2));
  const names = options.names.length ? options.names : [...stillFrames(options.bin).keys()];
  const target = sweepTargets[options.browser];
  const work = mkdtempSync(join(tmpdir(), 'effets-sweep-'));
  if (options.keep) mkdirSync(options.keep, { recursive: true });
  const { server, url } = await startServer(options.site);
  const { browser, close } = await launchBrowser(options.browser);
  const rows = [];
  let beyond = 0;
  try {
    for (const name of names) {
      const mesa = await mesaFrames(options.bin, name, options.frames, work);
      const page = await browser.newPage();
      await page.setViewport(desktopScreen);
      const shares = [];
      await stopAtEach(page, `${url}${name}.html`, options.frames, async (frame) => {
        const picture = await readPicture(page);
        const reference = await readPicture(page, mesa.get(frame));
        const result = comparePixels(reference, picture, sweepRule);
        shares.push({ frame, ...result });
        if (options.keep && result.share > target) {
          writeFileSync(join(options.keep, `${name}-${frame}-mesa.png`), mesa.get(frame));
          writeFileSync(join(options.keep, `${name}-${frame}-${options.browser}.png`), await canvasPng(page));
        }
      });
      await page.close();
      const worst = shares.reduce((a, b) => (b.share > a.share ? b : a));
      if (!shares.every((result) => withinShare(result, target))) beyond += 1;
      const row = { name, worst, shares };
      rows.push(row);
      console.log(`${name}\tworst ${(worst.share * 100).toFixed(2)} % at frame ${worst.frame} (${worst.differ} of ${worst.litPixels})` +
        `\t${shares.map((s) => `${s.frame}:${(s.share * 100).toFixed(1)}`).join(' ')}`);
    }
  } finally {
    await close();
    server.close();
    rmSync(work, { recursive: true, force: true });
  }
  if (options.markdown) writeFileSync(options.markdown, markdownTable(options.browser, options.frames, rows));
  console.log(`${options.browser}: ${rows.length - beyond} of ${rows.length} effects within ${target * 100} % ` +
    `(or ${fewPixels} pixels) at every frame`);
  process.exitCode = beyond ? 1 : 0;
}

// A table: a row per effect, its worst frame and the share at each frame, in per cent.
export function markdownTable(engine, frames, rows) {
  const header = `| effect | worst | ${frames.join(' | ')} |\n|---|---|${frames.map(() => '---').join('|')}|\n`;
  return `### ${engine}\n\n${header}${rows.map(({ name, worst, shares }) =>
    `| ${name} | ${(worst.share * 100).toFixed(2)} % at ${worst.frame} (${worst.differ} of ${worst.litPixels}) | ` +
    `${shares.map((s) => (s.share * 100).toFixed(1)).join(' | ')} |`)
    .join('\n')}\n`;
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
