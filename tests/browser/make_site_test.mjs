// The site's one loader of the programs: made of the web build's NAME.js when they differ only in
// their program's name, with a neutral name in its place; refused, with nothing written, when
// they differ in anything else, since a page would then load its program with another's loader.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const makeSite = fileURLToPath(new URL('../../web/make-site.mjs', import.meta.url));
const stills = fileURLToPath(new URL('../../docs/gallery', import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'effets-make-site-'));
const names = ['effet_r1', 'effet_r2'];
const table = join(work, 'table.tsv');
writeFileSync(table, names.map((name) => `${name}\tThe title of ${name}\ta line on ${name}\t300\t300\n`).join(''));

after(() => rmSync(work, { recursive: true, force: true }));

// A loader as Emscripten writes one, for the program `wasm` names.
const loader = (wasm, rest = 'run();') => `var Module;var wasmBinaryFile;wasmBinaryFile=${JSON.stringify(wasm)};${rest}`;

// Writes the programs (NAME.js from loaders[n], and NAME.wasm) and runs make-site on them.
function makeSiteOf(loaders, label) {
  const programs = join(work, label, 'programs');
  const out = join(work, label, 'site');
  mkdirSync(programs, { recursive: true });
  names.forEach((name, n) => {
    writeFileSync(join(programs, `${name}.js`), loaders[n]);
    writeFileSync(join(programs, `${name}.wasm`), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  });
  const run = spawnSync(process.execPath, [makeSite, '--table', table, '--programs', programs, '--stills', stills, '--out', out],
    { encoding: 'utf8' });
  return { status: run.status, stderr: run.stderr, out };
}

test('loaders alike but for the name make one, which names no program; the pages load it', () => {
  const { status, stderr, out } = makeSiteOf(names.map((name) => loader(`${name}.wasm`)), 'alike');
  assert.equal(status, 0, stderr);
  assert.equal(readFileSync(join(out, 'loader.js'), 'utf8'), loader('program.wasm'));
  for (const name of names) {
    assert.ok(!existsSync(join(out, `${name}.js`)), `${name}.js is in the site`);
    assert.ok(existsSync(join(out, `${name}.wasm`)), `${name}.wasm is not in the site`);
    const page = readFileSync(join(out, `${name}.html`), 'utf8');
    assert.match(page, /<link rel="preload" href="loader\.js" as="script">/, name);
    assert.doesNotMatch(page, new RegExp(`${name}\\.js`), name);
  }
});

test('loaders that differ in more than the name, or do not name their program once, write no site', () => {
  const cases = [
    // the loaders, and what the one line says
    ['differ', [loader('effet_r1.wasm'), loader('effet_r2.wasm', 'run(1);')], /effet_r1\.js and effet_r2\.js .* differ/],
    ['unnamed', [loader('effet_r1.wasm'), loader('other.wasm')], /effet_r2\.js names "effet_r2\.wasm" 0 times/],
    ['twice', [loader('effet_r1.wasm', 'load("effet_r1.wasm");'), loader('effet_r2.wasm')], /effet_r1\.js names "effet_r1\.wasm" 2 times/],
  ];
  for (const [label, loaders, message] of cases) {
    const { status, stderr, out } = makeSiteOf(loaders, label);
    assert.equal(status, 2, label);
    assert.match(stderr, message, label);
    assert.equal(stderr.trim().split('\n').length, 1, `${label}: ${stderr}`);
    assert.ok(!existsSync(out), `${label}: a site was written`);
  }
});
