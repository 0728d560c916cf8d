// Writes the static site: the gallery page, one page per effect, the programs and their stills.
//
//   node web/make-site.mjs --table FILE --programs DIR --stills DIR --out DIR [NAME...]
//
// --table: the shell's table of programs as `effets_list --pages` prints it (name, title, summary,
// window width and height, tab-separated); --programs: the web build's NAME.js and NAME.wasm;
// --stills: NAME.png for the gallery. With names, only those effects get pages; otherwise every
// effect in the table does.
// Everything the pages need is in the site: it has no link outside itself. Each effect's page
// shows its program's source under the picture, and links to the shared pieces it includes,
// each on a page of its own; the sources are highlighted here, so the pages load no script for it.
// Each text file and program gets its gzip and brotli copies beside it (NAME.gz, NAME.br), for a
// server that sends them to browsers that accept them. The pages share one loader of the
// programs, loader.js, made of the web build's NAME.js, which differ only in their program's name.
import { existsSync } from 'node:fs';
import { access, copyFile, mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { brotliCompress, constants as zlibConstants, gzip } from 'node:zlib';

function fail(message) {
  console.error(`effets: ${message}`);
  process.exit(2);
}

// highlight.js comes from web/node_modules, as web/package-lock.json pins it.
const highlighter = await Promise.all([import('highlight.js/lib/core'), import('highlight.js/lib/languages/cpp')])
  .catch(() => fail('highlight.js is missing: npm ci --prefix web --ignore-scripts installs it'));
const hljs = highlighter[0].default;
hljs.registerLanguage('cpp', highlighter[1].default);
// terser too, for the pages' scripts.
const { minify } = await import('terser').catch(() => fail('terser is missing: npm ci --prefix web --ignore-scripts installs it'));
const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
// Where the programs' own sources are, by kind.
const programFolders = ['release', 'noclear', 'scenes'];

function readArguments(argv) {
  const options = { names: [] };
  for (let n = 0; n < argv.length; n++) {
    const option = argv[n];
    if (['--table', '--programs', '--stills', '--out'].includes(option)) {
      if (n + 1 >= argv.length) fail(`${option} needs a value`);
      options[option.slice(2)] = argv[++n];
    } else if (option.startsWith('-')) {
      fail(`unknown option '${option}'`);
    } else {
      options.names.push(option);
    }
  }
  for (const needed of ['table', 'programs', 'stills', 'out']) {
    if (!options[needed]) fail(`make-site needs --${needed}`);
  }
  return options;
}

// The table's rows as { name, title, summary, width, height }.
function parseTable(text) {
  const side = (field) => (/^[1-9][0-9]{0,3}$/.test(field ?? '') ? Number(field) : null);
  return text
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => {
      const [name, title, summary, width, height, ...rest] = line.split('\t');
      if (!/^[a-z0-9_]+$/.test(name ?? '') || !title || !summary || !side(width) || !side(height) || rest.length) {
        fail(`odd line in the table of programs (effets_list --pages prints it): '${line}'`);
      }
      return { name, title, summary, width: side(width), height: side(height) };
    });
}

