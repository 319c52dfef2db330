// The laboratory in headless Chromium: the page's "Laboratorio" button opens the page at
// #laboratorio, which loads the laboratory's program (a game's page loads none of it) and starts
// it with --lab; the default law is designed and tried with key presses, each screen the
// headless runner's; the run's record is under "Ultima partita" and verifies on the desktop
// program. The address ending in #laboratorio opens the laboratory directly.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, launchPersistent, startServer } from './browser.mjs';
import { compareCanvas, desktopBinary, keysOf, nextKeyWait, openPage, playComparing, press, runHeadless, screenPath, screenshot, stats } from './session.mjs';

// The menu's 1: the design by the lesson's poles, in s as proposed, each pole proposed; 2: its
// trial, with what the trial proposes; a key on the outcome and one on the plot; 0 on the menu
// ends the program.
const DESIGN_AND_TRIAL = ['1{Enter}', '{Enter}', ...Array(6).fill('{Enter}'), '2{Enter}', ...Array(7).fill('{Enter}'), 'x', 'x',
  '0{Enter}'];

let server;
let url;
let headless;
let userDataDir;
let work;

before(async () => {
  ({ server, url } = await startServer());
  headless = runHeadless(DESIGN_AND_TRIAL, { args: ['--lab', '--no-records'] });
  userDataDir = mkdtempSync(path.join(tmpdir(), 'palindreto-lab-profile-'));
  work = mkdtempSync(path.join(tmpdir(), 'palindreto-lab-'));
});

after(() => {
  server?.close();
  for (const folder of [headless, userDataDir, work]) rmSync(folder, { recursive: true, force: true });
});

test('the Laboratorio button opens the laboratory, which designs the default law and runs it as the headless runner does', { timeout: 240000 }, async (t) => {
  const context = await launchPersistent(userDataDir);
  t.after(() => context.close());
  const { page, problems } = await openPage(context, url);
  assert.equal(await page.isVisible('#lab-start'), true);
  assert.equal((await page.textContent('#lab-start')).trim(), 'Laboratorio');
  await screenshot(page, 'web-lab-start.png');

  // The button opens the page at #laboratorio, which loads the laboratory's program; a click
  // starts it, as the game's start button starts the game.
  await Promise.all([page.waitForEvent('load'), page.click('#lab-start')]);
  assert.equal(new URL(page.url()).hash, '#laboratorio');
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.equal(await page.isVisible('#lab-start'), false);
  const loaded = await page.evaluate(() => [...document.scripts].map((script) => script.src.split('/').pop()));
  assert.ok(loaded.includes('palindreto-lab.js') && !loaded.includes('palindreto.js'), JSON.stringify(loaded));
  await page.click('#start');
  await page.waitForFunction(() => window.palindretoStats.state === 'running');
  assert.equal((await stats(page)).program, 'laboratorio');

  await playComparing(page, headless, DESIGN_AND_TRIAL, async (line) => {
    for (const key of keysOf(line)) await press(page, key);
  });
  await page.waitForFunction(() => window.palindretoStats.state === 'ended', null, { timeout: 30000 });
  const last = await compareCanvas(page, screenPath(headless, DESIGN_AND_TRIAL.length + 1));
  assert.equal(last.differing, 0, `the last screen: ${JSON.stringify(last)}`);

  // The run on record in the browser's store: under "Ultima partita", and it verifies.
  await page.waitForSelector('#records:not([hidden])');
  const name = (await page.textContent('#last-name')).trim();
  assert.match(name, /^\d{4}-\d\d-\d\d_\d\d\.\d\d\.\d\d_senza-nome\.csv$/);
  await screenshot(page, 'web-lab-end.png');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#last-csv')]);
  const csv = path.join(work, name);
  await download.saveAs(csv);
  const verdict = execFileSync(desktopBinary(), ['--verify', csv], { encoding: 'utf8' });
  assert.match(verdict, /la registrazione torna: stabilizzato, 290 centesimi/);
  assert.deepEqual(problems, []);
});

test('the address ending in #laboratorio starts the laboratory at the first key', { timeout: 60000 }, async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const page = await browser.newPage();
  await page.goto(url + '#laboratorio');
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.equal(await page.isVisible('#lab-start'), false);
  assert.match(await page.textContent('#start'), /il laboratorio$/);
  await press(page, 'x');
  await nextKeyWait(page, 0);
  assert.equal((await stats(page)).program, 'laboratorio');
  const menu = await compareCanvas(page, screenPath(headless, 1));
  assert.equal(menu.differing, 0, `the menu: ${JSON.stringify(menu)}`);
});
