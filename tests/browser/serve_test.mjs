// The pages' server: the right types (browsers compile WebAssembly only when it comes as
// application/wasm), folders' index pages, nothing from outside the served folder, only for
// its own address, no descriptor kept for clients that leave, a file's compressed copy to the
// browsers that accept it, and a validator with each answer, so that a revisit costs a 304.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readdirSync, realpathSync, renameSync, rmSync, statSync, symlinkSync, utimesSync, writeFileSync,
} from 'node:fs';
import { request } from 'node:http';
import { connect, createServer as createSocketServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';
import { once } from 'node:events';
import { after, before, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { startServer } from '../../web/serve.mjs';

const serveScript = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));
const outside = mkdtempSync(join(tmpdir(), 'effets-serve-'));
const root = join(outside, 'site');
const ceilingMs = 60_000; // only a hung server takes this long
const indexPage = `<!doctype html><title>gallery</title>\n${'<p>a card</p>\n'.repeat(200)}`;
const started = new Set(); // command-line servers still running
let server;
let port;

before(async () => {
  mkdirSync(join(root, 'gallery'), { recursive: true });
  writeFileSync(join(outside, 'secret.txt'), 'not for the web');
  writeFileSync(join(root, 'index.html'), indexPage);
  writeFileSync(join(root, 'index.html.br'), brotliCompressSync(indexPage));
  writeFileSync(join(root, 'index.html.gz'), gzipSync(indexPage));
  // A program with a gzip copy alone, and one whose brotli copy is a link out of the folder.
  writeFileSync(join(root, 'effet_r1.js.gz'), gzipSync('var Module;'));
  writeFileSync(join(root, 'effet_r1.wasm.gz'), gzipSync(Buffer.from([0, 0x61, 0x73, 0x6d])));
  symlinkSync(join('..', 'secret.txt'), join(root, 'effet_r1.wasm.br'));
  writeFileSync(join(root, 'missing.html.br'), brotliCompressSync('no page of its own'));
  writeFileSync(join(root, 'effet_r1.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  writeFileSync(join(root, 'effet_r1.js'), 'var Module;');
  writeFileSync(join(root, 'gallery', 'effet_r1.png'), 'png');
  // Larger than the socket buffers, so that a client can leave in the middle of it.
  writeFileSync(join(root, 'large.bin'), Buffer.alloc(4 << 20, 7));
  symlinkSync(outside, join(root, 'outward'));
  symlinkSync(join('..', 'secret.txt'), join(root, 'outward.txt'));
  symlinkSync('/etc', join(root, 'etc'));
  symlinkSync('gallery', join(root, 'alias'));
  symlinkSync(join('gallery', 'effet_r1.png'), join(root, 'alias.png'));
  ({ server } = await startServer(root));
  port = server.address().port;
});

after(() => {
  server.close();
  for (const child of started) child.kill();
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

// Sends text on a connection of its own, byte for byte, and reads the answer until the server
// closes the connection (the text asks it to: Connection: close or HTTP/1.0).
function exchange(text, to = port) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const socket = connect(to, '127.0.0.1', () => socket.write(text));
    socket.setTimeout(ceilingMs, () => socket.destroy(new Error(`no answer to ${JSON.stringify(text)}`)));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('end', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const [statusLine, ...lines] = all.subarray(0, split).toString().split('\r\n');
      const headers = Object.fromEntries(lines.map((line) => {
        const colon = line.indexOf(':');
        return [line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim()];
      }));
      resolve({ status: Number(statusLine.split(' ')[1]), headers, body: all.subarray(split + 4) });
    });
  });
}

function ask(method, path, host = `127.0.0.1:${port}`, to = port) {
  return exchange(`${method} ${path} HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`, to);
}

// A request with this Accept-Encoding line (none when undefined).
function askEncoded(method, path, acceptEncoding) {
  const accept = acceptEncoding === undefined ? '' : `Accept-Encoding: ${acceptEncoding}\r\n`;
  return exchange(`${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${accept}Connection: close\r\n\r\n`);
}

// A request with these header lines besides Host and Connection.
function askWith(method, path, headers = {}) {
  const lines = Object.entries(headers).map(([name, value]) => `${name}: ${value}\r\n`).join('');
  return exchange(`${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${lines}Connection: close\r\n\r\n`);
}

const decoders = { br: brotliDecompressSync, gzip: gunzipSync };

