// Helpers of the browser tests: keys as a player types them, the program's key waits, the
// canvas compared with the headless runner's screens, and the headless runner itself.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { top } from './browser.mjs';

// Key names of the headless runner's key scripts, as Playwright names them.
const namedKeys = {
  Enter: 'Enter', Backspace: 'Backspace', Esc: 'Escape', Tab: 'Tab', Space: ' ', Up: 'ArrowUp',
  Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End', PgUp: 'PageUp',
  PgDn: 'PageDown', Ins: 'Insert', Del: 'Delete', '{': '{',
};

// The keys of one key-script line, in order.
export function keysOf(line) {
  const keys = [];
  for (let i = 0; i < line.length; ++i) {
    if (line[i] === '{') {
      const close = line.indexOf('}', i + 2);
      const name = line.slice(i + 1, close);
      if (close < 0 || !(name in namedKeys || /^F([1-9]|10)$/.test(name))) throw new Error(`bad key in ${line}`);
      keys.push(namedKeys[name] ?? name);
      i = close;
    } else {
      keys.push(line[i]);
    }
  }
  return keys;
}

// A real key press. Characters that Playwright's US keyboard lacks (é, è...) go through the
// browser's input as a keyboard with them would send them.
export async function press(page, key) {
  if (key.length === 1 && key.charCodeAt(0) > 0x7e) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, text: key, unmodifiedText: key });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key });
    await cdp.detach();
  } else {
    await page.keyboard.press(key === ' ' ? 'Space' : key);
  }
}

export const stats = (page) => page.evaluate(() => window.palindretoStats);

// Waits until the program sleeps in a key wait begun after the given count of key waits, that
// is with every key typed before it taken; returns the new count.
export async function nextKeyWait(page, after, timeoutMs = 60000) {
  const handle = await page.waitForFunction(
    (n) => {
      const s = window.palindretoStats;
      if (s.state === 'ended') return -1;
      return s.waiting && s.keyWaits > n ? s.keyWaits : 0;
    },
    after,
    { timeout: timeoutMs, polling: 20 },
  );
  const count = await handle.jsonValue();
  if (count < 0) throw new Error('the program ended instead of waiting for a key');
  return count;
}

// Compares the canvas with a PNG of the headless runner, pixel for pixel, until they match or
// the time is up (a blinking cursor matches in its visible phase). Returns what differed.
export async function compareCanvas(page, pngPath, timeoutMs = 3000) {
  const png = readFileSync(pngPath).toString('base64');
  return page.evaluate(
    async ({ png, timeoutMs }) => {
      const blob = await (await fetch('data:image/png;base64,' + png)).blob();
      const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      reference.drawImage(bitmap, 0, 0);
      const want = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const canvas = document.getElementById('screen');
      const deadline = performance.now() + timeoutMs;
      for (;;) {
        let result;
        if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
          result = { differing: -1, size: `${canvas.width}x${canvas.height}, not ${bitmap.width}x${bitmap.height}` };
        } else {
          const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          let differing = 0;
          let first = -1;
          for (let i = 0; i < have.length; i += 4) {
            if (have[i] !== want[i] || have[i + 1] !== want[i + 1] || have[i + 2] !== want[i + 2]) {
              if (first < 0) first = i / 4;
              ++differing;
            }
          }
          result = { differing, firstX: first % canvas.width, firstY: Math.floor(first / canvas.width) };
        }
        if (result.differing === 0 || performance.now() > deadline) return result;
        await new Promise((resolve) => setTimeout(resolve, 40));
      }
    },
    { png, timeoutMs },
  );
}

// The times (page milliseconds) at which the canvas changed while it was watched for
// durationMs, sampled every few milliseconds.
export async function canvasChanges(page, durationMs) {
  return page.evaluate(async (durationMs) => {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d');
    const picture = () => {
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let hash = 0;
      for (let i = 0; i < data.length; ++i) hash = (hash * 31 + data[i]) | 0;
      return hash;
    };
    const changes = [];
    let last = picture();
    const end = performance.now() + durationMs;
    while (performance.now() < end) {
      await new Promise((resolve) => setTimeout(resolve, 4));
      const now = picture();
      if (now !== last) changes.push(performance.now());
      last = now;
    }
    return changes;
  }, durationMs);
}

// The desktop build of the program, which also runs headless: PALINDRETO_BINARY, or the dev
// build's.
export function desktopBinary() {
  if (process.env.PALINDRETO_BINARY) return process.env.PALINDRETO_BINARY;
  const binary = path.join(top, 'build/dev', 'palindreto');
  if (existsSync(binary)) return binary;
  throw new Error('no desktop build of palindreto: build it first (test.sh does)');
}

// The page at url in the browser context's first tab, once the program is ready; the page's
// errors are collected in problems.
export async function openPage(context, url) {
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  return { page, problems };
}

// With PALINDRETO_SHOTS set, the whole page is also saved there as NAME, for whoever wants to
// look at it.
export async function screenshot(page, name) {
  if (!process.env.PALINDRETO_SHOTS) return;
  mkdirSync(process.env.PALINDRETO_SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(process.env.PALINDRETO_SHOTS, name), fullPage: true });
}

