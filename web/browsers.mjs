// The browsers that show the pages to the browser tests and the browser benchmark: Debian's
// Chromium and Firefox ESR, headless, driven by puppeteer-core (which downloads no browser).
// Chromium is driven over its DevTools protocol, Firefox over WebDriver BiDi.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const engines = ['chromium', 'firefox'];

const defaultPaths = { chromium: '/usr/bin/chromium', firefox: '/usr/bin/firefox-esr' };
const packages = { chromium: 'chromium', firefox: 'firefox-esr' };
const variables = { chromium: 'EFFETS_CHROMIUM', firefox: 'EFFETS_FIREFOX' };

export function browserPath(engine) {
  return process.env[variables[engine]] || defaultPaths[engine];
}

// Generous: only a hung server or browser takes this long.
const startCeiling = 60_000;

// A private X server for Firefox, whose headless mode has WebGL only with a display. -displayfd
// makes Xvfb pick a free display and write its number once it accepts clients.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn(process.env.EFFETS_XVFB || 'Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let text = '';
    let errors = '';
    const timer = setTimeout(() => {
      xvfb.kill();
      reject(new Error('Xvfb did not start within a minute'));
    }, startCeiling);
    xvfb.stderr.on('data', (chunk) => (errors += chunk));
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve({ display: `:${text.trim()}`, stop: () => xvfb.kill() });
      }
    });
    xvfb.on('error', (error) => {
      clearTimeout(timer);
      reject(new Error(`cannot start Xvfb (Debian: apt-get install xvfb): ${error.message}`));
    });
    xvfb.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb ended at start (status ${code}): ${errors.trim().split('\n').pop()}`));
    });
  });
}

// Chromium: no GPU process, so the pictures come from SwiftShader on every machine alike; its
// automatic fall-back to SwiftShader is going away, so it is asked for by name. The address
// bar's pop-up, a page of Chromium's own that a headless browser never shows, is not made:
// made at start, it takes a core for seconds while the first pages load. extraArgs: for a test
// that needs a browser without something (such as --disable-webgl).
function chromiumOptions(extraArgs) {
  return {
    browser: 'chrome',
    args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
      '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--disable-features=WebUIOmniboxPopup,WebUIOmniboxFullPopup,WebUIOmniboxAimPopup',
      ...extraArgs],
  };
}

// Firefox: a fresh profile of puppeteer's; the preferences keep it from fetching anything and
// from keeping its own pace when a page is hidden. extraPrefs: as extraArgs for Chromium.
function firefoxOptions(extraPrefs) {
  return {
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    extraPrefsFirefox: {
      'app.update.enabled': false,
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.enabled': false,
      'webgl.force-enabled': true,
      // performance.now() to the microsecond, as Chromium gives it, for the benchmark.
      'privacy.reduceTimerPrecision': false,
      ...extraPrefs,
    },
  };
}

// Launches a browser: { browser, version, close() }; close() also ends its X server and removes
// its folder. options.without: 'webgl' for a browser that has none; options.reducedMotion: a
// browser told that the system asks for reduced motion.
export async function launchBrowser(engine, options = {}) {
  if (!engines.includes(engine)) throw new Error(`no browser engine '${engine}' (${engines.join(', ')})`);
  const executablePath = browserPath(engine);
  if (!existsSync(executablePath)) {
    throw new Error(`no ${engine} at ${executablePath} (Debian: apt-get install ${packages[engine]})`);
  }
  const withoutWebGl = options.without === 'webgl';
  const home = mkdtempSync(join(tmpdir(), `effets-${engine}-`));
  let xvfb = null;
  try {
    const env = { ...process.env, HOME: home, XDG_CACHE_HOME: join(home, 'cache'), XDG_CONFIG_HOME: join(home, 'config') };
    let launchOptions;
    if (engine === 'firefox') {
      xvfb = await startXvfb();
      env.DISPLAY = xvfb.display;
      delete env.WAYLAND_DISPLAY;
      launchOptions = firefoxOptions({
        ...(withoutWebGl ? { 'webgl.disabled': true, 'webgl.force-enabled': false } : {}),
        ...(options.reducedMotion ? { 'ui.prefersReducedMotion': 1 } : {}),
      });
    } else {
      delete env.DISPLAY;
      launchOptions = chromiumOptions([
        ...(withoutWebGl ? ['--disable-webgl', '--disable-3d-apis'] : []),
        ...(options.reducedMotion ? ['--force-prefers-reduced-motion'] : []),
      ]);
    }
    const browser = await puppeteer.launch({
      ...launchOptions,
      executablePath,
      headless: true,
      env,
      timeout: startCeiling,
      protocolTimeout: 300_000,
      defaultViewport: null,
    });
    const version = await browser.version();
    let closed = false;
    const close = async () => {
      if (closed) return;
      closed = true;
      await browser.close().catch(() => {});
      xvfb?.stop();
      rmSync(home, { recursive: true, force: true });
    };
    return { browser, version, close };
  } catch (error) {
    xvfb?.stop();
    rmSync(home, { recursive: true, force: true });
    throw error;
  }
}

// The engine named by --browser in argv, or chromium.
export function engineFromArguments(argv) {
  const at = argv.indexOf('--browser');
  return at >= 0 ? argv[at + 1] : 'chromium';
}
