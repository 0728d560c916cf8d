// Debian's Chromium, headless, driven by playwright-core: the one launcher of the browser tests
// and the browser benchmark.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const chromiumPath = process.env.EFFETS_CHROMIUM ?? '/usr/bin/chromium';

// playwright-core already starts Chromium with --headless, --no-sandbox, --no-first-run,
// --disable-background-networking, --disable-component-update, --disable-sync and a new empty
// profile (--user-data-dir), and lets WebGL fall back to SwiftShader. What it leaves out: no GPU
// process (the pictures come from SwiftShader on every machine alike) and no QUIC.
const extraFlags = ['--disable-gpu', '--disable-quic'];

// Launches the browser; the caller closes it. Its downloads and cache go to a folder of its own.
export async function launchChromium() {
  if (!existsSync(chromiumPath)) {
    throw new Error(`no Chromium at ${chromiumPath} (Debian: apt-get install chromium)`);
  }
  const downloads = mkdtempSync(join(tmpdir(), 'effets-chromium-'));
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: extraFlags,
    downloadsPath: downloads,
    timeout: 60_000,
  });
  browser.on('disconnected', () => rmSync(downloads, { recursive: true, force: true }));
  return browser;
}
