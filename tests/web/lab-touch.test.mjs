// The laboratory on a touch screen, in Chromium's phone emulation: its keypad has what its pages
// ask for, each key big enough for a finger upright and on its side, with the laboratory's own
// text field and help; and the laboratory is played to its end with taps alone (a design, a
// trial paused and stepped, the map with a cell picked by a held arrow and its run stopped, back
// to the menu), each screen the headless runner's. On a desktop each of its keys gives what the
// same key of a keyboard gives, and a held arrow repeats until it is let go.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { launch, startServer } from './browser.mjs';
import {
  assertFingerSized, canvasChanges, compareCanvas, holdKeypadKey, keypadKey, LAB_KEYPAD_KEYS, layout, nextKeyWait,
  openPage, playComparing, press, runHeadless, screenPath, screenshot, stats, touchAt, touchesOf,
} from './session.mjs';

const PHONE = { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } };
const PHONE_ON_ITS_SIDE = { width: 844, height: 390 };
const DESKTOP = { viewport: { width: 1280, height: 800 } };
// Longest real time from the taps of one line to the screen of the next wait, with room to spare.
const SCREEN_TIMEOUT_MS = 20000;

// On the map, ← held until the cursor stops at the left edge: the game's start is 21 cells from it.
const HOLD_LEFT = '{Left}'.repeat(25);
const HOLD_MS = 3000;
// The laboratory with the keypad alone. On the menu 3, and M: back to the menu. 1: the design by
// poles in s (as proposed), the first a complex pair typed with a slip, the others as proposed;
// its page's 2: the trial, with no force limit (N), the force rounded (S), no delay (N) and the
// track's limit (S), paused, stepped and let go on; a key on the outcome and one on the plot. 9: the map of the
// proposed range on the linear model with the track's limit; the cell at its left edge above the
// game's start and its run, stopped with Esc; a key on the outcome and one on the plot, which
// lead back to the map; Esc leaves the map; 0 on the menu ends the program.
const LAB_BY_TOUCH = [
  '3{Enter}', 'M{Enter}',
  '1{Enter}', '{Enter}', '-2+1.4{Backspace}5i{Enter}', ...Array(4).fill('{Enter}'),
  '2{Enter}', '{Enter}', '{Enter}', '{Enter}', 'N{Enter}', 'S{Enter}', 'N{Enter}', 'S{Enter}', '{Enter}', '{Enter}',
  '9{Enter}', ...Array(6).fill('{Enter}'), HOLD_LEFT, '{Up}{Enter}', '{Enter}', '{Enter}',
  '{Esc}', '0{Enter}',
];
// The trial's last answer, the track's limit, starts its run.
const TRIAL_STARTS = LAB_BY_TOUCH.indexOf('S{Enter}', LAB_BY_TOUCH.indexOf('S{Enter}') + 1);
const CELL_RUN_STARTS = LAB_BY_TOUCH.indexOf('{Up}{Enter}');
// That cell's run stabilises at its 85th check (its outcome page, the headless runner's, says so);
// shown to its end it would sound a tone at each.
const CELL_RUN_CHECKS = 85;

let server;
let url;
let browser;
let headless;  // the headless runner's folder after the same keys

before(async () => {
  ({ server, url } = await startServer());
  browser = await launch();
  headless = runHeadless(LAB_BY_TOUCH, { args: ['--lab', '--no-records'] });
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(headless, { recursive: true, force: true });
});

async function openLab(options) {
  const context = await browser.newContext(options);
  const { page, problems } = await openPage(context, url + '#laboratorio');
  return { context, page, problems };
}

// Which of the page's four helps under the screen are shown.
function helpsShown(page) {
  return page.evaluate(() => ['keys', 'keypad-help', 'lab-keys', 'lab-keypad-help']
    .filter((id) => getComputedStyle(document.getElementById(id)).display !== 'none'));
}

const canvasPicture = (page) => page.evaluate(() => document.getElementById('screen').toDataURL());

