// The page installed and offline: its manifest and icons; a service worker that keeps every file
// of the site, so that with the network gone the page reloads and plays; a new build that
// replaces the old copy, or one without a copy that removes it; and requests the worker leaves
// to the network.
import assert from 'node:assert/strict';
import { appendFileSync, copyFileSync, cpSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { writeWorker } from '../../tools/web/offline.mjs';
import { serve } from '../../tools/web/serve.mjs';
import { launch, site, startServer, top } from './browser.mjs';
import { compareCanvas, keysOf, nextKeyWait, playComparing, press, runHeadless, screenPath, stats } from './session.mjs';

const WORKER = 'service-worker.js';
// From the start to the first force prompt: a key for each page of the introduction, and a name.
const TO_FIRST_FORCE = ['k', 'k', '{Space}', 'Anna{Enter}'];

let browser;
let firstForce;  // the headless runner's folder after those keys

before(async () => {
  browser = await launch();
  firstForce = runHeadless(TO_FIRST_FORCE, { linesRunOut: true });
});

after(async () => {
  await browser?.close();
  rmSync(firstForce, { recursive: true, force: true });
});

function stopServer(server) {
  server.closeAllConnections();
  server.close();
}

// Opens the page and waits until its offline copy is complete.
async function openKept(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  await page.waitForFunction(() => window.palindretoStats.offline !== 'installing', null, { timeout: 30000 });
  assert.equal((await stats(page)).offline, 'ready');
  return page;
}

// The offline caches of the page's origin: name, and the paths it holds.
function caches(page) {
  return page.evaluate(async () => {
    const all = [];
    for (const name of await window.caches.keys()) {
      const cache = await window.caches.open(name);
      all.push([name, (await cache.keys()).map((request) => new URL(request.url).pathname).sort()]);
    }
    return all;
  });
}

// What the offline copy holds of a built site: every file but the worker and the compressed
// copies (NAME.br, NAME.gz: a server's way of sending NAME), the page as its folder.
const builtFiles = (folder) => readdirSync(folder).filter((name) => name !== WORKER && !/\.(br|gz)$/.test(name))
  .map((name) => (name === 'index.html' ? '/' : `/${name}`)).sort();

test('the manifest names the game in Italian, for a window of its own, in the game\'s colours, with icons of 192 and 512 pixels', { timeout: 60000 }, async (t) => {
  const { server, url } = await startServer();
  t.after(() => server.close());
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.goto(url);
  const manifestUrl = new URL(await page.getAttribute('link[rel=manifest]', 'href'), url).href;
  const response = await page.request.get(manifestUrl);
  assert.equal(response.headers()['content-type'], 'application/manifest+json');
  const manifest = await response.json();
  assert.equal(manifest.name, 'Il Palindreto');
  assert.equal(manifest.lang, 'it');
  assert.match(manifest.description, /pendolo doppio rovesciato/);
  assert.ok(['standalone', 'fullscreen'].includes(manifest.display), manifest.display);
  assert.equal(manifest.theme_color, await page.getAttribute('meta[name=theme-color]', 'content'));
  assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
  assert.equal(new URL(manifest.start_url, manifestUrl).href, url);
  const icons = Object.fromEntries(manifest.icons.map((icon) => [icon.sizes, icon]));
  assert.deepEqual(Object.keys(icons).sort(), ['192x192', '512x512']);
  for (const [sizes, icon] of Object.entries(icons)) {
    assert.equal(icon.type, 'image/png');
    // The picture really is of that size.
    const measured = await page.evaluate(async (src) => {
      const bitmap = await createImageBitmap(await (await fetch(src)).blob());
      return `${bitmap.width}x${bitmap.height}`;
    }, new URL(icon.src, manifestUrl).href);
    assert.equal(measured, sizes);
  }
});

test('with the network gone the page reloads from its offline copy, every file from the worker, and plays to the first force prompt', { timeout: 120000 }, async (t) => {
  const { server, url } = await startServer();
  const context = await browser.newContext();
  t.after(async () => {
    await context.close();
    server.listening && stopServer(server);
  });
  const page = await openKept(context, url);
  const [[name, kept]] = await caches(page);
  assert.match(name, /^palindreto-[0-9a-f]{16}$/);
  assert.deepEqual(kept, builtFiles(site));

  stopServer(server);
  await context.setOffline(true);
  const fromWorker = [];
  page.on('response', (response) => fromWorker.push([new URL(response.url()).pathname, response.fromServiceWorker()]));
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.ok(fromWorker.length >= 5, JSON.stringify(fromWorker));
  assert.deepEqual(fromWorker.filter(([, worker]) => !worker), [], 'every file came from the offline copy');
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));

  await press(page, 'x');
  await playComparing(page, firstForce, TO_FIRST_FORCE, async (line) => {
    for (const key of keysOf(line)) await press(page, key);
  });
  await nextKeyWait(page, (await stats(page)).keyWaits);
  const difference = await compareCanvas(page, screenPath(firstForce, TO_FIRST_FORCE.length + 1), 20000);
  assert.equal(difference.differing, 0, `the first force prompt: ${JSON.stringify(difference)}`);
  assert.deepEqual(problems, []);
});