// Runs `node web/serve.mjs ARGS...`; resolves with { child, port } once it prints its address,
// or with { code, stdout, stderr } once it ends.
function runServer(args) {
  const child = spawn(process.execPath, [serveScript, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  started.add(child);
  let stdout = '';
  let stderr = '';
  return new Promise((resolve) => {
    const hung = setTimeout(() => child.kill(), ceilingMs);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const address = stdout.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (address) {
        clearTimeout(hung);
        resolve({ child, port: Number(address[1]) });
      }
    });
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('exit', (code) => {
      clearTimeout(hung);
      started.delete(child);
      resolve({ code, stdout, stderr });
    });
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

test('a symlink leads nowhere outside the folder; one that stays inside is followed', async () => {
  for (const path of ['/outward/secret.txt', '/outward.txt', '/etc/passwd']) {
    const response = await get(path);
    assert.equal(response.status, 404, path);
    assert.doesNotMatch(response.body, /not for the web|root:/, path);
  }
  for (const path of ['/alias/effet_r1.png', '/alias.png']) {
    const response = await get(path);
    assert.equal(response.status, 200, path);
    assert.equal(response.type, 'image/png', path);
    assert.equal(response.body, 'png', path);
  }
});

test('only its own address as Host is answered: another name may be a rebound foreign site', async () => {
  for (const host of [`127.0.0.1:${port}`, `localhost:${port}`, `LocalHost:${port}`]) {
    const response = await ask('GET', '/index.html', host);
    assert.equal(response.status, 200, host);
    assert.match(response.body.toString(), /gallery/, host);
  }
  const foreign = ['evil.example', `evil.example:${port}`, '127.0.0.1', `127.0.0.1:${port + 1}`,
    `localhost:${port}.evil.example`, `127.0.0.2:${port}`, `localhost.:${port}`];
  for (const host of foreign) {
    const response = await ask('GET', '/index.html', host);
    assert.equal(response.status, 421, host);
    assert.equal(response.body.length, 0, host);
  }
  const nameless = await exchange('GET /index.html HTTP/1.0\r\n\r\n');
  assert.equal(nameless.status, 421);
  assert.equal(nameless.body.length, 0);
});

test('other methods are told which ones are allowed; HEAD sends the headers alone', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS']) {
    const response = await ask(method, '/index.html');
    assert.equal(response.status, 405, method);
    assert.equal(response.headers.allow, 'GET, HEAD', method);
  }
  const head = await ask('HEAD', '/effet_r1.wasm');
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-type'], 'application/wasm');
  assert.equal(head.headers['content-length'], '4');
  assert.equal(head.body.length, 0);
});

test('clients that leave straight after asking leave no descriptor open behind them',
  { skip: !existsSync('/proc/self/fd') && 'needs /proc' }, async () => {
    const served = await runServer([root]);
    assert.ok(served.child, served.stderr);
    const descriptors = () => readdirSync(`/proc/${served.child.pid}/fd`).length;
    assert.equal((await ask('GET', '/large.bin', `127.0.0.1:${served.port}`, served.port)).status, 200);
    const before = descriptors();

    // Half leave as soon as the request is out, half once the answer has begun.
    const leave = (early) => new Promise((resolve) => {
      const socket = connect(served.port, '127.0.0.1', () => {
        socket.write(`GET /large.bin HTTP/1.1\r\nHost: 127.0.0.1:${served.port}\r\n\r\n`);
        if (early) socket.destroy();
      });
      socket.setTimeout(ceilingMs, () => socket.destroy());
      socket.on('data', () => socket.destroy());
      socket.on('error', () => {});
      socket.on('close', resolve);
    });
    const clients = 3000;
    const together = 10;
    const stopAt = Date.now() + 2 * ceilingMs;
    let left = 0;
    while (left < clients && Date.now() < stopAt) {
      await Promise.all(Array.from({ length: together }, (_, i) => leave(i % 2 === 0)));
      left += together;
    }

    // The server sees the last ones leave a moment later; wait until it has caught up.
    const slack = 50;
    const settleBy = Date.now() + ceilingMs;
    let open = descriptors();
    while (open > before + slack && Date.now() < settleBy) {
      await delay(100);
      open = descriptors();
    }
    assert.ok(open <= before + slack, `${open} descriptors open after ${left} clients left, ${before} before`);
    const still = await ask('GET', '/index.html', `127.0.0.1:${served.port}`, served.port);
    assert.equal(still.status, 200);
    served.child.kill();
  });

test('serving the whole filesystem serves its files', async () => {
  const served = await runServer(['/']);
  assert.ok(served.child, served.stderr);
  const host = `127.0.0.1:${served.port}`;
  const page = await ask('GET', join(realpathSync(root), 'index.html'), host, served.port);
  assert.equal(page.status, 200);
  assert.match(page.body.toString(), /gallery/);
  assert.equal((await ask('GET', join(realpathSync(root), 'nothing.html'), host, served.port)).status, 404);
  served.child.kill();
});

test('a port is a decimal number from 0 to 65535; 0 takes a free one', async () => {
  for (const written of ['0x50', '0o120', '0b1010', '1e3', '80.0', '+80', '-1', ' 80', '80 ', '', '65536', '99999999999999999999']) {
    const run = await runServer([root, '--port', written]);
    run.child?.kill();
    assert.equal(run.code, 2, `--port '${written}' was taken`);
    assert.match(run.stderr, /^[^\n]*--port[^\n]*\n$/, written);
  }
  const missing = await runServer([root, '--port']);
  missing.child?.kill();
  assert.equal(missing.code, 2);

  const free = await runServer([root, '--port', '0']);
  assert.ok(free.child, free.stderr);
  assert.ok(free.port > 0);
  assert.equal((await ask('GET', '/index.html', `localhost:${free.port}`, free.port)).status, 200);
  free.child.kill();
});

test('a browser gets the compressed copy it accepts, the one it wants most, else the plain file', async () => {
  const cases = [
    // Accept-Encoding, the encoding sent ('' for the plain file)
    [undefined, ''],
    ['', ''],
    ['identity', ''],
    ['deflate', ''],
    ['br', 'br'],
    ['BR', 'br'],
    ['gzip', 'gzip'],
    ['x-gzip', 'gzip'],
    ['gzip, deflate, br, zstd', 'br'],
    ['gzip;q=1.0, br;q=1.0', 'br'],
    ['br;q=0, gzip', 'gzip'],
    ['br; q=0.0, gzip', 'gzip'],
    ['gzip;q=0, br;q=0', ''],
    ['gzip;q=0.4, br;q=0.8', 'br'],
    ['br;q=0.4, gzip;q=0.8', 'gzip'],
    ['*', 'br'],
    ['*;q=0', ''],
    ['gzip, *;q=0', 'gzip'],
    ['*, br;q=0', 'gzip'],
    ['br;q=oops, gzip', 'gzip'],
  ];
  const plain = Buffer.from(indexPage);
  for (const [accept, expected] of cases) {
    const response = await askEncoded('GET', '/index.html', accept);
    const label = JSON.stringify(accept);
    assert.equal(response.status, 200, label);
    assert.equal(response.headers['content-encoding'], expected || undefined, label);
    assert.equal(response.headers['content-type'], 'text/html; charset=utf-8', label);
    assert.match(response.headers.vary ?? '', /accept-encoding/i, label);
    assert.equal(Number(response.headers['content-length']), response.body.length, label);
    const body = expected ? decoders[expected](response.body) : response.body;
    assert.deepEqual(body, plain, label);
    if (expected) assert.ok(response.body.length < plain.length, `${label}: sent ${response.body.length} bytes`);
  }
});

test('HEAD tells the compressed copy\'s encoding and length and sends no body', async () => {
  for (const [accept, encoding, length] of [['br', 'br', brotliCompressSync(indexPage).length],
    ['gzip', 'gzip', gzipSync(indexPage).length], [undefined, undefined, Buffer.byteLength(indexPage)]]) {
    const head = await askEncoded('HEAD', '/index.html', accept);
    assert.equal(head.status, 200, accept);
    assert.equal(head.headers['content-encoding'], encoding, accept);
    assert.equal(Number(head.headers['content-length']), length, accept);
    assert.equal(head.body.length, 0, accept);
  }
});

test('without the copy asked for, the next one accepted or the plain file; never one from outside', async () => {
  const cases = [
    ['/effet_r1.js', 'br', '', 'var Module;'],
    ['/effet_r1.js', 'br, gzip', 'gzip', 'var Module;'],
    // Its brotli copy leads out of the folder: the gzip copy or the plain file instead.
    ['/effet_r1.wasm', 'br', '', '\0asm'],
    ['/effet_r1.wasm', 'gzip, br', 'gzip', '\0asm'],
    // A copy without its plain file is nothing to serve.
    ['/missing.html', 'br, gzip', null, null],
  ];
  for (const [path, accept, expected, text] of cases) {
    const response = await askEncoded('GET', path, accept);
    const label = `${path} ${accept}`;
    if (expected === null) {
      assert.equal(response.status, 404, label);
      continue;
    }
    assert.equal(response.status, 200, label);
    assert.equal(response.headers['content-encoding'], expected || undefined, label);
    const body = expected ? decoders[expected](response.body) : response.body;
    assert.equal(body.toString('latin1'), text, label);
  }
});

test('a FIFO or a socket in the folder is no file: it is not found, at once, and the server goes on', async () => {
  const folder = join(outside, 'specials');
  mkdirSync(folder);
  writeFileSync(join(folder, 'index.html'), indexPage);
  writeFileSync(join(folder, 'page.html'), 'a page');
  // A FIFO by a page's name, and one where its brotli copy would be.
  execFileSync('mkfifo', [join(folder, 'pipe.html'), join(folder, 'page.html.br')]);
  const sockets = createSocketServer().listen(join(folder, 'socket.html'));
  await once(sockets, 'listening');
  const served = await runServer([folder]);
  try {
    assert.ok(served.child, served.stderr);
    const host = `127.0.0.1:${served.port}`;
    // Twice as many at once as Node has file threads: one that waited for a writer would hold one.
    const answers = await Promise.all(Array.from({ length: 8 },
      (_, n) => ask(n % 2 ? 'HEAD' : 'GET', '/pipe.html', host, served.port)));
    answers.forEach((answer, n) => assert.equal(answer.status, 404, `request ${n}`));
    assert.equal((await ask('GET', '/socket.html', host, served.port)).status, 404);
    const page = await exchange(`GET /page.html HTTP/1.1\r\nHost: ${host}\r\nAccept-Encoding: br\r\n`
      + 'Connection: close\r\n\r\n', served.port);
    assert.equal(page.status, 200);
    assert.equal(page.headers['content-encoding'], undefined);
    assert.equal(page.body.toString(), 'a page');
    assert.equal((await ask('GET', '/index.html', host, served.port)).status, 200);
  } finally {
    served.child?.kill('SIGKILL'); // a server stuck opening the FIFO may not end on TERM
    sockets.close();
  }
});

// The three forms of the gallery page and the Accept-Encoding that asks for each.
const forms = [['plain', 'identity'], ['gzip', 'gzip'], ['br', 'br']];

test('each answer carries a validator of its own form and no-cache; a matching one gets 304 and no body', async () => {
  const tags = new Set();
  for (const [form, accept] of forms) {
    const first = await askWith('GET', '/index.html', { 'Accept-Encoding': accept });
    assert.equal(first.status, 200, form);
    assert.equal(first.headers['content-encoding'], form === 'plain' ? undefined : form, form);
    assert.match(first.headers.etag ?? '', /^"[^"]+"$/, `${form}: a strong entity tag`);
    assert.equal(first.headers['cache-control'], 'no-cache', form);
    assert.match(first.headers.vary ?? '', /accept-encoding/i, form);
    const copy = join(root, form === 'plain' ? 'index.html' : `index.html.${form === 'gzip' ? 'gz' : 'br'}`);
    const modified = Math.floor(statSync(copy).mtimeMs / 1000) * 1000;
    assert.equal(Date.parse(first.headers['last-modified']), modified, `${form}: the time of the file sent`);
    tags.add(first.headers.etag);

    const { etag } = first.headers;
    const lastModified = first.headers['last-modified'];
    // Conditional headers, and whether the copy the browser holds is still the one sent.
    const cases = [
      [{ 'If-None-Match': etag }, true],
      [{ 'If-None-Match': `W/${etag}` }, true],
      [{ 'If-None-Match': `"other", ${etag}` }, true],
      [{ 'If-None-Match': '*' }, true],
      [{ 'If-None-Match': '"other"' }, false],
      [{ 'If-None-Match': etag.replace(/"$/, 'x"') }, false],
      [{ 'If-Modified-Since': lastModified }, true],
      [{ 'If-Modified-Since': new Date(modified + 60_000).toUTCString() }, true],
      [{ 'If-Modified-Since': new Date(modified - 1000).toUTCString() }, false],
      [{ 'If-Modified-Since': 'yesterday' }, false],
      // The tag decides when both are sent.
      [{ 'If-None-Match': '"other"', 'If-Modified-Since': lastModified }, false],
    ];
    for (const method of ['GET', 'HEAD']) {
      for (const [conditions, fresh] of cases) {
        const label = `${form} ${method} ${JSON.stringify(conditions)}`;
        const again = await askWith(method, '/index.html', { 'Accept-Encoding': accept, ...conditions });
        if (fresh) {
          assert.equal(again.status, 304, label);
          assert.equal(again.body.length, 0, label);
          assert.equal(again.headers.etag, etag, label);
          assert.equal(again.headers['cache-control'], 'no-cache', label);
          assert.match(again.headers.vary ?? '', /accept-encoding/i, label);
          assert.equal(again.headers['content-length'], undefined, label);
        } else {
          assert.equal(again.status, 200, label);
          assert.equal(Number(again.headers['content-length']), method === 'GET' ? again.body.length : first.body.length, label);
          if (method === 'GET') assert.deepEqual(again.body, first.body, label);
        }
      }
    }
  }
  assert.equal(tags.size, forms.length, `one tag for each form: ${[...tags].join(' ')}`);
  // A tag of one form does not stand for another: a browser that held the gzip copy and now
  // accepts brotli gets the brotli copy.
  const gzipTag = (await askWith('HEAD', '/index.html', { 'Accept-Encoding': 'gzip' })).headers.etag;
  for (const accept of ['br', 'identity']) {
    const other = await askWith('GET', '/index.html', { 'Accept-Encoding': accept, 'If-None-Match': gzipTag });
    assert.equal(other.status, 200, accept);
    assert.ok(other.body.length > 0, accept);
  }
});

test('a file changed since the browser\'s copy is sent whole, with its new validator', async () => {
  const name = 'changing.js';
  const path = join(root, name);
  const text = (n) => `var version = ${n};\n`;
  // A time in the past, whole seconds, so that a later one is surely later.
  const then = new Date(Math.floor(Date.now() / 1000) * 1000 - 3_600_000);
  writeFileSync(path, text(1));
  writeFileSync(`${path}.gz`, gzipSync(text(1)));
  utimesSync(path, then, then);
  utimesSync(`${path}.gz`, then, then);
  // How the file changes, the form asked for, and the text then sent.
  const changes = [
    ['rewritten longer, at the same time', 'identity', () => {
      writeFileSync(path, text(100));
      utimesSync(path, then, then);
    }, text(100)],
    ['rewritten at the same size, a second later', 'identity', () => {
      writeFileSync(path, text(200));
      const later = new Date(then.getTime() + 1000);
      utimesSync(path, later, later);
    }, text(200)],
    // As the site is put in place: a new file by the old one's name, of its size and time.
    ['replaced by another file of the same size and time', 'identity', () => {
      const { atime, mtime } = statSync(path);
      writeFileSync(`${path}.new`, text(300));
      utimesSync(`${path}.new`, atime, mtime);
      renameSync(`${path}.new`, path);
    }, text(300)],
    ['its gzip copy rewritten a second later', 'gzip', () => {
      writeFileSync(`${path}.gz`, gzipSync(text(400)));
      const later = new Date(then.getTime() + 2000);
      utimesSync(`${path}.gz`, later, later);
    }, text(400)],
  ];
  for (const [change, accept, make, expected] of changes) {
    const before = await askWith('GET', `/${name}`, { 'Accept-Encoding': accept });
    assert.equal(before.status, 200, change);
    const held = { 'If-None-Match': before.headers.etag, 'If-Modified-Since': before.headers['last-modified'] };
    assert.equal((await askWith('GET', `/${name}`, { 'Accept-Encoding': accept, ...held })).status, 304, change);
    make();
    const after = await askWith('GET', `/${name}`, { 'Accept-Encoding': accept, ...held });
    assert.equal(after.status, 200, change);
    assert.notEqual(after.headers.etag, before.headers.etag, change);
    const body = accept === 'gzip' ? gunzipSync(after.body) : after.body;
    assert.equal(body.toString(), expected, change);
    const next = await askWith('GET', `/${name}`, { 'Accept-Encoding': accept, 'If-None-Match': after.headers.etag });
    assert.equal(next.status, 304, `${change}: then its new tag`);
  }
});
