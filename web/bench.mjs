// What each effect's page costs in headless Chromium: frames per second on the real clock at the
// effect's own window size, and WebGL draws per frame; written as a Markdown report.
//
//   node web/bench.mjs --site DIR --report FILE --command TEXT NAME...
import { writeFile } from 'node:fs/promises';
import { cpus } from 'node:os';
import { launchChromium } from './chromium.mjs';
import { startServer } from './serve.mjs';

const warmUpFrames = 60;
const measuredMs = 4000;

function readArguments(argv) {
  const options = { names: [] };
  for (let n = 0; n < argv.length; n++) {
    if (['--site', '--report', '--command'].includes(argv[n])) options[argv[n].slice(2)] = argv[++n];
    else options.names.push(argv[n]);
  }
  if (!options.site || !options.report || !options.command || !options.names.length) {
    console.error('usage: node web/bench.mjs --site DIR --report FILE --command TEXT NAME...');
    process.exit(2);
  }
  return options;
}

// Counts the page's animation frames and the program's frames for measuredMs, noting the WebGL
// draws of each program frame.
function measure(measuredMs) {
  return new Promise((resolve) => {
    const module = window.Module;
    const draws = [];
    const start = performance.now();
    const startFrame = module?.effetsFrame ?? 0;
    let lastFrame = startFrame;
    let ticks = 0;
    function tick(now) {
      ticks += 1;
      if (module && module.effetsFrame !== lastFrame) {
        lastFrame = module.effetsFrame;
        draws.push(module.effetsDraws);
      }
      if (now - start < measuredMs) {
        requestAnimationFrame(tick);
        return;
      }
      const seconds = (now - start) / 1000;
      resolve({ fps: (lastFrame - startFrame) / seconds, ticksPerSecond: ticks / seconds, draws });
    }
    requestAnimationFrame(tick);
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};

async function main() {
  const { site, report, command, names } = readArguments(process.argv.slice(2));
  const { server, url } = await startServer(site);
  const browser = await launchChromium();
  const rows = [];
  let renderer = 'unknown';
  try {
    // The most animation frames an empty page gets: the ceiling of every figure below.
    const blank = await browser.newPage();
    await blank.goto('about:blank');
    const ceiling = await blank.evaluate(measure, measuredMs);
    renderer = await blank.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl');
      const info = gl?.getExtension('WEBGL_debug_renderer_info');
      return gl ? gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : 'no WebGL';
    });
    await blank.close();

    for (const name of names) {
      process.stderr.write(`effets: measuring ${name} in the browser\n`);
      const page = await browser.newPage();
      const errors = [];
      page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
      await page.goto(`${url}${name}.html`);
      await page.waitForFunction((frames) => window.Module?.effetsFrame >= frames || window.Module?.effetsError,
        warmUpFrames, { timeout: 300_000, polling: 100 });
      const result = await page.evaluate(measure, measuredMs);
      const size = await page.evaluate(() => `${window.Module.effetsWidth}×${window.Module.effetsHeight}`);
      await page.close();
      if (errors.length) throw new Error(`${name}: ${errors[0]}`);
      rows.push({ name, size, fps: result.fps, draws: median(result.draws), most: Math.max(...result.draws) });
    }

    const table = [
      '| program | window | frames per second | WebGL draws per frame (median) | most in one frame |',
      '|---|---|--:|--:|--:|',
      ...rows.map((row) => `| ${row.name} | ${row.size} | ${row.fps.toFixed(1)} | ${row.draws} | ${row.most} |`),
    ].join('\n');
    const version = browser.version();
    const text = `# The effects in a browser

Made by \`${command}\` on ${new Date().toISOString().slice(0, 10)}. The figures are from one run
on this machine; run it again on yours to compare.

- CPU: ${cpus()[0]?.model ?? 'unknown'}, ${cpus().length} cores
- Browser: Chromium ${version}, headless, no GPU; WebGL drawn by ${renderer}
- An empty page gets ${ceiling.ticksPerSecond.toFixed(1)} animation frames a second here: no effect can go faster.

Each effect's page runs on the real clock at the effect's own window size. After ${warmUpFrames}
frames of warm-up its frames are counted for ${measuredMs / 1000} seconds; **WebGL draws** are
the \`drawArrays\` and \`drawElements\` calls of a frame, the median and the most over those frames.

${table}
`;
    await writeFile(report, text);
    console.log(table);
    process.stderr.write(`effets: written to ${report}\n`);
  } finally {
    await browser.close();
    server.close();
  }
}

await main();
