// The web page in headless Chromium, served from localhost: it loads, a key starts the program,
// a short game is played with key presses and shows the headless runner's screens, with the
// cursor blinking at the desktop window's rate, and the ranking file survives a reload and a
// closed browser, and goes out and back in by the links; a ranking file the program cannot
// read is its error report.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, launchPersistent, startServer } from './browser.mjs';
import {
  canvasChanges, compareCanvas, headlessTones, keysOf, nextKeyWait, press, runHeadless, screenPath, stats,
} from './session.mjs';

const MEGABYTE = 1024 * 1024;
const EMPTY_LINE = '"       ",0\r\n';

// The program from its start, after the title and the start-up tune: a key for each of the
// introduction's first page, the Demo fall and the explanation page; then a first game on the
// shipped, empty ranking: a name with an accented letter, a force of 0 at every check until
// the pendulum falls after 0.6 s (60 points, place 1), a key for the ranking table, and "no"
// to the four questions, which ends the program.
const NAME = 'Mirè';
const GAME = ['k', 'k', '{Space}', `${NAME}{Enter}`, ...Array(11).fill('0{Enter}'), '{Right}',
  ...Array(4).fill('n{Enter}')];
// Longest real time from the keys of one line to the screen of the next wait, with room to spare.
const SCREEN_TIMEOUT_MS = 20000;
const INTRODUCTION = 1;  // the key line typed at the introduction's first page
// The key line typed at the first end question, which waits with the cursor shown.
const FIRST_QUESTION = GAME.indexOf('n{Enter}') + 1;
// The desktop window's cursor flips every 8 frames of the old display's 59.92 Hz refresh.
const CURSOR_FLIP_MS = 8 * 1000 / 59.92;
// The name as the ranking file holds it, in code page 437.
const NAME_BYTES = Buffer.from([0x4d, 0x69, 0x72, 0x8a]);
const RANKING_AFTER_GAME = Buffer.concat([
  Buffer.from('"'), NAME_BYTES, Buffer.from('",60\r\n'), Buffer.from(EMPTY_LINE.repeat(19)),
]);

let server;
let url;
let headless;     // the headless runner's folder after the same game
let userDataDir;  // the browser profile that keeps the ranking between tests

before(async () => {
  ({ server, url } = await startServer());
  headless = runHeadless(GAME);
  userDataDir = mkdtempSync(path.join(tmpdir(), 'palindreto-profile-'));
});

after(() => {
  server?.close();
  rmSync(userDataDir, { recursive: true, force: true });
  rmSync(headless, { recursive: true, force: true });
});

async function openPage(context) {
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  return { page, problems };
}

// The ranking file as "Scarica classifica" hands it out.
async function downloadRanking(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'classgio');
  return readFileSync(await download.path());
}

