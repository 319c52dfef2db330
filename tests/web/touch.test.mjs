// The page on a touch screen, in Chromium's phone emulation: the keypad shows by itself, fits a
// phone held upright or on its side with keys for a finger, and a whole game played with taps
// alone (the name written with the phone's keyboard) shows the headless runner's screens. On a
// desktop the keypad shows on request, and the text field passes on what a keyboard and the
// phone's keyboard type, once.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { launch, startServer } from './browser.mjs';
import {
  assertFingerSized, compareCanvas, keypadKey, keysOf, layout, nextKeyWait, playComparing, press,
  rankingRows, runHeadless, screenPath, stats, touchAt, touchesOf, writeInField,
} from './session.mjs';

const PHONE = { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } };
const PHONE_ON_ITS_SIDE = { hasTouch: true, isMobile: true, viewport: { width: 844, height: 390 } };
// Longest real time from the taps of one line to the screen of the next wait, with room to spare.
const SCREEN_TIMEOUT_MS = 20000;

// A game with the keypad's keys alone: Invio for each page of the introduction, a name with an
// accented letter, a first force typed with a slip (5, Cancella, -0.5) and 0 at every check until
// the pendulum falls, Invio for the ranking table, and N to the four questions, which ends it.
const NAME = 'Mirè';
const TOUCH_GAME = ['{Enter}', '{Enter}', '{Enter}', `${NAME}{Enter}`, '5{Backspace}-0.5{Enter}',
  ...Array(11).fill('0{Enter}'), '{Enter}', ...Array(4).fill('N{Enter}')];
const POINTS = '65';

let server;
let url;
let browser;
let touchGame;  // the headless runner's folder after the same game

before(async () => {
  ({ server, url } = await startServer());
  browser = await launch();
  touchGame = runHeadless(TOUCH_GAME);
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(touchGame, { recursive: true, force: true });
});

async function openPage(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  return { context, page, problems };
}

test('on a phone the keypad shows by itself, with every key of the game, each big enough for a finger, upright and on its side', { timeout: 60000 }, async () => {
  const { context, page } = await openPage(PHONE);
  try {
    assert.ok(await page.isVisible('#keypad'));
    assert.equal(await page.getAttribute('#keypad-toggle', 'aria-expanded'), 'true');
    assert.match(await page.textContent('#start'), /Tocca lo schermo per iniziare/);
    const keys = await page.$$eval('#keypad button', (buttons) => buttons.map((button) => [button.dataset.key, button.textContent]));
    assert.deepEqual(keys.map(([key]) => key).sort(),
      ['-', '.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Backspace', 'Enter', 'N', 'S']);
    // The game's field and help, not the laboratory's.
    assert.equal(await page.getAttribute('#typing', 'placeholder'), 'Tocca e scrivi il nome');
    assert.ok(await page.isVisible('#keypad-help') && !(await page.isVisible('#lab-keypad-help')));
    assert.deepEqual(keys.filter(([key]) => key.length > 1), [['Backspace', 'Cancella'], ['Enter', 'Invio']]);

    // Upright: the screen as wide as the phone, 4:3, crisp; the keypad under it; nothing wider
    // than the phone.
    let parts = await layout(page);
    assert.equal(parts.frame.width, 390);
    assert.ok(Math.abs(parts.screen.width / parts.screen.height - 4 / 3) < 0.01, JSON.stringify(parts.screen));
    assert.equal(parts.rendering, 'pixelated');
    assert.ok(parts.keypad.top >= parts.frame.bottom, 'the keypad under the screen');
    assert.ok(parts.keypad.bottom <= 844, 'the keypad within the first view');
    assert.ok(parts.pageWidth <= 390, `the page is ${parts.pageWidth} px wide`);
    assertFingerSized(parts);
    // Full screen: the screen with its keypad, both in view.
    await page.locator('#fullscreen').tap();
    await page.waitForFunction(() => document.fullscreenElement?.id === 'play');
    parts = await layout(page);
    assert.ok(parts.frame.width === 390 && parts.keypad.top >= parts.frame.bottom && parts.keypad.bottom <= 844,
      JSON.stringify([parts.frame, parts.keypad]));
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null);

    // On its side: the screen as high as the phone allows, the keypad beside it, both in view.
    await page.setViewportSize(PHONE_ON_ITS_SIDE.viewport);
    parts = await layout(page);
    assert.ok(Math.abs(parts.screen.width / parts.screen.height - 4 / 3) < 0.01, JSON.stringify(parts.screen));
    assert.ok(parts.frame.height >= 0.9 * 390 && parts.frame.bottom <= 390, JSON.stringify(parts.frame));
    assert.ok(parts.keypad.left >= parts.frame.right && parts.keypad.right <= 844, JSON.stringify(parts.keypad));
    assert.ok(parts.keypad.bottom <= 390, JSON.stringify(parts.keypad));
    assert.ok(parts.pageWidth <= 844, `the page is ${parts.pageWidth} px wide`);
    assertFingerSized(parts);
  } finally {
    await context.close();
  }
});

