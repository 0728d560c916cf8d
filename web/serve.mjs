// A small static server for the pages: files under one folder, on 127.0.0.1 only. A file with
// a compressed copy beside it (NAME.br, NAME.gz, as make-site writes them) is sent compressed to
// a browser that accepts it, as a static host would. Each answer carries a validator (ETag and
// Last-Modified, each copy its own) and no-cache: a browser keeps what it fetched, asks again on
// every visit, and gets 304 and no body while the file is unchanged.
//
//   node web/serve.mjs DIR [--port N]   serves DIR until Ctrl-C and prints its address
//                                       (N: 0 to 65535 in decimal; 0 or none: a free port)
//
// The tests and the benchmark import startServer and serve the pages on a free port.
import { constants } from 'node:fs';
import { open, realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';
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

// The compressed copies a file may have beside it, the smallest first.
const encodings = [
  { name: 'br', suffix: '.br' },
  { name: 'gzip', suffix: '.gz' },
];

// The encodings an Accept-Encoding header allows (q above 0), the most wanted first; equally
// wanted ones in the order of `encodings`. No header: the plain file.
export function acceptedEncodings(header = '') {
  const weights = new Map();
  for (const part of header.split(',')) {
    const [coding, ...parameters] = part.split(';').map((piece) => piece.trim().toLowerCase());
    if (!coding) continue;
    const weight = parameters.find((parameter) => /^q\s*=/.test(parameter));
    const q = weight ? Number(weight.replace(/^q\s*=\s*/, '')) : 1;
    weights.set(coding === 'x-gzip' ? 'gzip' : coding, Number.isFinite(q) ? q : 0);
  }
  const weightOf = (name) => weights.get(name) ?? weights.get('*') ?? 0;
  return encodings
    .filter(({ name }) => weightOf(name) > 0)
    .sort((a, b) => weightOf(b.name) - weightOf(a.name));
}

// Whether path lies strictly under folder (both absolute and normalised); the folder may be /.
function isInside(folder, path) {
  const prefix = folder.endsWith(sep) ? folder : folder + sep;
  return path.length > prefix.length && path.startsWith(prefix);
}

// The file a request path names under root, or null when it names nothing there. Only the
// name is checked here: symlinks are resolved when the file is opened.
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
  return isInside(resolve(root), file) ? file : null;
}

// The Host values a browser sends for this server. Any other name may be a foreign site's
// name rebound to 127.0.0.1, whose pages must not read ours.
function hostsFor(port) {
  const names = ['127.0.0.1', 'localhost'];
  const hosts = new Set(names.map((name) => `${name}:${port}`));
  if (port === 80) names.forEach((name) => hosts.add(name));
  return hosts;
}

function refuse(response, status, message, headers = {}) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  response.end(message + '\n');
}

// An open regular file whose real path lies under realRoot, with its size and its stat (in
// bigints, for the nanoseconds); null otherwise.
// Nothing else is opened: opening a FIFO waits for a writer, holding one of Node's four file
// threads until then, so that a few requests for it would stall every later one; a device may
// act on being opened. O_NONBLOCK keeps the open from waiting should the name become a FIFO
// between the look and the open.
async function openInside(realRoot, file) {
  const real = await realpath(file).catch(() => null);
  if (!real || !isInside(realRoot, real)) return null;
  if (!(await stat(real).catch(() => null))?.isFile()) return null;
  const flags = constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOCTTY;
  const handle = await open(real, flags).catch(() => null);
  if (!handle) return null;
  const info = await handle.stat({ bigint: true }).catch(() => null);
  if (info?.isFile()) return { handle, size: Number(info.size), info };
  await handle.close().catch(() => {});
  return null;
}

// The entity tag of one file as sent: which file (inode), its size and when it last changed, to
// the nanosecond, so that a file rewritten or replaced gets a new one; the encoding keeps a
// compressed copy's apart from the plain file's.
export function entityTag(info, encoding = null) {
  const parts = [info.ino, info.size, info.mtimeNs].map((value) => value.toString(36));
  return `"${parts.join('-')}${encoding ? `-${encoding}` : ''}"`;
}

