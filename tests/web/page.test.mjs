// The web page in headless Chromium, served from localhost: it loads, a key starts the program,
// a short game is played with key presses and shows the headless runner's screens, with the
// cursor blinking at the desktop window's rate, and the ranking file survives a reload and a
// closed browser, and goes out and back in by the links, and the page's table shows it; a
// ranking file the program cannot read is its error report; the sound's controls set the tones'
// gain, are kept, and leave the keys to the program.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, launchPersistent, startServer } from './browser.mjs';
import { canvasChanges, compareCanvas, headlessTones, keysOf, nextKeyWait, openPage, playComparing, press, rankingRows, runHeadless, screenPath, stats } from './session.mjs';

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
// The page's table of twenty rows: place, name, points.
const tableOf = (...entries) => Array.from({ length: 20 }, (_, i) => [String(i + 1), ...(entries[i] ?? ['       ', '0'])]);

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
  const { page, problems } = await openPage(context, url);
  // The ranking the page ships with, before any game.
  assert.deepEqual(await downloadRanking(page), Buffer.from(EMPTY_LINE.repeat(20)));
  assert.deepEqual(await rankingRows(page), tableOf());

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
  // The table was filled again when the program replaced the file.
  assert.deepEqual(await rankingRows(page), tableOf([NAME, '60']));
  assert.deepEqual(problems, []);
});

test('the ranking survives a reload and a closed browser', { timeout: 60000 }, async (t) => {
  let context = await launchPersistent(userDataDir);
  t.after(() => context.close());
  let { page } = await openPage(context, url);
  assert.deepEqual(await downloadRanking(page), RANKING_AFTER_GAME);
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.deepEqual(await downloadRanking(page), RANKING_AFTER_GAME);
  await context.close();

  context = await launchPersistent(userDataDir);
  ({ page } = await openPage(context, url));
  assert.deepEqual(await downloadRanking(page), RANKING_AFTER_GAME);
});

// Puts a file back by "Carica classifica"; returns what the page says of it.
async function uploadRanking(page, name, buffer) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#upload')]);
  await chooser.setFiles({ name, mimeType: 'application/octet-stream', buffer });
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  const said = await page.textContent('#status');
  await page.$eval('#status', (status) => { status.textContent = ''; });
  return said;
}

test('Carica classifica puts back a ranking file and refuses, naming the problem, one that is not', { timeout: 60000 }, async (t) => {
  const context = await launchPersistent(userDataDir);
  t.after(() => context.close());
  const { page } = await openPage(context, url);
  const upload = (name, buffer) => uploadRanking(page, name, buffer);

  // As an editor saves it: a byte-order mark, a name in UTF-8, CR-only line ends. It is put
  // back as it is; the program reads it so.
  const editor = Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]),
    Buffer.from('"Andr\u00e9",845\r' + '"       ",0\r'.repeat(19), 'utf8')]);
  assert.match(await upload('editor', editor), /caricata/);
  assert.deepEqual(await downloadRanking(page), editor);

  const teacher = Buffer.from('"Bruno",845\r\n"Carla",120\r\n' + EMPTY_LINE.repeat(18));
  assert.match(await upload('classe3B', teacher), /caricata/);
  assert.deepEqual(await downloadRanking(page), teacher);
  assert.deepEqual(await rankingRows(page), tableOf(['Bruno', '845'], ['Carla', '120']));

  const short = Buffer.from('"Dino",5\r\n');
  assert.match(await upload('corta', short), /«corta» non è una classifica: .*classgio.*riga/);
  // The program's own reader, with its limits: a name longer than the game takes, a line too long.
  const longName = Buffer.from('"Massimiliano",845\r\n' + EMPTY_LINE.repeat(19));
  assert.match(await upload('lunga', longName),
    /«lunga» non è una classifica: file "classgio": riga 1: il nome è più lungo di 10 caratteri/);
  const longLine = Buffer.from('"Dino",' + ' '.repeat(300) + '5\r\n' + EMPTY_LINE.repeat(19));
  assert.match(await upload('riga', longLine), /«riga» non è una classifica: file "classgio": riga 1: più lunga di 255 byte/);
  // The page takes no file over 64 KB.
  assert.match(await upload('enorme', Buffer.alloc(64 * 1024 + 1, 0x0A)), /«enorme» non è una classifica: è troppo grande/);
  assert.deepEqual(await downloadRanking(page), teacher, 'a refused file changes nothing');
  assert.deepEqual(await rankingRows(page), tableOf(['Bruno', '845'], ['Carla', '120']));

  // Kept for the next visit too.
  await page.reload();
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.deepEqual(await downloadRanking(page), teacher);
  assert.deepEqual(await rankingRows(page), tableOf(['Bruno', '845'], ['Carla', '120']));

  // The table's names come from code page 437 (0x95 is ò), as they are, quotes' content whole;
  // the points as the file writes them.
  const written = Buffer.concat([
    Buffer.from('"Nicol'), Buffer.from([0x95]), Buffer.from('",300\r\n'), Buffer.from('" C:\\dati\\ ",12.5\r\n'),
    Buffer.from('Ugo ,  7\n'), Buffer.from(EMPTY_LINE.repeat(17)),
  ]);
  assert.match(await upload('a mano', written), /caricata/);
  assert.deepEqual(await rankingRows(page), tableOf(['Nicolò', '300'], [' C:\\dati\\ ', '12.5'], ['Ugo', '7']));
});

