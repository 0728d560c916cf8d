// Every effect's page at frames spread over its first ten seconds, against Mesa's pictures of the
// same frames, pixel by pixel (the sweep's rule, a pixel of displacement allowed): a part of
// tests/browser/sweep.mjs, which looks at every 60th frame to 1200 (docs/web-sweep.md).
//
//   node tests/browser/sweep_test.mjs --browser chromium|firefox --site DIR --bin DIR NAME...
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from '../../web/browsers.mjs';
import { startServer } from '../../web/serve.mjs';
import { comparePixels } from './image_compare.mjs';
import { desktopScreen, readPicture } from './page_tools.mjs';
import { mesaFrames, stopAtEach, sweepRule, sweepTargets, withinShare } from './sweep.mjs';

// Four frames a quarter of the way apart over the first 600 (ten seconds on the 16 ms clock).
const frames = [150, 300, 450, 600];
// Where a page departs from Mesa for a reason shown in docs/web-sweep.md: the most a frame may
// differ there, so that a broken picture (most of its pixels) still fails.
// - effet_r9's and effet_r10's wide streaks shorter than a pixel light a column whose colour is
//   carried many of their lengths past their ends: the layer and Mesa part there, in pictures
//   of a few hundred pixels.
// - Firefox draws WebGL upside down and turns the picture over: squares of a pixel or less and
//   quads that tie in depth fall the other way (web_on_mesa -flip-y draws its pictures exactly).
// - Chromium's SwiftShader puts vertices on a 1/16-pixel grid (llvmpipe on 1/256): slivers
//   thinner than a pixel and squares of a pixel or less light other pixels (web_on_mesa
//   -subpixel-bits 4 draws its pictures, or nearly).
const streaksShorterThanAPixel = { effet_r9: 0.25, effet_r10: 0.05 };
const explained = {
  firefox: { ...streaksShorterThanAPixel, effet_r3: 0.4, effet_r11: 0.3, effet_r12: 0.25 },
  chromium: { ...streaksShorterThanAPixel, effet_r3: 0.6, effet_r11: 0.6, effet_r12: 0.5, effet_r13: 0.5 },
};

function readArguments(argv) {
  const options = { names: [] };
  for (let n = 0; n < argv.length; n++) {
    if (['--site', '--bin', '--browser'].includes(argv[n])) options[argv[n].slice(2)] = argv[++n];
    else options.names.push(argv[n]);
  }
  if (!options.site || !options.bin || !sweepTargets[options.browser] || !options.names.length) {
    console.error('usage: node tests/browser/sweep_test.mjs --browser chromium|firefox --site DIR --bin DIR NAME...');
    process.exit(2);
  }
  return options;
}

const { site, bin, names, browser: engine } = readArguments(process.argv.slice(2));
if (!existsSync(join(site, 'index.html'))) {
  console.log(`skipped: missing the pages in ${site}: ./effets web --out ${site} makes them`);
  process.exit(77);  // skipped
}

let server;
let siteUrl;
let browser;
let closeBrowser;
const work = mkdtempSync(join(tmpdir(), 'effets-sweep-test-'));

before(async () => {
  ({ server, url: siteUrl } = await startServer(site));
  ({ browser, close: closeBrowser } = await launchBrowser(engine));
});

after(async () => {
  await closeBrowser?.();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// One page at a time: a browser shows one tab of its window, and a hidden tab gets no animation
// frames, so a page opened beside another would wait for it to close.
describe(`every effect at frames ${frames.join(', ')} in ${engine}`, { concurrency: 1 }, () => {
  for (const name of names) {
    const share = explained[engine][name] ?? sweepTargets[engine];
    test(`${name}: at most ${share * 100} % of the lit pixels differ from Mesa's at each frame`, async () => {
      const mesa = mesaFrames(bin, name, frames, work);
      mesa.catch(() => {});  // awaited below
      const page = await browser.newPage();
      await page.setViewport(desktopScreen);
      const beyond = [];
      try {
        await stopAtEach(page, `${siteUrl}${name}.html`, frames, async (frame) => {
          const picture = await readPicture(page);
          const reference = await readPicture(page, (await mesa).get(frame));
          const result = comparePixels(reference, picture, sweepRule);
          if (!withinShare(result, share)) {
            beyond.push(`frame ${frame}: ${result.differ} of ${result.litPixels} lit pixels (${(100 * result.share).toFixed(1)} %)`);
          }
        });
      } finally {
        await page.close();
      }
      assert.deepEqual(beyond, [], `${name} differs from Mesa beyond ${share * 100} %`);
    });
  }
});
