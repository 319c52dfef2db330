// The page's language: an English browser gets the page and the program in English the first
// time, the game's screens those of the headless runner with --lingua en, its end questions
// answered with the English yes; the page's button switches the page at once and the program
// from its next page, and the choice is kept for the next visit; an Italian browser gets Italian.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, launch, startServer } from './browser.mjs';
import { compareCanvas, keysOf, nextKeyWait, openPage, press, runHeadless, screenPath, stats } from './session.mjs';

// The introduction's first page, the Demo fall, the explanation, the rules and a name; then a
// fall under zero forces, the ranking, "no" to the first question and the English yes to the
// second, which asks for the new player's name.
const GAME = ['k', 'k', '{Space}', 'Ada{Enter}', ...Array(11).fill('0{Enter}'), '{Right}', 'n{Enter}', 'y{Enter}'];
const SCREEN_TIMEOUT_MS = 20000;

let server;
let url;
let headless;

before(async () => {
  ({ server, url } = await startServer());
  headless = runHeadless(GAME, { linesRunOut: true, args: ['--lingua', 'en'] });
});

after(() => {
  server?.close();
  rmSync(headless, { recursive: true, force: true });
});

// The texts the page shows around the screen that say which language it is in.
const pageTexts = (page) => page.evaluate(() => ({
  lang: document.documentElement.lang,
  start: document.getElementById('start').textContent,
  switch: document.getElementById('lingua').textContent,
  ranking: document.getElementById('ranking-title').textContent,
  help: document.getElementById('keys').textContent,
  yes: document.querySelector('#keypad-keys [data-t-key]').dataset.key,
}));

test('an English browser gets the page in English, and the game in English as the headless runner shows it', { timeout: 240000 }, async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const context = await browser.newContext({ locale: 'en-GB' });
  const { page, problems } = await openPage(context, url);
  const { help, ...texts } = await pageTexts(page);
  assert.deepEqual(texts, { lang: 'en', start: 'Press a key or click to start', switch: 'Italiano', ranking: 'Ranking', yes: 'Y' });
  assert.match(help, /at the questions Y and Enter say yes/);
  await press(page, 'x');
  let waits = 0;
  for (const [index, line] of GAME.entries()) {
    waits = await nextKeyWait(page, waits);
    const difference = await compareCanvas(page, screenPath(headless, index + 1), SCREEN_TIMEOUT_MS);
    assert.equal(difference.differing, 0, `screen before line ${index + 1} (${line}): ${JSON.stringify(difference)}`);
    for (const key of keysOf(line)) await press(page, key);
  }
  // The English yes asked for a new player: the name's prompt, the headless runner's last screen.
  await nextKeyWait(page, waits);
  const difference = await compareCanvas(page, screenPath(headless, GAME.length + 1), SCREEN_TIMEOUT_MS);
  assert.equal(difference.differing, 0, `the name's prompt after the English yes: ${JSON.stringify(difference)}`);
  assert.deepEqual(problems, []);
});

test('the button switches the page at once and the program from its next page, and the choice is kept', { timeout: 120000 }, async (t) => {
  const userDataDir = mkdtempSync(path.join(tmpdir(), 'palindreto-lingua-'));
  t.after(() => rmSync(userDataDir, { recursive: true, force: true }));
  const open = () => chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(), headless: true, args: chromiumArgs, locale: 'it-IT',
  });
  let context = await open();
  let { page } = await openPage(context, url);
  assert.equal((await pageTexts(page)).lang, 'it');
  assert.equal((await pageTexts(page)).switch, 'English');
  await press(page, 'x');
  let waits = await nextKeyWait(page, 0);
  // The introduction's first page stays Italian; the next one, after the switch, is English.
  const italian = runHeadless(['k'], { linesRunOut: true });
  t.after(() => rmSync(italian, { recursive: true, force: true }));
  assert.equal((await compareCanvas(page, screenPath(italian, 1), SCREEN_TIMEOUT_MS)).differing, 0);
  await page.click('#lingua');
  const { lang, ranking, yes } = await pageTexts(page);
  assert.deepEqual({ lang, ranking, yes }, { lang: 'en', ranking: 'Ranking', yes: 'Y' });
  assert.equal((await compareCanvas(page, screenPath(italian, 1), SCREEN_TIMEOUT_MS)).differing, 0,
    'the page on the screen stays as it was shown');
  // The Demo fall and the explanation page come in English.
  for (const line of ['k', 'k']) {
    for (const key of keysOf(line)) await press(page, key);
    waits = await nextKeyWait(page, waits);
  }
  assert.equal((await compareCanvas(page, screenPath(headless, 3), SCREEN_TIMEOUT_MS)).differing, 0,
    'the explanation page in English');
  await context.close();

  context = await open();
  ({ page } = await openPage(context, url));
  assert.equal((await pageTexts(page)).lang, 'en', 'the choice is kept for the next visit');
  assert.equal((await stats(page)).state, 'ready');
  await context.close();
});
