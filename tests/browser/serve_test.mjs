// The pages' server: the right types (browsers compile WebAssembly only when it comes as
// application/wasm), folders' index pages, and nothing from outside the served folder.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startServer } from '../../web/serve.mjs';

const outside = mkdtempSync(join(tmpdir(), 'effets-serve-'));
const root = join(outside, 'site');
let server;
let port;

before(async () => {
  mkdirSync(join(root, 'gallery'), { recursive: true });
  writeFileSync(join(outside, 'secret.txt'), 'not for the web');
  writeFileSync(join(root, 'index.html'), '<!doctype html><title>gallery</title>');
  writeFileSync(join(root, 'effet_r1.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  writeFileSync(join(root, 'effet_r1.js'), 'var Module;');
  writeFileSync(join(root, 'gallery', 'effet_r1.png'), 'png');
  ({ server } = await startServer(root));
  port = server.address().port;
});

after(() => {
  server.close();
  rmSync(outside, { recursive: true, force: true });
});

// Sends the request line as written (no client-side tidying of the path).
function get(path, method = 'GET') {
  return new Promise((resolve, reject) => {
    const sent = request({ host: '127.0.0.1', port, path, method }, (response) => {
      let body = '';
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => resolve({ status: response.statusCode, type: response.headers['content-type'], body }));
    });
    sent.on('error', reject);
    sent.end();
  });
}

test('it listens on 127.0.0.1 only', () => {
  assert.equal(server.address().address, '127.0.0.1');
});

test('each file comes with its type', async () => {
  const cases = [
    ['/effet_r1.wasm', 'application/wasm'],
    ['/effet_r1.js', 'text/javascript; charset=utf-8'],
    ['/gallery/effet_r1.png', 'image/png'],
    ['/index.html', 'text/html; charset=utf-8'],
  ];
  for (const [path, type] of cases) {
    const response = await get(path);
    assert.equal(response.status, 200, path);
    assert.equal(response.type, type, path);
  }
});

test('a folder serves its index page; a query is no part of the file name', async () => {
  assert.match((await get('/')).body, /gallery/);
  assert.equal((await get('/effet_r1.js?ms=16&stop=3')).status, 200);
});

test('nothing outside the folder, nothing missing, nothing but GET and HEAD', async () => {
  for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt', '/gallery/..%2f..%2fsecret.txt', '/nothing.html', '/gallery', '/%00']) {
    const response = await get(path);
    assert.equal(response.status, 404, path);
    assert.doesNotMatch(response.body, /not for the web/, path);
  }
  assert.equal((await get('/index.html', 'POST')).status, 405);
  assert.equal((await get('/index.html', 'HEAD')).status, 200);
});
