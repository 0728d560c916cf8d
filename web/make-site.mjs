// Writes the static site: the gallery page, one page per effect, the programs and their stills.
//
//   node web/make-site.mjs --table FILE --programs DIR --stills DIR --out DIR [NAME...]
//
// --table: the shell's table of programs as `effets_list` prints it (name, title, summary,
// tab-separated); --programs: the web build's NAME.js and NAME.wasm; --stills: NAME.png for the
// gallery. With names, only those effects get pages; otherwise every effect in the table does.
// Everything the pages need is in the site: it has no link outside itself.
import { access, copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function fail(message) {
  console.error(`effets: ${message}`);
  process.exit(2);
}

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

// The table's rows as { name, title, summary }.
function parseTable(text) {
  return text
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => {
      const [name, title, summary] = line.split('\t');
      if (!/^[a-z0-9_]+$/.test(name ?? '') || !title || !summary) fail(`odd line in the table of programs: '${line}'`);
      return { name, title, summary };
    });
}

const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const html = (text) => String(text).replace(/[&<>"']/g, (c) => escapes[c]);

function head(title) {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${html(title)}</title>
<link rel="icon" href="data:,">
<link rel="stylesheet" href="effets.css">
</head>`;
}

function effectPage(effect, previous, next) {
  return `${head(`${effect.title} · effets`)}
<body class="effect">
<header>
  <a class="home" href="index.html">effets</a>
  <nav>
    <a href="${html(previous.name)}.html" rel="prev" title="${html(previous.title)}">← ${html(previous.name)}</a>
    <a href="${html(next.name)}.html" rel="next" title="${html(next.title)}">${html(next.name)} →</a>
  </nav>
</header>
<main>
  <h1>${html(effect.title)}</h1>
  <p class="summary">${html(effect.summary)} <code>${html(effect.name)}</code></p>
  <div class="stage"><canvas id="canvas" tabindex="-1"></canvas></div>
  <p class="status" id="status" aria-live="polite">loading…</p>
  <p class="hint">The same C++ source as the desktop program, compiled to WebAssembly and drawn
  with WebGL. Add <code>?ms=16</code> to the address to step the clock 16 ms a frame, and
  <code>&amp;stop=N</code> to stop at frame N.</p>
</main>
<script src="effect.js" data-program="${html(effect.name)}"></script>
</body>
</html>
`;
}

function galleryPage(effects) {
  const cards = effects
    .map(
      (effect) => `  <li class="card" data-program="${html(effect.name)}">
    <a href="${html(effect.name)}.html">
      <span class="picture"><img src="gallery/${html(effect.name)}.png" alt="${html(effect.title)}" width="300" height="300" loading="lazy"></span>
      <span class="title">${html(effect.title)}</span>
      <span class="summary">${html(effect.summary)}</span>
    </a>
  </li>`,
    )
    .join('\n');
  return `${head('effets')}
<body class="gallery">
<header>
  <h1>effets</h1>
  <p>Twenty-four small OpenGL 1.1 effects, live in the page: the same C++ sources as the
  desktop programs, compiled to WebAssembly and drawn with WebGL. Point at a picture (or tap it)
  to start it; open an effect for its own page at its window's size.</p>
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

async function main() {
  const options = readArguments(process.argv.slice(2));
  const table = parseTable(await readFile(options.table, 'utf8'));
  for (const name of options.names) {
    if (!table.some((effect) => effect.name === name)) fail(`no effect named '${name}'`);
  }
  const effects = options.names.length ? table.filter((effect) => options.names.includes(effect.name)) : table;
  await mkdir(join(options.out, 'gallery'), { recursive: true });
  for (const file of ['effets.css', 'effect.js', 'gallery.js']) {
    await copyFile(join(here, 'site', file), join(options.out, file));
  }
  for (const [n, effect] of effects.entries()) {
    for (const suffix of ['.js', '.wasm']) {
      await copyOrSay(join(options.programs, effect.name + suffix), join(options.out, effect.name + suffix),
        `the web build made no ${effect.name}${suffix} in ${options.programs}`);
    }
    await copyOrSay(join(options.stills, effect.name + '.png'), join(options.out, 'gallery', effect.name + '.png'),
      `no still ${effect.name}.png in ${options.stills} (./effets gallery makes them)`);
    const previous = effects[(n + effects.length - 1) % effects.length];
    const next = effects[(n + 1) % effects.length];
    await writeFile(join(options.out, effect.name + '.html'), effectPage(effect, previous, next));
  }
  await writeFile(join(options.out, 'index.html'), galleryPage(effects));
}

await main().catch((error) => {
  console.error(`effets: cannot write the site: ${error.message}`);
  process.exit(1);
});
