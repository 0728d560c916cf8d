// Lighthouse's accessibility and best-practices audits of the gallery and an effect's page, in
// Chromium with a desktop's settings and a phone's: each must score 100. (Performance depends
// on the machine, SEO on where the site is put: web/lighthouse.mjs reports those.)
//
//   node tests/browser/lighthouse_test.mjs --site DIR
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser } from '../../web/browsers.mjs';
import { audit, auditedPages, formFactors } from '../../web/lighthouse.mjs';
import { startServer } from '../../web/serve.mjs';

const argv = process.argv.slice(2);
const site = argv[argv.indexOf('--site') + 1];
const missing = auditedPages.find((page) => !existsSync(join(site, page.path)));
if (missing) {
  console.log(`skipped: missing ${missing.path} in ${site}: ./effets web --out ${site} makes it`);
  process.exit(77);  // skipped
}

let server;
let siteUrl;
let browser;
let closeBrowser;

before(async () => {
  ({ server, url: siteUrl } = await startServer(site));
  ({ browser, close: closeBrowser } = await launchBrowser('chromium'));
});

after(async () => {
  await closeBrowser?.();
  server?.close();
});

for (const page of auditedPages) {
  for (const formFactor of formFactors) {
    const settings = formFactor === 'desktop' ? 'a desktop' : 'a phone';
    test(`${page.name} with ${settings}'s settings: accessibility and best practices at 100`, async () => {
      const { scores, findings } = await audit(browser, siteUrl + page.path, formFactor, ['accessibility', 'best-practices']);
      assert.deepEqual(scores, { accessibility: 100, 'best-practices': 100 }, findings.join('; '));
    });
  }
}
