// Shared by the browser tests and the measurements: Debian's Chromium found on PATH (or in
// $CHROMIUM), driven by Playwright, on the built page served from localhost.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../tools/web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const top = path.resolve(here, '../..');
export const site = process.env.PALINDRETO_SITE ?? path.join(top, 'build/web/site');

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH: try the next name
    }
  }
  throw new Error('no Chromium on PATH (install Debian\'s chromium, or set CHROMIUM)');
}

// Flags that keep Chromium off the network; Playwright adds its own (--no-sandbox among them).
export const chromiumArgs = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--autoplay-policy=user-gesture-required',
];

// The page follows the browser's language the first time: the tests' browser is Italian's, as
// the program's tests are, unless a test asks for another locale.
export const LOCALE = 'it-IT';

export async function launch() {
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumArgs });
  const newContext = browser.newContext.bind(browser);
  const newPage = browser.newPage.bind(browser);
  browser.newContext = (options = {}) => newContext({ locale: LOCALE, ...options });
  browser.newPage = (options = {}) => newPage({ locale: LOCALE, ...options });
  return browser;
}

// A browser whose storage lives in userDataDir, to be closed and opened again.
export async function launchPersistent(userDataDir) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(),
    headless: true,
    args: chromiumArgs,
    acceptDownloads: true,
    locale: LOCALE,
  });
}

export async function startServer() {
  if (!existsSync(path.join(site, 'index.html'))) {
    throw new Error(`no built page in ${site}: run tools/web.sh --build-only first`);
  }
  const server = await serve(site, 0);
  return { server, url: `http://localhost:${server.address().port}/` };
}