test('on a phone the laboratory\'s keypad has the keys of its pages, each big enough for a finger upright and on its side, with its own field and help', { timeout: 60000 }, async () => {
  const { context, page } = await openLab(PHONE);
  try {
    assert.ok(await page.isVisible('#keypad'));
    const keys = await page.$$eval('#keypad button', (buttons) => buttons.map((button) => button.dataset.key));
    assert.deepEqual([...keys].sort(), [...LAB_KEYPAD_KEYS].sort());
    assert.deepEqual(
      await page.$$eval('#keypad button', (buttons) => buttons.filter((button) => button.dataset.key.length > 1)
        .map((button) => [button.dataset.key, button.textContent])),
      [['Escape', 'Esc'], ['ArrowUp', '↑'], ['ArrowLeft', '←'], ['ArrowDown', '↓'], ['ArrowRight', '→'],
        ['Backspace', 'Cancella'], ['Enter', 'Invio']]);
    assert.equal(await keypadKey(page, ' ').textContent(), 'Spazio');
    // The field writes what the keys lack, longer than a name and as typed.
    assert.equal(await page.getAttribute('#typing', 'placeholder'), 'Tocca e scrivi');
    assert.equal(await page.getAttribute('#typing', 'maxlength'), null);
    assert.equal(await page.getAttribute('#typing', 'autocapitalize'), 'off');
    assert.deepEqual(await helpsShown(page), ['lab-keypad-help']);
    assert.match(await page.textContent('#lab-keypad-help'), /Sulla mappa le frecce scelgono una cella/);

    // Upright: the screen as wide as the phone, the keypad under it, both in the first view.
    let parts = await layout(page);
    assert.equal(parts.frame.width, 390);
    assert.ok(parts.keypad.top >= parts.frame.bottom && parts.keypad.bottom <= 844, JSON.stringify(parts.keypad));
    assert.ok(parts.pageWidth <= 390, `the page is ${parts.pageWidth} px wide`);
    assertFingerSized(parts);
    // Full screen: the screen with its keypad, both in view.
    await page.locator('#fullscreen').tap();
    await page.waitForFunction(() => document.fullscreenElement?.id === 'play');
    parts = await layout(page);
    assert.ok(parts.keypad.top >= parts.frame.bottom && parts.keypad.bottom <= 844,
      JSON.stringify([parts.frame, parts.keypad]));
    assertFingerSized(parts);
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null);

    // On its side: the keypad beside the screen, both within the phone's height.
    await page.setViewportSize(PHONE_ON_ITS_SIDE);
    parts = await layout(page);
    assert.ok(Math.abs(parts.screen.width / parts.screen.height - 4 / 3) < 0.01, JSON.stringify(parts.screen));
    assert.ok(parts.frame.height >= 0.9 * 390 && parts.frame.bottom <= 390, JSON.stringify(parts.frame));
    assert.ok(parts.keypad.left >= parts.frame.right && parts.keypad.right <= 844, JSON.stringify(parts.keypad));
    assert.ok(parts.keypad.top >= 0 && parts.keypad.bottom <= 390, JSON.stringify(parts.keypad));
    assertFingerSized(parts);
  } finally {
    await context.close();
  }
});

// The trial's run, once it shows its checks: Spazio pauses it, P shows one check more, Spazio
// lets it go on.
async function pauseStepAndGoOn(page) {
  const atStart = (await stats(page)).tones;
  await page.waitForFunction((n) => window.palindretoStats.tones >= n + 3, atStart, { timeout: SCREEN_TIMEOUT_MS });
  let waits = (await stats(page)).keyWaits;
  await keypadKey(page, ' ').tap();
  waits = await nextKeyWait(page, waits, SCREEN_TIMEOUT_MS);
  assert.deepEqual(await canvasChanges(page, 600), [], 'paused, the run stands still');
  const paused = { tones: (await stats(page)).tones, picture: await canvasPicture(page) };
  await keypadKey(page, 'P').tap();
  await nextKeyWait(page, waits, SCREEN_TIMEOUT_MS);
  assert.equal((await stats(page)).tones, paused.tones + 1, 'P shows one check, with its tone');
  assert.notEqual(await canvasPicture(page), paused.picture, 'P shows one check');
  assert.deepEqual(await canvasChanges(page, 300), [], 'and the run stands still again');
  await keypadKey(page, ' ').tap();
  await page.waitForFunction((n) => window.palindretoStats.tones >= n + 3, paused.tones + 1,
    { timeout: SCREEN_TIMEOUT_MS });
}

