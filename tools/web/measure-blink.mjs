// Reports Chromium's CPU use and the frames the page shows while the program waits for a key
// with the cursor blinking: a first game played up to its first end question, then SECONDS of
// waiting there, twice (the browser still settles in the first round).
//   cd tests/web && npm ci && node ../../tools/web/measure-blink.mjs [SECONDS]
// PALINDRETO_SITE names another built page to measure (default: build/web/site).
import { launch, startServer } from '../../tests/web/browser.mjs';
import { keysOf, nextKeyWait, press } from '../../tests/web/session.mjs';

const seconds = Number(process.argv[2] ?? 10);
const SETTLE_MS = 3000;
// The introduction's pages, a name, a force of 0 until the fall, the key of the ranking table.
const GAME = ['k', 'k', '{Space}', 'Mira{Enter}', ...Array(11).fill('0{Enter}'), '{Right}'];

const { server, url } = await startServer();
const browser = await launch();
const browserSession = await browser.newBrowserCDPSession();
const page = await browser.newPage();
await page.goto(url);
await page.waitForFunction(() => window.palindretoStats.state === 'ready');
await press(page, 'x');
let waits = 0;
for (const line of GAME) {
  waits = await nextKeyWait(page, waits);
  for (const key of keysOf(line)) await press(page, key);
}
await nextKeyWait(page, waits);
await page.waitForTimeout(SETTLE_MS);

async function cpuSeconds() {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((process) => [`${process.type} ${process.id}`, process.cpuTime]));
}
for (const when of ['first', 'next']) {
  const before = await cpuSeconds();
  const framesBefore = await page.evaluate(() => window.palindretoStats.frames);
  const started = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const after = await cpuSeconds();
  const frames = (await page.evaluate(() => window.palindretoStats.frames)) - framesBefore;
  const elapsed = (Date.now() - started) / 1000;
  let total = 0;
  for (const [name, cpu] of after) total += cpu - (before.get(name) ?? 0);
  console.log(`CPU at the first end question (cursor blinking), ${when} ${seconds} s: ` +
    `${((100 * total) / elapsed).toFixed(2)} % of one core (${frames} frames shown)`);
}
await browser.close();
server.close();
