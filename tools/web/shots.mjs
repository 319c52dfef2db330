// Pictures of the built page, for looking at its layout: a desktop window, and a phone held
// upright (390 x 844) and on its side (844 x 390) with touch; each before the start, with a
// ranking put back by "Carica classifica", and at the program's first key wait (on the desktop
// also with the keypad shown); then the laboratory at its menu, with its keypad and help.
//   cd tests/web && npm ci && node ../../tools/web/shots.mjs OUT-FOLDER
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { launch, startServer } from '../../tests/web/browser.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node shots.mjs OUT-FOLDER');
  process.exit(2);
}
mkdirSync(out, { recursive: true });

// Code page 437: 0x8a is è.
const RANKING = Buffer.concat([
  Buffer.from('"Bruno",845\r\n"Carla",610\r\n"Mir'), Buffer.from([0x8a]), Buffer.from('",120\r\n'),
  Buffer.from('"       ",0\r\n'.repeat(17)),
]);
const layouts = [
  ['desktop', { viewport: { width: 1280, height: 800 } }],
  ['portrait', { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 }],
  ['landscape', { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 }],
];

const { server, url } = await startServer();
const browser = await launch();
for (const [name, options] of layouts) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#upload')]);
  await chooser.setFiles({ name: 'classgio', mimeType: 'application/octet-stream', buffer: RANKING });
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  await page.$eval('#status', (status) => { status.textContent = ''; });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(out, `${name}-ready.png`) });
  await page.screenshot({ path: path.join(out, `${name}-ready-whole.png`), fullPage: true });
  if (options.hasTouch) await page.locator('#start').tap();
  else await page.keyboard.press('Space');
  await page.waitForFunction(() => window.palindretoStats.waiting, null, { timeout: 60000 });
  await page.screenshot({ path: path.join(out, `${name}-waiting.png`) });
  if (!options.hasTouch) {
    await page.click('#keypad-toggle');
    await page.screenshot({ path: path.join(out, `${name}-keypad.png`) });
  }
  console.log(`${name}: ${name}-ready.png, ${name}-ready-whole.png, ${name}-waiting.png${options.hasTouch ? '' : `, ${name}-keypad.png`}`);
  await context.close();
}
for (const [name, options] of layouts) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(url + '#laboratorio');
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  if (options.hasTouch) await page.locator('#start').tap();
  else await page.keyboard.press('Space');
  await page.waitForFunction(() => window.palindretoStats.waiting, null, { timeout: 60000 });
  if (!options.hasTouch) await page.click('#keypad-toggle');
  await page.screenshot({ path: path.join(out, `${name}-lab.png`) });
  await page.screenshot({ path: path.join(out, `${name}-lab-whole.png`), fullPage: true });
  console.log(`${name}: ${name}-lab.png, ${name}-lab-whole.png`);
  await context.close();
}
await browser.close();
server.close();
