// The gallery page in a headless browser: every effect of the table, each with its still and a
// link to its page; one effect live at a time where the pointer rests; what a mouse click, a tap
// and the keyboard do to a card; and two columns on a phone.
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

// Each way of reaching a card, driven as a person does it, with the kind of pointer it is: what
// each press or key does in turn (starts the effect in place, or opens its page). A mouse has
// started the effect where it rested (above), so its click opens the page at once, even before
// the wait for a resting pointer is over; a tap starts it and the next tap opens the page; the
// keyboard's focus starts it and Enter opens the page.
const touchScreen = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const ways = [
  { way: 'a quick mouse click', viewport: { width: 1200, height: 900 }, pointer: 'mouse', steps: ['click'], then: ['opens'] },
  { way: 'a tap', viewport: touchScreen, pointer: 'touch', steps: ['tap', 'tap'], then: ['starts', 'opens'] },
  { way: 'the keyboard', viewport: { width: 1200, height: 900 }, pointer: null, steps: ['tab', 'enter'], then: ['starts', 'opens'] },
];
const name = startOnHover[0];
const card = `.card[data-program="${name}"]`;

for (const { way, viewport, pointer, steps, then } of ways) {
  test(`${way} on a card: ${then.join(', then ')}`, async () => {
    const own = await page.browser().newPage();
    try {
      collectErrors(own, consoleErrors);
      await own.setViewport(viewport);
      // The kinds of pointer pressed on the page, to be sure of what drove it; told on the
      // console, which outlives a press that leaves the page.
      const kinds = [];
      own.on('console', (message) => {
        const [what, kind] = message.text().split(' ');
        if (what === 'effets-test-pointerdown') kinds.push(kind);
      });
      await own.evaluateOnNewDocument(() => {
        addEventListener('pointerdown', (event) => console.log(`effets-test-pointerdown ${event.pointerType}`), true);
      });
      await own.goto(`${siteUrl}index.html`);
      await own.$eval(card, (element) => element.scrollIntoView({ block: 'center' }));
      const press = {
        click: () => own.click(`${card} .picture`),
        tap: () => own.tap(`${card} .picture`),
        // Tab from the top of the page to the card, across the cards before it.
        tab: async () => {
          for (let n = 0; n < table.length; n++) {
            await own.keyboard.press('Tab');
            if (await own.evaluate((selector) => document.activeElement.closest(selector) !== null, card)) return;
          }
          assert.fail(`Tab never reached ${name}'s card`);
        },
        enter: () => own.keyboard.press('Enter'),
      };
      for (const [n, step] of steps.entries()) {
        if (then[n] === 'opens') {
          await Promise.all([own.waitForNavigation({ timeout: ceiling }), press[step]()]);
          assert.equal(new URL(own.url()).pathname, `/${name}.html`, `${step} ${n + 1}`);
          await own.waitForFunction(() => window.Module?.effetsFrame >= 1, { timeout: ceiling, polling: 100 });
        } else {
          await press[step]();
          await own.waitForFunction(
            (program) => document.querySelector(`.card[data-program="${program}"] iframe`)?.contentWindow.Module?.effetsFrame >= 3,
            { timeout: ceiling, polling: 100 }, name);
          assert.equal(new URL(own.url()).pathname, '/index.html', `${step} ${n + 1}`);
        }
      }
      assert.deepEqual(kinds, pointer ? steps.map(() => pointer) : []);
    } finally {
      await own.close();
    }
  });
}

// A phone, held upright and on its side: the cards in columns (two upright, as the phone's own
// rule sets; on its side, as many 13rem columns with 1rem between them as fit in the page less
// its 1.5rem margins), nothing to scroll sideways.
const phones = [
  { held: 'upright', viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true }, columns: 2 },
  { held: 'on its side', viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true },
    columns: Math.floor((844 - 48 + 16) / (13 * 16 + 16)) },
];
for (const { held, viewport, columns } of phones) {
  test(`a phone held ${held} shows the cards in ${columns} columns`, async () => {
    const own = await page.browser().newPage();
    try {
      collectErrors(own, consoleErrors);
      await own.setViewport(viewport);
      await own.goto(`${siteUrl}index.html`);
      const laid = await own.evaluate(() => ({
        lefts: [...new Set([...document.querySelectorAll('.card')].map((card) => Math.round(card.getBoundingClientRect().left)))],
        widths: [...new Set([...document.querySelectorAll('.card img')].map((img) => Math.round(img.getBoundingClientRect().width)))],
        sideways: document.documentElement.scrollWidth - innerWidth,
      }));
      assert.equal(laid.lefts.length, columns, `cards start at ${laid.lefts.join(', ')}`);
      assert.equal(laid.widths.length, 1, `stills ${laid.widths.join(', ')} CSS pixels wide`);
      assert.ok(laid.sideways <= 0, `${laid.sideways} CSS pixels of sideways scroll`);
    } finally {
      await own.close();
    }
  });
}

test('no console error, failed request or uncaught exception', () => {
  assert.deepEqual(consoleErrors, []);
});