test('a new build replaces the old offline copy, and says so; what is not one of its files, or not a GET, the worker leaves to the network', { timeout: 90000 }, async (t) => {
  const copy = mkdtempSync(path.join(tmpdir(), 'palindreto-site-'));
  cpSync(site, copy, { recursive: true });
  const server = await serve(copy, 0);
  const url = `http://localhost:${server.address().port}/`;
  const context = await browser.newContext();
  t.after(async () => {
    await context.close();
    stopServer(server);
    rmSync(copy, { recursive: true, force: true });
  });
  const page = await openKept(context, url);
  const [[oldName]] = await caches(page);

  // The next build: one file changed, so a new worker with a new version.
  const MARK = '/* the next build */\n';
  appendFileSync(path.join(copy, 'palindreto.css'), MARK);
  const { version } = writeWorker(copy);
  assert.notEqual(`palindreto-${version}`, oldName);
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  // The new worker fills its cache, takes over, and removes the old one.
  for (const deadline = Date.now() + 30000; ;) {
    const names = await page.evaluate(() => window.caches.keys());
    if (names.length === 1 && names[0] === `palindreto-${version}`) break;
    assert.ok(Date.now() < deadline, `the caches are still ${names}`);
    await page.waitForTimeout(100);
  }
  assert.deepEqual(await caches(page), [[`palindreto-${version}`, builtFiles(copy)]]);
  await page.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 10000 });
  assert.match(await page.textContent('#status'), /nuova versione/);
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.ok((await page.evaluate(() => fetch('palindreto.css').then((response) => response.text()))).endsWith(MARK));

  // Left to the network: a file the site does not have, and a request that is not a GET.
  const responses = [];
  page.on('response', (response) => responses.push([new URL(response.url()).pathname, response.request().method(),
    response.status(), response.fromServiceWorker()]));
  await page.evaluate(async () => {
    await fetch('nothing.txt');
    await fetch('palindreto.css', { method: 'POST', body: 'x' });
    await fetch('palindreto.css');
  });
  for (const deadline = Date.now() + 5000; responses.length < 3 && Date.now() < deadline;) await page.waitForTimeout(50);
  assert.deepEqual(responses, [
    ['/nothing.txt', 'GET', 404, false],
    ['/palindreto.css', 'POST', 200, false],
    ['/palindreto.css', 'GET', 200, true],
  ]);
});

test('a site rebuilt without its offline copy (by cmake alone) takes the old copy out of the browser', { timeout: 90000 }, async (t) => {
  const copy = mkdtempSync(path.join(tmpdir(), 'palindreto-site-'));
  cpSync(site, copy, { recursive: true });
  const server = await serve(copy, 0);
  const url = `http://localhost:${server.address().port}/`;
  const context = await browser.newContext();
  t.after(async () => {
    await context.close();
    stopServer(server);
    rmSync(copy, { recursive: true, force: true });
  });
  const page = await openKept(context, url);
  assert.equal((await caches(page)).length, 1);

  // What the build puts in the site before tools/web.sh fills the worker in.
  copyFileSync(path.join(top, 'tools/web', WORKER), path.join(copy, WORKER));
  appendFileSync(path.join(copy, 'palindreto.css'), '/* rebuilt */\n');
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  for (const deadline = Date.now() + 30000; ;) {
    const names = await page.evaluate(() => window.caches.keys());
    if (names.length === 0) break;
    assert.ok(Date.now() < deadline, `the caches are still ${names}`);
    await page.waitForTimeout(100);
  }
  const fromWorker = [];
  page.on('response', (response) => fromWorker.push(response.fromServiceWorker()));
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.ok(fromWorker.length >= 5 && fromWorker.every((worker) => !worker), JSON.stringify(fromWorker));
  assert.ok((await page.evaluate(() => fetch('palindreto.css').then((response) => response.text()))).endsWith('/* rebuilt */\n'));
});
