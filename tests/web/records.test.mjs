// The page's records in headless Chromium: a game played with key presses shows "Ultima
// partita" with the program's plot of it, and its CSV, downloaded, replays and verifies on the
// desktop program; the record stays in the browser's store and in the list after a reload.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchPersistent, startServer, top } from './browser.mjs';
import { desktopBinary, keysOf, nextKeyWait, openPage, press, screenshot, stats } from './session.mjs';

// After the title and the tune: the introduction's pages, a name, 0 at every check until the
// pendulum falls (60 points, place 1 of the shipped ranking), a key for the ranking, "no" to the
// four questions.
const GAME = ['k', 'k', '{Space}', 'Ada{Enter}', ...Array(11).fill('0{Enter}'), '{Right}', ...Array(4).fill('n{Enter}')];

let server;
let url;
let userDataDir;
let work;

before(async () => {
  ({ server, url } = await startServer());
  userDataDir = mkdtempSync(path.join(tmpdir(), 'palindreto-records-profile-'));
  work = mkdtempSync(path.join(tmpdir(), 'palindreto-records-'));
});

after(() => {
  server?.close();
  rmSync(userDataDir, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
});

test('after a game the page shows its plot under "Ultima partita", and its CSV verifies and replays on the desktop program', { timeout: 240000 }, async (t) => {
  const context = await launchPersistent(userDataDir);
  t.after(() => context.close());
  const { page, problems } = await openPage(context, url);
  // No game yet: no section.
  assert.equal(await page.isVisible('#records'), false);

  await press(page, 'x');
  let waits = 0;
  for (const line of GAME) {
    waits = await nextKeyWait(page, waits);
    for (const key of keysOf(line)) await press(page, key);
  }
  await page.waitForFunction(() => window.palindretoStats.state === 'ended', null, { timeout: 30000 });

  // The section with the plot, made by the program: its picture has loaded and is the SVG plot.
  await page.waitForSelector('#records:not([hidden])');
  assert.equal((await page.textContent('#records h2')).trim(), 'Ultima partita');
  await page.waitForFunction(() => {
    const img = document.getElementById('last-plot');
    return img.complete && img.naturalWidth > 0;
  });
  const svg = await page.evaluate(async () => (await fetch(document.getElementById('last-plot').src)).text());
  assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
  assert.match(svg, />Forza sul carrello, kgp</);
  assert.match(svg, />fine: caduto: l'asta 1 oltre l'orizzontale</);
  assert.match(svg, />legge della lezione</);
  const name = (await page.textContent('#last-name')).trim();
  assert.match(name, /^\d{4}-\d\d-\d\d_\d\d\.\d\d\.\d\d_Ada\.csv$/);
  assert.deepEqual(await page.$$eval('#record-list li', (items) => items.map((item) => item.textContent)), [name]);
  await screenshot(page, 'web-records.png');

  // "Scarica CSV": the record as the program wrote it.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#last-csv')]);
  assert.equal(download.suggestedFilename(), name);
  const csv = path.join(work, name);
  await download.saveAs(csv);
  // The desktop program verifies it, and replays it headless to its end page.
  const verdict = execFileSync(desktopBinary(), ['--verify', csv], { encoding: 'utf8' });
  assert.match(verdict, /la registrazione torna: caduto: l'asta 1 oltre l'orizzontale, 60 centesimi, 60 punti/);
  writeFileSync(path.join(work, 'keys'), 'x\n');
  for (const file of ['classgio']) copyFileSync(path.join(top, 'data', file), path.join(work, file));
  execFileSync(desktopBinary(), ['--headless', '--keys', 'keys', '--screens', 'screens', '--replay', csv], { cwd: work });
  assert.ok(existsSync(path.join(work, 'screens', '0002.png')));

  // The record stays in the browser's store: after a reload the section shows it again.
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  await page.waitForSelector('#records:not([hidden])');
  assert.equal((await page.textContent('#last-name')).trim(), name);
  assert.deepEqual(problems, []);
  assert.equal((await stats(page)).saveErrors, 0);
});