test('a whole game with taps alone, at 390 x 844, shows the headless screens of the same keys and puts the player in the table', { timeout: 240000 }, async () => {
  const { context, page, problems } = await openPage(PHONE);
  try {
    await page.locator('#start').tap();
    assert.equal((await stats(page)).state, 'running');
    await playComparing(page, touchGame, TOUCH_GAME, async (line) => {
      for (const touch of touchesOf(line)) {
        if (touch.tap !== undefined) {
          await keypadKey(page, touch.tap).tap();
        } else {
          // The phone's keyboard corrects as it goes: "Mire" becomes "Mirè".
          assert.equal(touch.write, NAME);
          await writeInField(page, 'Mire');
          await page.$eval('#typing', (field) => field.setSelectionRange(3, 4));
          await page.keyboard.insertText('è');
        }
      }
    }, { timeoutMs: SCREEN_TIMEOUT_MS });
    await page.waitForFunction(() => window.palindretoStats.state === 'ended', null, { timeout: 30000 });
    const difference = await compareCanvas(page, screenPath(touchGame, TOUCH_GAME.length + 1));
    assert.equal(difference.differing, 0, `the last screen: ${JSON.stringify(difference)}`);
    const rows = await rankingRows(page);
    assert.deepEqual(rows[0], ['1', NAME, POINTS]);
    assert.deepEqual(rows.slice(1).map(([, name, points]) => [name, points]), Array(19).fill(['       ', '0']));
    assert.equal(await page.inputValue('#typing'), '', 'Invio leaves the field empty for the next answer');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// Keys typed while the text field has the focus: by a keyboard (which the program takes, so that
// the field stays empty), or written by the phone's keyboard (passed on from the field).
const FIELD_LINES = ['k', 'k', '{Space}', 'Mi', 'x{Backspace}rè', '{Enter}'];

test('on a desktop the keypad shows on request, kept; in its text field a keyboard\'s keys and the phone\'s writing reach the program once each', { timeout: 120000 }, async () => {
  const fieldRun = runHeadless(FIELD_LINES, { linesRunOut: true });
  const { context, page, problems } = await openPage({ viewport: { width: 1280, height: 800 } });
  try {
    assert.ok(!(await page.isVisible('#keypad')), 'no keypad on a desktop');
    assert.match(await page.textContent('#start'), /Premi un tasto o fai clic per iniziare/);
    await page.click('#keypad-toggle');
    assert.ok(await page.isVisible('#keypad'));
    assert.equal(await page.getAttribute('#keypad-toggle', 'aria-expanded'), 'true');
    await page.reload();
    await page.waitForFunction(() => window.palindretoStats.state === 'ready');
    assert.ok(await page.isVisible('#keypad'), 'the choice is kept');
    await page.click('#keypad-toggle');
    assert.ok(!(await page.isVisible('#keypad')));
    await page.reload();
    await page.waitForFunction(() => window.palindretoStats.state === 'ready');
    assert.ok(!(await page.isVisible('#keypad')), 'the other choice is kept too');
    await page.click('#keypad-toggle');

    // The field has the focus from the start: the key that starts the program is the page's.
    await page.click('#typing');
    await press(page, 'x');
    await playComparing(page, fieldRun, FIELD_LINES, async (line) => {
      if (line === 'x{Backspace}rè') {
        await page.keyboard.insertText('x');
        await press(page, 'Backspace');
        await page.keyboard.insertText('rè');
      } else if (line === '{Enter}') {
        await keypadKey(page, 'Enter').click();
        assert.equal(await page.evaluate(() => document.activeElement.id), 'typing', 'a keypad key leaves the focus in the field');
      } else {
        for (const key of keysOf(line)) await press(page, key);
        assert.equal(await page.inputValue('#typing'), '', 'the program took the keys: none is in the field');
      }
    }, { timeoutMs: SCREEN_TIMEOUT_MS });
    await nextKeyWait(page, (await stats(page)).keyWaits);
    const difference = await compareCanvas(page, screenPath(fieldRun, FIELD_LINES.length + 1), SCREEN_TIMEOUT_MS);
    assert.equal(difference.differing, 0, `the first force prompt: ${JSON.stringify(difference)}`);
    assert.equal(await page.inputValue('#typing'), '');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
    rmSync(fieldRun, { recursive: true, force: true });
  }
});

test('on a desktop with a touch screen the first touch shows the keypad once it has done what it does, unless the player has hidden it', { timeout: 90000 }, async () => {
  let { context, page } = await openPage({ viewport: { width: 1280, height: 800 } });
  try {
    assert.ok(!(await page.isVisible('#keypad')));
    const text = await page.locator('#keys').boundingBox();
    await page.mouse.click(text.x + 5, text.y + 5);
    assert.ok(!(await page.isVisible('#keypad')), 'a click of the mouse is no touch');
    await touchAt(page, text.x + 5, text.y + 5);
    await page.waitForSelector('#keypad', { state: 'visible', timeout: 5000 });
    assert.equal((await stats(page)).state, 'ready', 'a touch of the text has not started the program');

    // Hidden by the player: it stays so, touch or not, also after a reload.
    await page.click('#keypad-toggle');
    assert.ok(!(await page.isVisible('#keypad')));
    await page.reload();
    await page.waitForFunction(() => window.palindretoStats.state === 'ready');
    await touchAt(page, text.x + 5, text.y + 5);
    await page.waitForTimeout(1000);
    assert.ok(!(await page.isVisible('#keypad')));
    await context.close();

    // A first touch on the start button starts the program, and then the keypad comes.
    ({ context, page } = await openPage({ viewport: { width: 1280, height: 800 } }));
    const start = await page.locator('#start').boundingBox();
    await touchAt(page, start.x + start.width / 2, start.y + start.height / 2);
    await page.waitForFunction(() => window.palindretoStats.state === 'running', null, { timeout: 5000 });
    await page.waitForSelector('#keypad', { state: 'visible', timeout: 5000 });
  } finally {
    await context.close();
  }
});
