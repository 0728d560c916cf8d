// What each effect's page costs in headless Chromium and Firefox: the time from navigation to
// the first frame, frames per second on the real clock at the effect's own window size and in
// the full-window view at 1920 × 1080, and where a frame's time goes; written as a Markdown
// report.
//
//   node web/bench.mjs --site DIR --report FILE --command TEXT [--browsers chromium,firefox] NAME...
import { readFile, writeFile } from 'node:fs/promises';
import { cpus } from 'node:os';
import { engines, launchBrowser } from './browsers.mjs';
import { startServer } from './serve.mjs';

const warmUpFrames = 60;
const measuredMs = 3000;
const fullWindow = { width: 1920, height: 1080 };
// The first frame is timed over this many loads, the median kept: a busy machine delays some.
const loads = 3;
// The drawing sizes at which the slowest effect is measured again, to show whether its time
// grows with the pixels (rasterising) or stays (the program and its calls).
const sweepSizes = ['250x250', '500x500', '1000x1000'];
// Only a hung page takes this long.
const ceiling = 300_000;

function readArguments(argv) {
  const options = { names: [], browsers: engines.join(',') };
  for (let n = 0; n < argv.length; n++) {
    if (['--site', '--report', '--command', '--browsers'].includes(argv[n])) options[argv[n].slice(2)] = argv[++n];
    else options.names.push(argv[n]);
  }
  if (!options.site || !options.report || !options.command || !options.names.length) {
    console.error('usage: node web/bench.mjs --site DIR --report FILE --command TEXT [--browsers chromium,firefox] NAME...');
    process.exit(2);
  }
  options.browsers = options.browsers.split(',');
  return options;
}

// Counts the page's animation frames and the program's frames for measuredMs, noting each
// program frame's time in the program and GL layer.
function measure(measuredMs) {
  return new Promise((resolve) => {
    const module = window.Module;
    const work = [];
    const start = performance.now();
    const startFrame = module?.effetsFrame ?? 0;
    let lastFrame = startFrame;
    let ticks = 0;
    function tick(now) {
      ticks += 1;
      if (module && module.effetsFrame !== lastFrame) {
        lastFrame = module.effetsFrame;
        work.push(module.effetsFrameWorkMs);
      }
      if (now - start < measuredMs) {
        requestAnimationFrame(tick);
        return;
      }
      const seconds = (now - start) / 1000;
      resolve({ fps: (lastFrame - startFrame) / seconds, ticksPerSecond: ticks / seconds, work });
    }
    requestAnimationFrame(tick);
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};

// The median time from navigation to the first frame over `loads` loads.
async function firstFrame(browser, url) {
  const times = [];
  for (let n = 0; n < loads; n++) {
    const page = await browser.newPage();
    try {
      await page.goto(url);
      await page.waitForFunction(() => window.Module?.effetsFirstFrameMs !== undefined || window.Module?.effetsError,
        { timeout: ceiling, polling: 20 });
      times.push(await page.evaluate(() => window.Module.effetsFirstFrameMs));
    } finally {
      await page.close();
    }
  }
  return median(times);
}

// One view of one effect: { fps, workMs, size }.
async function measurePage(browser, url, viewport) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  try {
    await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
    await page.goto(url);
    await page.waitForFunction((frames) => window.Module?.effetsFrame >= frames || window.Module?.effetsError,
      { timeout: ceiling, polling: 100 }, warmUpFrames);
    const result = await page.evaluate(measure, measuredMs);
    const size = await page.evaluate(() => `${canvas.width}×${canvas.height}`);
    if (errors.length) throw new Error(`${url}: ${errors[0]}`);
    return { fps: result.fps, workMs: median(result.work), size };
  } finally {
    await page.close();
  }
}

async function measureBrowser(engine, url, names) {
  const { browser, version, close } = await launchBrowser(engine);
  try {
    // The most animation frames an empty page gets: the ceiling of every figure below.
    const blank = await browser.newPage();
    await blank.goto('about:blank');
    const ceilingFps = (await blank.evaluate(measure, measuredMs)).ticksPerSecond;
    const renderer = await blank.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl');
      const info = gl?.getExtension('WEBGL_debug_renderer_info');
      return gl ? gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : 'no WebGL';
    });
    await blank.close();
    const rows = [];
    for (const name of names) {
      process.stderr.write(`effets: measuring ${name} in ${engine}\n`);
      const own = await measurePage(browser, `${url}${name}.html`, { width: 1280, height: 900 });
      own.firstFrameMs = await firstFrame(browser, `${url}${name}.html`);
      const full = await measurePage(browser, `${url}${name}.html?view=window`, fullWindow);
      rows.push({ name, own, full });
    }
    const slowest = rows.reduce((worst, row) => (row.full.fps < worst.full.fps ? row : worst));
    const sweep = [];
    for (const size of sweepSizes) {
      sweep.push({ ...(await measurePage(browser, `${url}${slowest.name}.html?size=${size}`, { width: 1280, height: 900 })), asked: size });
    }
    return { engine, version, renderer, ceilingFps, rows, slowest: slowest.name, sweep };
  } finally {
    await close();
  }
}