const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const html = (text) => String(text).replace(/[&<>"']/g, (c) => escapes[c]);

// description: what search engines show under the title. preload: the program's files, fetched
// while the page's own script loads instead of one after another (the first frame waits for
// all of them).
function head(title, description, preload = []) {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${html(title)}</title>
<meta name="description" content="${html(description)}">
<link rel="icon" href="data:,">
<link rel="stylesheet" href="effets.css">${preload.map((link) => `\n${link}`).join('')}
</head>`;
}

// A source file, highlighted, with links to the pieces it includes (see sourcePieceName).
function highlighted(text) {
  return hljs.highlight(text, { language: 'cpp' }).value;
}

// The repository's own headers that a source includes, as paths from the root.
function localIncludes(text) {
  return [...text.matchAll(/^#include "([a-z_]+\/[a-z_]+\.h)"/gm)].map((match) => match[1]);
}

// An effect's stills in the gallery folder (tools/gallery makes them): the PNG for browsers
// without WebP, and WebP at the still's own 300 pixels, at 200 and at 600.
const stillFiles = (name) => [`${name}.png`, `${name}.webp`, `${name}-200.webp`, `${name}-600.webp`];
const stillSourceSet = (name) => `gallery/${name}-200.webp 200w, gallery/${name}.webp 300w, gallery/${name}-600.webp 600w`;

// The page of a shared piece: shell/particle.h (with shell/particle.cpp) is source-shell-particle.html.
const sourcePieceName = (header) => `source-${header.replace(/\.h$/, '').replace('/', '-')}.html`;

function pieceLinks(includes) {
  if (!includes.length) return '';
  const links = includes.map((header) => `<a href="${html(sourcePieceName(header))}"><code>${html(header)}</code></a>`);
  return `<p class="pieces">Shared pieces it includes: ${links.join(', ')}.</p>`;
}

function sourceBlock(path, text) {
  return `<h3><code>${html(path)}</code></h3>
<pre class="source-code" tabindex="0" aria-label="${html(path)}"><code class="hljs language-cpp">${highlighted(text)}</code></pre>`;
}

// The line on the card and the page of an effect that flashes over WCAG 2.3.1's threshold.
const flashWarning = 'Flashes more than three times a second over a large area';

// The effects over that threshold, from the table `./effets flashes` writes (none without it).
async function readFlashing() {
  const text = await readFile(join(here, 'site', 'flashes.json'), 'utf8').catch(() => null);
  if (text === null) return new Set();
  const { effects } = JSON.parse(text);
  return new Set(Object.keys(effects).filter((name) => effects[name].overThreshold));
}

// The picture's place on its page is the window's size, shrunk to fit the screen (effets.css),
// laid out before the program runs so that nothing moves when it starts.
const windowSizeStyle = (effect) => `--window-width: ${effect.width}; --window-height: ${effect.height}`;
// The still in the picture's place, where the effect does not start at once: the sharper copy
// for a larger window or screen.
const stillPageSet = (name) => `gallery/${name}.webp 300w, gallery/${name}-600.webp 600w`;

function effectPage(effect, previous, next, source) {
  const preload = [
    `<link rel="preload" href="${sharedLoader}" as="script">`,
    `<link rel="preload" href="${html(effect.name)}.wasm" as="fetch" type="application/wasm" crossorigin>`,
  ];
  const description = `${effect.title}: ${effect.summary}. A small OpenGL 1.1 effect live in the page, with its C++ source.`;
  return `${head(`${effect.title} · effets`, description, preload)}
<body class="effect">
<header>
  <a class="home" href="index.html">effets</a>
  <nav>
    <a href="${html(previous.name)}.html" rel="prev" title="${html(previous.title)}">← ${html(previous.name)}</a>
    <a href="${html(next.name)}.html" rel="next" title="${html(next.title)}">${html(next.name)} →</a>
  </nav>
</header>
<main>
  <h1><a href="#source" title="Its source, below">${html(effect.title)}</a></h1>
  <p class="summary">${html(effect.summary)} <code>${html(effect.name)}</code></p>
${effect.flashes ? `  <p class="flash-warning" id="flash-warning">${flashWarning}: it starts when you ask.</p>\n` : ''}  <div class="stage" style="${windowSizeStyle(effect)}">
    <canvas id="canvas" width="${effect.width}" height="${effect.height}" tabindex="-1" role="img" aria-label="${html(effect.title)}: ${html(effect.summary)}"></canvas>
    <img id="still" class="still" data-src="gallery/${html(effect.name)}.webp" data-srcset="${html(stillPageSet(effect.name))}" sizes="${effect.width}px" alt="a still of ${html(effect.title)}" width="${effect.width}" height="${effect.height}" hidden>
    <div id="notice" class="notice" role="alert" hidden></div>
    <button type="button" class="exit-view" id="exit-view" title="Back to the page (Escape)">Exit full view <kbd>Esc</kbd></button>
  </div>
  <div class="toolbar">
    <div class="controls" role="group" aria-label="Playback">
      <button type="button" data-control="pause" title="Pause or go on (Space)"><span class="label">Pause</span> <kbd>Space</kbd></button>
      <button type="button" data-control="step" title="One frame on, then pause (.)">Step <kbd>.</kbd></button>
      <button type="button" data-control="restart" title="Start again from the first frame (R)">Restart <kbd>R</kbd></button>
      <span class="speeds">
        <button type="button" data-control="slower" title="Slower (-)">Slower <kbd>-</kbd></button>
        <span class="speed" id="speed" title="Frames per animation frame">×1</span>
        <button type="button" data-control="faster" title="Faster (+)">Faster <kbd>+</kbd></button>
      </span>
    </div>
    <div class="views" role="group" aria-label="Views">
      <button type="button" data-view="full-window" aria-pressed="false" title="Full window (W); Escape goes back">Full window <kbd>W</kbd></button>
      <button type="button" data-view="full-screen" aria-pressed="false" title="Full screen (F); Escape goes back">Full screen <kbd>F</kbd></button>
    </div>
  </div>
  <p class="status" id="status">loading…</p>
  <p class="visually-hidden" id="announce" role="status"></p>
  <p class="hint">The same C++ source as the desktop program, compiled to WebAssembly and drawn
  with WebGL. Add <code>?ms=16</code> to the address to step the clock 16 ms a frame,
  <code>&amp;stop=N</code> to stop at frame N, <code>&amp;speed=1/4</code> to run at a quarter of the
  frame rate, and <code>&amp;size=800x600</code> to draw at that size.</p>
</main>
<script src="effect.js" data-program="${html(effect.name)}"${effect.flashes ? ' data-flashes' : ''}></script>
<section id="source" class="source" aria-labelledby="source-heading">
<h2 id="source-heading">The source</h2>
${pieceLinks(source.includes)}
${sourceBlock(source.path, source.text)}
</section>
</body>
</html>
`;
}

// The programs' loaders (Emscripten's NAME.js) are alike but for the name of their program's
// .wasm, so the site keeps one, which every page loads and a browser keeps from one page to the
// next; its program's name is the neutral one below, and each page's Module.locateFile (effect.js)
// gives its own. A loader that differed in anything more would not fit the others' programs
// (Emscripten names the calls between the two as it links), so then no site is written.
const sharedLoader = 'loader.js';
const neutralProgram = 'program.wasm';

// The one loader, from the web build's NAME.js of each effect.
async function readSharedLoader(names, programs) {
  let shared = null;
  for (const name of names) {
    const path = join(programs, `${name}.js`);
    const text = await readFile(path, 'utf8').catch((error) => {
      if (error.code === 'ENOENT') fail(`the web build made no ${name}.js in ${programs}`);
      throw error;
    });
    const own = JSON.stringify(`${name}.wasm`);
    const named = text.split(own).length - 1;
    if (named !== 1) fail(`${path} names ${own} ${named} times, not once: the pages cannot share it`);
    const loader = text.replace(own, JSON.stringify(neutralProgram));
    if (shared === null) {
      shared = { name, loader };
    } else if (loader !== shared.loader) {
      fail(`the loaders ${shared.name}.js and ${name}.js in ${programs} differ in more than their program's name, ` +
        'so the pages cannot share one; build them with the same link options (platform/web/CMakeLists.txt)');
    }
  }
  return shared?.loader ?? null;
}