test('the page loads its screen, start button, key line and ranking links, under 1 MB, and starts nothing', { timeout: 60000 }, async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const page = await browser.newPage();
  let bytes = 0;
  page.on('response', async (response) => {
    assert.equal(response.status(), 200, response.url());
    bytes += (await response.body()).length;
  });
  await page.goto(url);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.equal(await page.title(), 'Il Palindreto');
  assert.match(await page.textContent('#start'), /Premi un tasto o fai clic per iniziare/);
  assert.ok(await page.isEnabled('#start'));
  assert.match(await page.textContent('#keys'), /Invio/);
  for (const [id, text] of [['#fullscreen', 'Schermo intero'], ['#download', 'Scarica classifica'],
    ['#upload', 'Carica classifica']]) {
    assert.equal((await page.textContent(id)).trim(), text);
  }
  // The screen fills a 4:3 box, and its pixels are not blurred when scaled.
  const box = await page.locator('#screen').boundingBox();
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${box.width} x ${box.height}`);
  assert.equal(await page.$eval('#screen', (canvas) => getComputedStyle(canvas).imageRendering), 'pixelated');
  // Full screen: the screen alone, still 4:3, as large as the display allows; Alt+Enter leaves it
  // without starting the program.
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  const full = await page.locator('#frame').boundingBox();
  const viewport = page.viewportSize();
  assert.ok(Math.abs(full.width / full.height - 4 / 3) < 0.01, `${full.width} x ${full.height}`);
  assert.ok(full.height === viewport.height || full.width === viewport.width, JSON.stringify(full));
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === null);

  await page.waitForTimeout(500);
  const before = await stats(page);
  assert.equal(before.frames, 0);
  assert.equal(before.tones, 0);
  assert.equal(before.state, 'ready');
  assert.ok(bytes > 0 && bytes < MEGABYTE, `the whole download is ${bytes} bytes`);
});

test('a key press starts the program; its introduction and a short game played with key presses show the headless screens, sound its tones and save the ranking', { timeout: 240000 }, async (t) => {
  const context = await launchPersistent(userDataDir);
  t.after(() => context.close());
  const { page, problems } = await openPage(context);
  // The ranking the page ships with, before any game.
  assert.deepEqual(await downloadRanking(page), Buffer.from(EMPTY_LINE.repeat(20)));

  // The start key is the page's, never the program's: the start-up tune plays (a key waiting
  // would skip it), as it does in the headless run, whose tones are compared below.
  await press(page, 'x');
  assert.equal((await stats(page)).state, 'running');
  const introduction = readFileSync(screenPath(headless, INTRODUCTION).replace('.png', '.bin'));
  assert.match(introduction.toString('latin1'), /H.a.i. .m.a.i. . .p.r.o.v.a.t.o/, 'the first page is the introduction');
  let waits = 0;
  for (const [index, line] of GAME.entries()) {
    // A sleep of the program counts as a key wait whenever the keyboard is empty, also between
    // two keys of one line and at every blink, so the count only says that the program has
    // slept since the keys were pressed. The screen says where it waits: the picture of the
    // headless runner's wait appears only when the program yields there, which may take as long
    // as the fall's sweeps and the podium ceremony (about 8 s) after the last force.
    waits = await nextKeyWait(page, waits);
    const difference = await compareCanvas(page, screenPath(headless, index + 1), SCREEN_TIMEOUT_MS);
    assert.equal(difference.differing, 0, `screen before line ${index + 1} (${line}): ${JSON.stringify(difference)}`);
    if (index + 1 === FIRST_QUESTION) {
      // The cursor blinks as in the desktop window: the canvas changes at each of its flips.
      const changes = await canvasChanges(page, 2500);
      const gaps = changes.slice(1).map((at, i) => at - changes[i]).sort((a, b) => a - b);
      assert.ok(gaps.length >= 8, `the canvas changed at ${JSON.stringify(changes)}`);
      const median = gaps[Math.floor(gaps.length / 2)];
      assert.ok(Math.abs(median - CURSOR_FLIP_MS) < 0.25 * CURSOR_FLIP_MS,
        `the cursor flips every ${median.toFixed(1)} ms, not ${CURSOR_FLIP_MS.toFixed(1)}: ${JSON.stringify(gaps)}`);
    }
    for (const key of keysOf(line)) await press(page, key);
  }
  await page.waitForFunction(() => window.palindretoStats.state === 'ended', null, { timeout: 30000 });
  const difference = await compareCanvas(page, screenPath(headless, GAME.length + 1));
  assert.equal(difference.differing, 0, `the last screen: ${JSON.stringify(difference)}`);

  const end = await stats(page);
  // The same tones, in the same order and of the same lengths, as the headless runner's.
  const tones = end.toneLog.map(([hz, ms]) => [hz, Number(ms.toFixed(3))]);
  assert.ok(tones.length > 0);
  assert.deepEqual(tones, headlessTones(headless));
  assert.ok(end.toneLog.every(([, , startS]) => startS !== null), 'every tone went to the audio device');
  assert.ok(end.saves >= 1, 'the ranking was saved to the browser\'s storage');
  assert.equal(end.saveErrors, 0);
  assert.deepEqual(await downloadRanking(page), RANKING_AFTER_GAME);
  assert.deepEqual(RANKING_AFTER_GAME, readFileSync(path.join(headless, 'classgio')));
  assert.deepEqual(problems, []);
});

test('the ranking survives a reload and a closed browser', { timeout: 60000 }, async (t) => {
  let context = await launchPersistent(userDataDir);
  t.after(() => context.close());
  let { page } = await openPage(context);
  assert.deepEqual(await downloadRanking(page), RANKING_AFTER_GAME);
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.deepEqual(await downloadRanking(page), RANKING_AFTER_GAME);
  await context.close();

  context = await launchPersistent(userDataDir);
  ({ page } = await openPage(context));
  assert.deepEqual(await downloadRanking(page), RANKING_AFTER_GAME);
});

test('Carica classifica puts back a ranking file and refuses, naming the problem, one that is not', { timeout: 60000 }, async (t) => {
  const context = await launchPersistent(userDataDir);
  t.after(() => context.close());
  const { page } = await openPage(context);
  const upload = async (name, buffer) => {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#upload')]);
    await chooser.setFiles({ name, mimeType: 'application/octet-stream', buffer });
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    const said = await page.textContent('#status');
    await page.$eval('#status', (status) => { status.textContent = ''; });
    return said;
  };

  const teacher = Buffer.from('"Bruno",845\r\n"Carla",120\r\n' + EMPTY_LINE.repeat(18));
  assert.match(await upload('classe3B', teacher), /caricata/);
  assert.deepEqual(await downloadRanking(page), teacher);

  const short = Buffer.from('"Dino",5\r\n');
  assert.match(await upload('corta', short), /«corta» non è una classifica: .*classgio.*riga/);
  assert.deepEqual(await downloadRanking(page), teacher, 'a refused file changes nothing');

  // Kept for the next visit too.
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.deepEqual(await downloadRanking(page), teacher);
});

test('a ranking file the program cannot read ends it with the error report on the screen and on the page', { timeout: 60000 }, async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  await page.evaluate(() => FS.writeFile('/palindreto/classgio', '"Anna",845\r\n'));
  await press(page, 'Enter');
  await page.waitForFunction(() => window.palindretoStats.state === 'ended', null, { timeout: 30000 });
  assert.match(await page.textContent('#status'), /^Errore: file "classgio": riga \d+: .*20.*Carica classifica/);
  assert.ok(await page.isVisible('#restart'));
  assert.ok((await stats(page)).frames > 0, 'the report is on the screen');
});