// A sentence on the sweep: how a frame's time grows with the pixels, against the program's part.
function whereTimeGoes(sweep) {
  const first = sweep[0];
  const last = sweep[sweep.length - 1];
  const pixels = (row) => row.asked.split('x').map(Number).reduce((a, b) => a * b);
  const growth = (1000 / last.fps) / (1000 / first.fps);
  const share = (100 * last.workMs * last.fps) / 1000;
  return `From ${first.size} to ${last.size} (${(pixels(last) / pixels(first)).toFixed(0)} times the pixels) a frame ` +
    `takes ${growth.toFixed(1)} times as long, while the program's part stays near ${last.workMs.toFixed(1)} ms ` +
    `(${share.toFixed(0)} % of a frame at ${last.size}): the rest is the browser rasterising and showing the picture.`;
}

function section({ engine, version, renderer, ceilingFps, rows, slowest, sweep }) {
  const table = [
    '| program | window | frames per second | first frame (ms) | in the program (ms a frame) | full window | frames per second | in the program (ms a frame) |',
    '|---|---|--:|--:|--:|---|--:|--:|',
    ...rows.map(({ name, own, full }) => `| ${name} | ${own.size} | ${own.fps.toFixed(1)} | ${own.firstFrameMs.toFixed(0)} | ` +
      `${own.workMs.toFixed(2)} | ${full.size} | ${full.fps.toFixed(1)} | ${full.workMs.toFixed(2)} |`),
  ].join('\n');
  const sweepTable = [
    '| drawing size | pixels | frames per second | ms a frame | in the program (ms a frame) |',
    '|---|--:|--:|--:|--:|',
    ...sweep.map((row) => {
      const [width, height] = row.asked.split('x').map(Number);
      return `| ${row.size} | ${width * height} | ${row.fps.toFixed(1)} | ${(1000 / row.fps).toFixed(1)} | ${row.workMs.toFixed(2)} |`;
    }),
  ].join('\n');
  return `## ${engine === 'chromium' ? 'Chromium' : 'Firefox'}

- Browser: ${version}, headless, no GPU; WebGL drawn by ${renderer}
- An empty page gets ${ceilingFps.toFixed(1)} animation frames a second here: no effect can go faster.

${table}

The slowest in the full window, ${slowest}, at three drawing sizes (\`?size=\`):

${sweepTable}

${whereTimeGoes(sweep)}
`;
}

async function main() {
  const { site, report, command, names, browsers } = readArguments(process.argv.slice(2));
  const { server, url } = await startServer(site);
  const results = [];
  try {
    for (const engine of browsers) results.push(await measureBrowser(engine, url, names));
  } finally {
    server.close();
  }
  const text = `# The effects in a browser

Made by \`${command}\` on ${new Date().toISOString().slice(0, 10)}. The figures are from one run
on this machine; run it again on yours to compare.

- CPU: ${cpus()[0]?.model ?? 'unknown'}, ${cpus().length} cores
- Pages served by \`web/serve.mjs\` on this machine.

Each effect's page runs on the real clock, first at the effect's own window size, then in the
full-window view at ${fullWindow.width} × ${fullWindow.height} (a pixel ratio of 1). After ${warmUpFrames}
frames of warm-up its frames are counted for ${measuredMs / 1000} seconds. **First frame** is the time
from the page's navigation to its first frame shown, the median of ${loads} loads; **in the program** is the median time of a
frame in the program and the GL layer (its WebAssembly and its WebGL calls), before the browser
rasterises and shows what they drew: the rest of a frame's time is the browser's.

${results.map(section).join('\n')}`;
  // The Lighthouse section, which web/lighthouse.mjs writes, and what follows it stay as they are.
  const old = await readFile(report, 'utf8').catch(() => '');
  const audit = old.indexOf('<!-- lighthouse:');
  await writeFile(report, audit < 0 ? text : `${text.trimEnd()}\n\n${old.slice(audit)}`);
  console.log(text);
  process.stderr.write(`effets: written to ${report}\n`);
}

await main();