// A header's opening comment, its first paragraph, as one line.
function openingComment(text) {
  const lines = text.split('\n');
  const paragraph = [];
  for (const line of lines) {
    const comment = line.match(/^\/\/ ?(.*)$/);
    if (!comment || !comment[1].trim()) break;
    paragraph.push(comment[1].trim());
  }
  return paragraph.join(' ');
}

function piecePage(header, files, includes) {
  const description = `${header}: ${openingComment(files[0].text) || 'a piece of C++ that the effects share.'}`;
  return `${head(`${header} · effets`, description)}
<body class="effect piece">
<header>
  <a class="home" href="index.html">effets</a>
</header>
<main class="source">
<h1><code>${html(header.replace(/\.h$/, ''))}</code></h1>
${pieceLinks(includes)}
${files.map(({ path, text }) => sourceBlock(path, text)).join('\n')}
</main>
</body>
</html>
`;
}

// How wide a card's still is shown, as effets.css lays the cards out: columns at least 13rem
// wide with 1rem between them, in a page at most 72rem wide with 1.5rem on either side; on a
// phone, two columns with 0.75rem between them and 1rem on either side.
const stillShownSize = ['(min-width: 72rem) 13rem', '(min-width: 58rem) calc((100vw - 6rem) / 4)',
  '(min-width: 44rem) calc((100vw - 5rem) / 3)', '(min-width: 30rem) calc((100vw - 4rem) / 2)', 'calc((100vw - 2.75rem) / 2)'].join(', ');