test('Carica classifica while the program runs: a file that is not a ranking is refused and the program goes on; a ranking starts it again with it', { timeout: 90000 }, async (t) => {
  const context = await launchPersistent(userDataDir);
  t.after(() => context.close());
  const { page } = await openPage(context, url);
  const before = await downloadRanking(page);
  await press(page, 'x');
  const waits = await nextKeyWait(page, 0);

  assert.match(await uploadRanking(page, 'corta', Buffer.from('"Dino",5\r\n')), /^«corta» non è una classifica: file "classgio": riga \d+: /);
  assert.equal((await stats(page)).state, 'running');
  assert.deepEqual(await downloadRanking(page), before, 'a refused file changes nothing');
  // The program still takes its keys: the introduction moves on.
  await press(page, 'k');
  await nextKeyWait(page, waits);
  const difference = await compareCanvas(page, screenPath(headless, INTRODUCTION + 1), SCREEN_TIMEOUT_MS);
  assert.equal(difference.differing, 0, JSON.stringify(difference));

  const other = Buffer.from('"Elena",990\r\n' + EMPTY_LINE.repeat(19));
  let asked = '';
  page.once('dialog', (dialog) => {
    asked = dialog.message();
    dialog.accept();
  });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#upload')]);
  await Promise.all([page.waitForEvent('load'), chooser.setFiles({ name: 'altra', mimeType: 'application/octet-stream', buffer: other })]);
  assert.match(asked, /ricomincia con la classifica caricata/);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  assert.deepEqual(await downloadRanking(page), other);
  assert.deepEqual(await rankingRows(page), tableOf(['Elena', '990']));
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
  // The table says why it shows no ranking.
  assert.deepEqual(await rankingRows(page), []);
  assert.match(await page.textContent('#ranking-note'), /^La classifica non si legge: file "classgio": riga \d+/);
  assert.ok((await stats(page)).frames > 0, 'the report is on the screen');
});

// The sound's controls, and the key script typed after using them (a key each that a control
// with the focus would take for itself: the slider an arrow, the button Space).
const AFTER_CONTROLS = ['{Left}', '{Space}'];
const FULL_GAIN = 0.08;
const gainOf = (level) => Math.fround(FULL_GAIN * (level / 100) ** 2);

test('Audio and Volume set the gain of the tones, are kept across a reload, and leave every key to the program', { timeout: 120000 }, async (t) => {
  const profile = mkdtempSync(path.join(tmpdir(), 'palindreto-sound-'));
  const context = await launchPersistent(profile);
  const afterControls = runHeadless(AFTER_CONTROLS, { linesRunOut: true });
  t.after(async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    rmSync(afterControls, { recursive: true, force: true });
  });
  const { page, problems } = await openPage(context, url);
  const sound = () => page.evaluate(() => ({
    level: Number(document.getElementById('volume').value),
    button: document.getElementById('mute').textContent,
    pressed: document.getElementById('mute').getAttribute('aria-pressed'),
    gain: window.palindretoStats.gain,
    focus: document.activeElement.id,
  }));
  const reload = async () => {
    await page.reload();
    await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  };
  // Where the slider is clicked sets it, as a drag would.
  const clickSlider = async (fraction) => {
    const box = await page.locator('#volume').boundingBox();
    await page.mouse.click(box.x + box.width * fraction, box.y + box.height / 2);
  };

  assert.deepEqual(await sound(), { level: 100, button: 'Audio: sì', pressed: 'true', gain: null, focus: '' });
  await clickSlider(0.4);
  const { level } = await sound();
  assert.ok(level > 20 && level < 60, `the slider at ${level}`);
  assert.equal(await page.textContent('#volume-level'), `${level}\u00a0%`);
  await page.click('#mute');
  assert.deepEqual(await sound(), { level, button: 'Audio: no', pressed: 'false', gain: null, focus: '' });

  // Kept: muted, at the level set; the program's tones go through a gain of 0.
  await reload();
  assert.deepEqual(await sound(), { level, button: 'Audio: no', pressed: 'false', gain: null, focus: '' });
  await press(page, 'x');
  await page.waitForFunction(() => window.palindretoStats.gain !== null);
  assert.equal((await sound()).gain, 0);
  await page.click('#mute');
  assert.deepEqual(await sound(), { level, button: 'Audio: sì', pressed: 'true', gain: gainOf(level), focus: '' });
  await reload();
  await press(page, 'x');
  await page.waitForFunction(() => window.palindretoStats.gain !== null);
  assert.deepEqual(await sound(), { level, button: 'Audio: sì', pressed: 'true', gain: gainOf(level), focus: '' });

  // While the program waits for a key: the slider set again, and an arrow key goes to the program
  // (the next screen), not to the slider; the button, and Space goes to the program, not to it.
  await playComparing(page, afterControls, AFTER_CONTROLS, async (line) => {
    if (line === '{Left}') {
      await clickSlider(0.8);
      const { level: louder } = await sound();
      assert.ok(louder > level, `the slider at ${louder}`);
      for (const key of keysOf(line)) await press(page, key);
      assert.deepEqual(await sound(), { level: louder, button: 'Audio: sì', pressed: 'true', gain: gainOf(louder), focus: '' });
    } else {
      await page.click('#mute');
      for (const key of keysOf(line)) await press(page, key);
      assert.equal((await sound()).button, 'Audio: no', 'Space has not pressed the button again');
      assert.equal((await sound()).gain, 0);
    }
  });
  await nextKeyWait(page, (await stats(page)).keyWaits);
  const difference = await compareCanvas(page, screenPath(afterControls, AFTER_CONTROLS.length + 1), SCREEN_TIMEOUT_MS);
  assert.equal(difference.differing, 0, `the screen after the keys: ${JSON.stringify(difference)}`);
  assert.deepEqual(problems, []);
});
