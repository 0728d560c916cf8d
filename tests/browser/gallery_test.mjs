// The gallery page in a headless browser: every effect of the table, each with its still and a
// link to its page, and one effect live at a time where the pointer rests.
//
//   node tests/browser/gallery_test.mjs --browser chromium|firefox --site DIR --bin DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { engineFromArguments, launchBrowser } from '../../web/browsers.mjs';
import { startServer } from '../../web/serve.mjs';
import { collectErrors } from './page_tools.mjs';

const argv = process.argv.slice(2);
const option = (name) => argv[argv.indexOf(name) + 1];
const site = option('--site');
const bin = option('--bin');
const engine = engineFromArguments(argv);
if (!existsSync(join(site, 'index.html'))) {
  console.log(`skipped: missing the gallery page in ${site}: ./effets web --out ${site} makes it`);
  process.exit(77);  // skipped
}

// The table of programs, as the front door prints it.
const table = execFileSync(join(bin, 'effets_list'), { encoding: 'utf8' })
  .trim()
  .split('\n')
  .map((line) => line.split('\t'));
const ceiling = 60_000;
// Effects over WCAG 2.3.1's flash threshold start only on a click (page_test.mjs checks them);
// the rest start where the pointer rests.
const flashTable = JSON.parse(readFileSync(new URL('../../web/site/flashes.json', import.meta.url), 'utf8')).effects;
const startOnHover = table.map(([name]) => name).filter((name) => !flashTable[name]?.overThreshold);

const consoleErrors = [];
let server;
let siteUrl;
let closeBrowser;
let page;

before(async () => {
  ({ server, url: siteUrl } = await startServer(site));
  let browser;
  ({ browser, close: closeBrowser } = await launchBrowser(engine));
  page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  collectErrors(page, consoleErrors);
  await page.goto(`${siteUrl}index.html`);
});

after(async () => {
  await closeBrowser?.();
  server?.close();
});

test('the gallery shows every effect of the table, in its order, with its title and summary', async () => {
  const cards = await page.$$eval('.card', (all) => all.map((card) => [
    card.dataset.program, card.querySelector('.title').textContent, card.querySelector('.summary').textContent]));
  assert.deepEqual(cards, table);
});

test("each card's still and page are in the site", async () => {
  const links = await page.$$eval('.card', (all) => all.map((card) => [card.querySelector('img').src, card.querySelector('a').href]));
  for (const [still, href] of links) {
    const picture = await fetch(still);
    assert.equal(picture.status, 200, still);
    assert.equal(picture.headers.get('content-type'), 'image/png', still);
    const effectPage = await fetch(href);
    assert.equal(effectPage.status, 200, href);
  }
});

// Waits until the program live in the card has drawn a few frames.
const drawing = (program) => page.waitForFunction(
  (name) => document.querySelector(`.card[data-program="${name}"] iframe`)?.contentWindow.Module?.effetsFrame >= 3,
  { timeout: ceiling, polling: 100 }, program);

test('pointing at a still starts its effect in place; pointing at another stops the first', async () => {
  // A release effect and a scene, far apart in the table.
  const [first, second] = [startOnHover[1], startOnHover.at(-1)];
  await page.hover(`.card[data-program="${first}"] .picture`);
  await drawing(first);
  await page.hover(`.card[data-program="${second}"] .picture`);
  await drawing(second);
  const live = await page.$$eval('.card.live', (all) => all.map((card) => card.dataset.program));
  assert.deepEqual(live, [second]);
  assert.equal(await page.$$eval('iframe', (all) => all.length), 1);
});

test('no console error, failed request or uncaught exception', () => {
  assert.deepEqual(consoleErrors, []);
});
