// The browser's own audit of the site: Lighthouse's four scores (performance, accessibility,
// best practices, SEO) for the gallery and one effect's page, with a desktop's settings and a
// phone's, in Debian's Chromium; written as a section of its own in the report, the rest of
// which web/bench.mjs writes.
//
//   node web/lighthouse.mjs --site DIR --report FILE --command TEXT
import { readFile, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import { launchBrowser } from './browsers.mjs';
import { startServer } from './serve.mjs';

export const auditedPages = [
  { name: 'gallery', path: 'index.html' },
  { name: 'effet_r9', path: 'effet_r9.html' },
];
export const formFactors = ['desktop', 'mobile'];
export const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const categoryTitles = { performance: 'performance', accessibility: 'accessibility', 'best-practices': 'best practices', seo: 'SEO' };
// Lighthouse's own default settings are a phone's (a Moto G Power on slow 4G).
const configs = { desktop: desktopConfig, mobile: undefined };
export const startMarker = '<!-- lighthouse: made by web/lighthouse.mjs -->';
export const endMarker = '<!-- end of lighthouse -->';

// Audits url in the browser that launchBrowser started: { scores: { category: 0 to 100 },
// findings: [title of each audit that did not pass] }. Lighthouse opens a tab of its own in it.
export async function audit(browser, url, formFactor, onlyCategories = categories) {
  const port = Number(new URL(browser.wsEndpoint()).port);
  const { lhr } = await lighthouse(url, { port, logLevel: 'error', onlyCategories }, configs[formFactor]);
  if (lhr.runtimeError) throw new Error(`Lighthouse could not audit ${url}: ${lhr.runtimeError.message}`);
  const scores = Object.fromEntries(onlyCategories.map((id) => [id, Math.round(lhr.categories[id].score * 100)]));
  const findings = new Set();
  for (const id of onlyCategories) {
    for (const { id: auditId, weight } of lhr.categories[id].auditRefs) {
      const { score, scoreDisplayMode, title, displayValue } = lhr.audits[auditId];
      const counts = weight > 0 || scoreDisplayMode === 'metricSavings';
      if (counts && score !== null && score < 0.9) findings.add(displayValue ? `${title} (${displayValue})` : title);
    }
  }
  return { scores, findings: [...findings], version: lhr.lighthouseVersion };
}

function readArguments(argv) {
  const options = {};
  for (let n = 0; n < argv.length; n++) {
    if (['--site', '--report', '--command'].includes(argv[n]) && n + 1 < argv.length) options[argv[n].slice(2)] = argv[++n];
    else options.bad = true;
  }
  if (options.bad || !options.site || !options.report || !options.command) {
    console.error('usage: node web/lighthouse.mjs --site DIR --report FILE --command TEXT');
    process.exit(2);
  }
  return options;
}

function section({ command, browserVersion, lighthouseVersion, results }) {
  const rows = results.map(({ page, formFactor, scores }) =>
    `| ${page} | ${formFactor === 'desktop' ? 'desktop' : 'phone'} | ${categories.map((id) => scores[id]).join(' | ')} |`);
  const findings = results
    .filter(({ findings }) => findings.length)
    .map(({ page, formFactor, findings }) => `- ${page}, ${formFactor === 'desktop' ? 'desktop' : 'phone'}: ${findings.join('; ')}`);
  return `${startMarker}
## Lighthouse

Made by \`${command}\` on ${new Date().toISOString().slice(0, 10)} with Lighthouse
${lighthouseVersion} in ${browserVersion}, headless, the pages served by \`web/serve.mjs\` on this
machine. The desktop's settings are Lighthouse's desktop preset; the phone's are its default
(a mid-range phone on a slow 4G network, both simulated). Scores out of 100.

| page | settings | ${categories.map((id) => categoryTitles[id]).join(' | ')} |
|---|---|${categories.map(() => '--:').join('|')}|
${rows.join('\n')}

${findings.length ? `What Lighthouse still finds:\n\n${findings.join('\n')}` : 'Lighthouse finds nothing left to mend.'}
${endMarker}`;
}

// The report with this section in place of its old one, or after the rest; what follows the
// section is kept too.
export function withSection(old, text) {
  const start = old.indexOf(startMarker);
  const end = old.indexOf(endMarker, start);
  if (start < 0 || end < 0) return `${old.trimEnd()}${old.trim() ? '\n\n' : ''}${text}\n`;
  return old.slice(0, start) + text + old.slice(end + endMarker.length);
}

async function main() {
  const { site, report, command } = readArguments(process.argv.slice(2));
  const { server, url } = await startServer(site);
  const { browser, version: browserVersion, close } = await launchBrowser('chromium');
  const results = [];
  let lighthouseVersion;
  try {
    for (const page of auditedPages) {
      for (const formFactor of formFactors) {
        process.stderr.write(`effets: Lighthouse on ${page.name}, ${formFactor}\n`);
        const result = await audit(browser, url + page.path, formFactor);
        lighthouseVersion = result.version;
        results.push({ page: page.name, formFactor, ...result });
      }
    }
  } finally {
    await close();
    server.close();
  }
  const text = section({ command, browserVersion, lighthouseVersion, results });
  const old = await readFile(report, 'utf8').catch(() => '');
  await writeFile(report, withSection(old, text));
  console.log(text);
  process.stderr.write(`effets: written to ${report}\n`);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await main();