// Runs the headless program on the package's files with a key script; returns the folder
// that holds its screens (NNNN.png, one before each line is typed, and one at the end) and its
// files. With linesRunOut the script stops short of the program's end: the runner stops at the
// wait after the last line (exit status 3), and its last screen is that wait's. args: more
// arguments for the runner (--lab).
export function runHeadless(lines, { linesRunOut = false, args = [] } = {}) {
  const folder = mkdtempSync(path.join(tmpdir(), 'palindreto-web-'));
  for (const name of readdirSync(path.join(top, 'data'))) {
    copyFileSync(path.join(top, 'data', name), path.join(folder, name));
  }
  writeFileSync(path.join(folder, 'keys'), lines.join('\n') + '\n');
  try {
    // In the C locale, Italian, whatever the developer's, unless args say --lingua.
    execFileSync(desktopBinary(), ['--headless', '--keys', 'keys', '--screens', 'screens', '--sound-log', 'sound', ...args],
      { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  } catch (error) {
    if (!linesRunOut || error.status !== 3) throw error;
  }
  return folder;
}

// The keys of the game's keypad and of the laboratory's, as the page names them (data-key: the
// KeyboardEvent's key).
const DIGITS = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9'];
export const GAME_KEYPAD_KEYS = [...DIGITS, '.', '-', 'S', 'N', 'Enter', 'Backspace'];
export const LAB_KEYPAD_KEYS = [...DIGITS, '.', '-', '+', 'i', 'M', 'S', 'N', 'P', 'R', ' ', 'Escape', 'ArrowUp',
  'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Backspace'];

// The keys of a key-script line as a finger gives them on the page: a tap of the keypad's key for
// each key it has, and what lies between them written in the text field with the phone's keyboard.
export function touchesOf(line, keypadKeys = GAME_KEYPAD_KEYS) {
  const touches = [];
  for (const key of keysOf(line)) {
    if (keypadKeys.includes(key)) {
      touches.push({ tap: key });
    } else if (touches.length > 0 && touches[touches.length - 1].write !== undefined) {
      touches[touches.length - 1].write += key;
    } else {
      touches.push({ write: key });
    }
  }
  return touches;
}

export const keypadKey = (page, key) => page.locator(`#keypad button[data-key="${key}"]`);

// A touch at x, y (CSS pixels of the viewport) as a touch screen gives it: the browser's own touch
// and pointer events, held for holdMs.
export async function touchAt(page, x, y, holdMs = 0) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  if (holdMs > 0) await page.waitForTimeout(holdMs);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// Holds a keypad key down with a finger for holdMs.
export async function holdKeypadKey(page, key, holdMs) {
  const box = await keypadKey(page, key).boundingBox();
  await touchAt(page, box.x + box.width / 2, box.y + box.height / 2, holdMs);
}

// Boxes of the page's parts, in CSS pixels of the viewport.
export function layout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
      return { left, top, right, bottom, width, height };
    };
    return {
      screen: box(document.getElementById('screen')),
      frame: box(document.getElementById('frame')),
      keypad: box(document.getElementById('keypad')),
      field: box(document.getElementById('typing')),
      keys: [...document.querySelectorAll('#keypad button')].map((button) => ({
        key: button.dataset.key, ...box(button), labelFits: button.scrollWidth <= button.clientWidth,
      })),
      controls: [...document.querySelectorAll('#controls button:not([hidden]), #volume')].map((control) => ({
        key: control.id, ...box(control), labelFits: control.scrollWidth <= control.clientWidth,
      })),
      pageWidth: document.documentElement.scrollWidth,
      rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
    };
  });
}

// Every key and control at least a finger wide and high, its label within it.
export const FINGER_PX = 44;
export function assertFingerSized(parts) {
  for (const part of [...parts.keys, ...parts.controls, { key: 'the text field', labelFits: true, ...parts.field }]) {
    assert.ok(part.width >= FINGER_PX && part.height >= FINGER_PX, `${part.key}: ${part.width} x ${part.height}`);
    assert.ok(part.labelFits, `${part.key}: its label overflows`);
  }
}

// Writes text in the page's text field as the phone's keyboard does: a tap on the field, and the
// text through the browser's input, with no key presses.
export async function writeInField(page, text) {
  await page.locator('#typing').tap();
  await page.keyboard.insertText(text);
}

// Plays lines of a key script on the page, each typed by typeLine(line, index), and compares the
// canvas with the headless runner's screen before each line (numbered from firstScreen).
export async function playComparing(page, folder, lines, typeLine, { firstScreen = 1, timeoutMs = 20000 } = {}) {
  let waits = (await stats(page)).keyWaits;
  for (const [index, line] of lines.entries()) {
    waits = await nextKeyWait(page, waits, 120000);
    const difference = await compareCanvas(page, screenPath(folder, firstScreen + index), timeoutMs);
    assert.equal(difference.differing, 0, `screen before line ${firstScreen + index} (${line}): ${JSON.stringify(difference)}`);
    await typeLine(line, index);
  }
}

// The ranking's table on the page: [place, name, points] of each row.
export function rankingRows(page) {
  return page.$$eval('#ranking-table tbody tr', (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));
}

// The tones of the headless run that sound (32767 Hz is silence), as [Hz, ms to the microsecond].
export function headlessTones(folder) {
  return readFileSync(path.join(folder, 'sound'), 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => line.split(' '))
    .filter(([, hz]) => Number(hz) !== 32767)
    .map(([, hz, ms]) => [Number(hz), Number(ms)]);
}

export const screenPath = (folder, number) => path.join(folder, 'screens', `${String(number).padStart(4, '0')}.png`);