// Whether the browser's copy, told by its conditional headers, is the one the server would send
// (RFC 9110, 13.1.2 and 13.1.3): If-None-Match compares tags (weakly), and only without it does
// If-Modified-Since compare dates, to the second as Last-Modified has them.
export function stillFresh(headers, tag, modifiedMs) {
  const noneMatch = headers['if-none-match'];
  if (noneMatch !== undefined) {
    if (noneMatch.trim() === '*') return true;
    const opaque = (one) => one.trim().replace(/^W\//, '');
    return noneMatch.split(',').some((one) => opaque(one) === opaque(tag));
  }
  const since = Date.parse(headers['if-modified-since'] ?? '');
  return Number.isFinite(since) && Math.floor(modifiedMs / 1000) * 1000 <= since;
}

async function answer(realRoot, hosts, request, response) {
  if (!hosts.has(request.headers.host?.toLowerCase())) {
    response.writeHead(421, { 'Content-Length': 0 });
    response.end();
    return;
  }
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    refuse(response, 405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
    return;
  }
  const file = fileFor(realRoot, request.url);
  const opened = file && (await openInside(realRoot, file));
  if (!opened) {
    refuse(response, 404, 'not found');
    return;
  }
  // The first compressed copy the browser accepts, if the site has it; the plain file otherwise.
  let sent = opened;
  let encoding = null;
  for (const accepted of acceptedEncodings(request.headers['accept-encoding'])) {
    const copy = await openInside(realRoot, file + accepted.suffix);
    if (copy) {
      await opened.handle.close().catch(() => {});
      sent = copy;
      encoding = accepted.name;
      break;
    }
  }
  const { handle, size, info } = sent;
  // A client that left while the file was opened gets nothing; its file is closed all the same.
  if (response.destroyed) {
    await handle.close().catch(() => {});
    return;
  }
  // no-cache: kept, but asked about again before each use, so that a page and the programs it
  // loads are never of two different builds of the site.
  const tag = entityTag(info, encoding);
  const modifiedMs = Number(info.mtimeMs);
  const validators = {
    ETag: tag,
    'Last-Modified': new Date(modifiedMs).toUTCString(),
    Vary: 'Accept-Encoding',
    'Cache-Control': 'no-cache',
    'X-Content-Type-Options': 'nosniff',
  };
  if (stillFresh(request.headers, tag, modifiedMs)) {
    await handle.close().catch(() => {});
    response.writeHead(304, validators);
    response.end();
    return;
  }
  response.writeHead(200, {
    'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
    'Content-Length': size,
    ...(encoding ? { 'Content-Encoding': encoding } : {}),
    ...validators,
  });
  if (request.method === 'HEAD') {
    await handle.close().catch(() => {});
    response.end();
    return;
  }
  // pipeline, unlike pipe, closes the file when the client goes away mid-answer.
  pipeline(handle.createReadStream(), response, () => {});
}

// Serves root on 127.0.0.1 at port (0: any free one); resolves to { server, url } once listening.
export async function startServer(root, port = 0) {
  const realRoot = await realpath(root);
  let hosts = new Set();
  const server = createServer((request, response) => {
    answer(realRoot, hosts, request, response).catch(() => {
      if (response.headersSent) response.destroy();
      else refuse(response, 500, 'cannot read the file');
    });
  });
  return new Promise((resolveStart, rejectStart) => {
    server.once('error', rejectStart);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', rejectStart);
      const listening = server.address().port;
      hosts = hostsFor(listening);
      resolveStart({ server, url: `http://127.0.0.1:${listening}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 0;
  const portAt = args.indexOf('--port');
  if (portAt >= 0) {
    const written = args[portAt + 1] ?? '';
    args.splice(portAt, 2);
    // Decimal digits only: Number() would also take 0x50, 1e3, +80 and blanks.
    port = /^[0-9]+$/.test(written) ? Number(written) : -1;
    if (port < 0 || port > 65535) {
      console.error('effets: --port needs a decimal port number from 0 to 65535 (0: a free one)');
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