function galleryPage(effects) {
  const cards = effects
    .map(
      (effect) => `  <li class="card" data-program="${html(effect.name)}"${effect.flashes ? ' data-flashes' : ''}>
    <a href="${html(effect.name)}.html">
      <span class="picture"><picture><source type="image/webp" srcset="${html(stillSourceSet(effect.name))}" sizes="${stillShownSize}"><img src="gallery/${html(effect.name)}.png" alt="${html(effect.title)}" width="300" height="300" loading="lazy"></picture></span>
      <span class="title">${html(effect.title)}</span>
      <span class="summary">${html(effect.summary)}</span>${effect.flashes ? `
      <span class="flash-warning">${flashWarning}: it starts only on a click, a tap or Enter.</span>` : ''}
    </a>
  </li>`,
    )
    .join('\n');
  const description = `${effects.length} small OpenGL 1.1 effects, live in the page: ` +
    `${effects.slice(0, 3).map((effect) => effect.summary).join(', ')}${effects.length > 3 ? ' and more' : ''}.`;
  return `${head('effets', description)}
<body class="gallery">
<header>
  <h1>effets</h1>
  <p>Twenty-four small OpenGL 1.1 effects, live in the page: the same C++ sources as the
  desktop programs, compiled to WebAssembly and drawn with WebGL. Point at a picture, tap it or
  reach it with Tab to start it; a click, a second tap or Enter opens the effect's own page.</p>
  <p class="gallery-notice" id="notice" role="status" hidden></p>
</header>
<main>
<ul class="cards">
${cards}
</ul>
</main>
<script src="gallery.js"></script>
</body>
</html>
`;
}

// The files a server may send compressed: text, and the programs.
const compressible = new Set(['.html', '.css', '.js', '.mjs', '.json', '.svg', '.txt', '.wasm']);
const gzipped = promisify(gzip);
const brotlied = promisify(brotliCompress);

async function filesUnder(folder) {
  const entries = await readdir(folder, { withFileTypes: true });
  const nested = await Promise.all(entries.map((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return filesUnder(path);
    return entry.isFile() ? [path] : [];
  }));
  return nested.flat();
}

// Writes NAME.gz and NAME.br beside each compressible file under folder, each at its best
// compression. A copy no smaller than its file is left out, and an older one removed, so that
// no server sends it.
async function writeCompressedCopies(folder) {
  const files = (await filesUnder(folder)).filter((path) => compressible.has(extname(path)));
  await Promise.all(files.map(async (path) => {
    const data = await readFile(path);
    const brotliMode = extname(path) === '.wasm' ? zlibConstants.BROTLI_MODE_GENERIC : zlibConstants.BROTLI_MODE_TEXT;
    const copies = {
      '.gz': gzipped(data, { level: zlibConstants.Z_BEST_COMPRESSION }),
      '.br': brotlied(data, {
        params: {
          [zlibConstants.BROTLI_PARAM_QUALITY]: zlibConstants.BROTLI_MAX_QUALITY,
          [zlibConstants.BROTLI_PARAM_MODE]: brotliMode,
          [zlibConstants.BROTLI_PARAM_SIZE_HINT]: data.length,
        },
      }),
    };
    for (const [suffix, copy] of Object.entries(copies)) {
      const compressed = await copy;
      if (compressed.length < data.length) await writeFile(path + suffix, compressed);
      else await rm(path + suffix, { force: true });
    }
  }));
}