test('the laboratory with taps alone, at 390 x 844: a design, a trial, the map with a cell picked and back to the menu, each screen the headless runner\'s', { timeout: 300000 }, async () => {
  const { context, page, problems } = await openLab(PHONE);
  try {
    await page.locator('#start').tap();
    assert.equal((await stats(page)).program, 'laboratorio');
    await playComparing(page, headless, LAB_BY_TOUCH, async (line, index) => {
      if (line === HOLD_LEFT) {
        await holdKeypadKey(page, 'ArrowLeft', HOLD_MS);
        return;
      }
      const touches = touchesOf(line, LAB_KEYPAD_KEYS);
      assert.ok(touches.every((touch) => touch.tap !== undefined), `${line}: every key is on the keypad`);
      for (const [at, touch] of touches.entries()) {
        if (index === CELL_RUN_STARTS && touch.tap === 'Enter') {
          // The cell's run: Esc, once it shows its checks, ends it at once.
          const atStart = (await stats(page)).tones;
          const waits = (await stats(page)).keyWaits;
          await screenshot(page, 'web-lab-touch-map.png');
          await keypadKey(page, 'Enter').tap();
          await page.waitForFunction((n) => window.palindretoStats.tones >= n + 3, atStart,
            { timeout: SCREEN_TIMEOUT_MS });
          await keypadKey(page, 'Escape').tap();
          await nextKeyWait(page, waits, SCREEN_TIMEOUT_MS);
          const sounded = (await stats(page)).tones - atStart;
          assert.ok(sounded < CELL_RUN_CHECKS / 2, `the run went on after Esc: ${sounded} tones`);
          assert.equal(at, touches.length - 1);
        } else {
          await keypadKey(page, touch.tap).tap();
        }
      }
      if (index === TRIAL_STARTS) await pauseStepAndGoOn(page);
    }, { timeoutMs: SCREEN_TIMEOUT_MS });
    await page.waitForFunction(() => window.palindretoStats.state === 'ended', null, { timeout: 30000 });
    const last = await compareCanvas(page, screenPath(headless, LAB_BY_TOUCH.length + 1));
    assert.equal(last.differing, 0, `the last screen: ${JSON.stringify(last)}`);
    await screenshot(page, 'web-lab-touch-end.png');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('on a desktop the laboratory\'s help is its own; each key of its keypad gives what the same key of a keyboard gives, and a held arrow repeats until it is let go', { timeout: 60000 }, async () => {
  const { context, page } = await openLab(DESKTOP);
  try {
    assert.deepEqual(await helpsShown(page), ['lab-keys']);
    assert.match(await page.textContent('#lab-keys'), /In una corsa: Spazio pausa/);
    await page.click('#keypad-toggle');
    assert.deepEqual(await helpsShown(page), ['lab-keypad-help']);
    await page.evaluate(() => {
      window.pressed = [];
      window.addEventListener('keydown', (event) => window.pressed.push(
        [event.key, event.code, event.ctrlKey || event.altKey || event.metaKey]), true);
    });
    const pressed = () => page.evaluate(() => window.pressed.splice(0));
    for (const key of LAB_KEYPAD_KEYS) {
      await keypadKey(page, key).click();
      const tapped = await pressed();
      await press(page, key);
      assert.deepEqual(tapped, await pressed(), `the keypad's ${JSON.stringify(key)}`);
    }

    // Held for a second: the presses come while it is held, none once it is let go.
    await page.evaluate(() => window.addEventListener('pointerup', () => window.pressed.push('let go'), true));
    await holdKeypadKey(page, 'ArrowLeft', 1000);
    await page.waitForTimeout(300);
    const held = await pressed();
    assert.equal(held.pop(), 'let go', `nothing more once let go: ${JSON.stringify(held)}`);
    assert.ok(held.length >= 3, `held for a second: ${held.length} presses`);
    assert.deepEqual(new Set(held.map(JSON.stringify)), new Set([JSON.stringify(['ArrowLeft', 'ArrowLeft', false])]));
    const box = await keypadKey(page, 'ArrowLeft').boundingBox();
    await touchAt(page, box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForTimeout(300);
    assert.deepEqual(await pressed(), ['let go', ['ArrowLeft', 'ArrowLeft', false]], 'a tap is one press');
  } finally {
    await context.close();
  }
});
