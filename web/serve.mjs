// A small static server for the pages: files under one folder, on 127.0.0.1 only.
//
//   node web/serve.mjs DIR [--port N]   serves DIR until Ctrl-C and prints its address
//
// The tests and the benchmark import startServer and serve the pages on a free port.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// The file a request path names under root, or null when it names nothing there.
export function fileFor(root, requestUrl) {
  let path;
  try {
    path = decodeURIComponent(new URL(requestUrl, 'http://host').pathname);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  if (path.endsWith('/')) path += 'index.html';
  const file = resolve(root, '.' + path);
  return file.startsWith(resolve(root) + sep) ? file : null;
}

function refuse(response, status, message) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(message + '\n');
}

// Serves root on 127.0.0.1 at port (0: any free one); resolves to { server, url } once listening.
export function startServer(root, port = 0) {
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      refuse(response, 405, 'only GET and HEAD');
      return;
    }
    const file = fileFor(root, request.url);
    const info = file && (await stat(file).catch(() => null));
    if (!info || !info.isFile()) {
      refuse(response, 404, 'not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
      'Content-Length': info.size,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  return new Promise((resolveStart, rejectStart) => {
    server.once('error', rejectStart);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', rejectStart);
      resolveStart({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 0;
  const portAt = args.indexOf('--port');
  if (portAt >= 0) {
    port = Number(args[portAt + 1]);
    args.splice(portAt, 2);
    if (!Number.isInteger(port) || port < 1 || port > 65535) {
      console.error('effets: --port needs a port number from 1 to 65535');
      process.exit(2);
    }
  }
  if (args.length !== 1) {
    console.error('usage: node web/serve.mjs DIR [--port N]');
    process.exit(2);
  }
  const root = resolve(args[0]);
  if (!(await stat(root).catch(() => null))?.isDirectory()) {
    console.error(`effets: no folder ${args[0]} to serve`);
    process.exit(2);
  }
  const { url } = await startServer(root, port).catch((error) => {
    console.error(`effets: cannot serve on port ${port}: ${error.message}`);
    process.exit(1);
  });
  console.log(`effets: the pages are at ${url} (Ctrl-C to stop)`);
  process.on('SIGINT', () => process.exit(0));
  process.on('SIGTERM', () => process.exit(0));
}