// Copies a file; a source that is not there is told as `missing`, any other failure (a full
// disk, a folder that cannot be written) as the system's own reason.
async function copyOrSay(from, to, missing) {
  try {
    await copyFile(from, to);
  } catch (error) {
    if (error.code === 'ENOENT' && !(await access(from).then(() => true, () => false))) fail(missing);
    throw error;
  }
}

// The program's own file, from the repository, and the shared headers it includes.
async function programSource(name) {
  const folder = programFolders.find((kind) => existsSync(join(root, kind, `${name}.cpp`)));
  if (!folder) fail(`no source for ${name} in ${programFolders.join(', ')}`);
  const path = `${folder}/${name}.cpp`;
  const text = await readFile(join(root, path), 'utf8');
  return { path, text, includes: localIncludes(text) };
}

// Every shared piece the pages link to, and the pieces those include in turn.
async function writePieces(pieces, out) {
  const done = new Set();
  const waiting = [...pieces];
  while (waiting.length) {
    const header = waiting.pop();
    if (done.has(header)) continue;
    done.add(header);
    const files = [];
    for (const path of [header, header.replace(/\.h$/, '.cpp')]) {
      if (existsSync(join(root, path))) files.push({ path, text: await readFile(join(root, path), 'utf8') });
    }
    if (!files.length) fail(`no shared piece ${header} in the repository`);
    const includes = [...new Set(files.flatMap((file) => localIncludes(file.text)))].filter((other) => other !== header);
    waiting.push(...includes);
    await writeFile(join(out, sourcePieceName(header)), piecePage(header, files, includes));
  }
}

async function main() {
  const options = readArguments(process.argv.slice(2));
  const table = parseTable(await readFile(options.table, 'utf8'));
  for (const name of options.names) {
    if (!table.some((effect) => effect.name === name)) fail(`no effect named '${name}'`);
  }
  const flashing = await readFlashing();
  const effects = (options.names.length ? table.filter((effect) => options.names.includes(effect.name)) : table)
    .map((effect) => ({ ...effect, flashes: flashing.has(effect.name) }));
  const loader = await readSharedLoader(effects.map((effect) => effect.name), options.programs);
  await mkdir(join(options.out, 'gallery'), { recursive: true });
  if (loader !== null) await writeFile(join(options.out, sharedLoader), loader);
  const pieces = new Set();
  for (const file of ['effets.css', 'effect.js', 'gallery.js']) {
    await copyFile(join(here, 'site', file), join(options.out, file));
  }
  // The pages' scripts, copied above, replaced by their minified form (the repository keeps
  // their comments).
  for (const script of ['effect.js', 'gallery.js']) {
    const { code } = await minify(await readFile(join(here, 'site', script), 'utf8'), { compress: true, mangle: true });
    await writeFile(join(options.out, script), code);
  }
  for (const [n, effect] of effects.entries()) {
    await copyOrSay(join(options.programs, `${effect.name}.wasm`), join(options.out, `${effect.name}.wasm`),
      `the web build made no ${effect.name}.wasm in ${options.programs}`);
    for (const still of stillFiles(effect.name)) {
      await copyOrSay(join(options.stills, still), join(options.out, 'gallery', still),
        `no still ${still} in ${options.stills} (./effets gallery makes them)`);
    }
    const previous = effects[(n + effects.length - 1) % effects.length];
    const next = effects[(n + 1) % effects.length];
    const source = await programSource(effect.name);
    source.includes.forEach((header) => pieces.add(header));
    await writeFile(join(options.out, effect.name + '.html'), effectPage(effect, previous, next, source));
  }
  await writePieces(pieces, options.out);
  await writeFile(join(options.out, 'index.html'), galleryPage(effects));
  await writeCompressedCopies(options.out);
}

await main().catch((error) => {
  console.error(`effets: cannot write the site: ${error.message}`);
  process.exit(1);
});
