// Reports the figures of the built web page in headless Chromium: the size of the whole
// download, what the offline copy asks of the server besides, the time from loading to the
// program's first frame, and Chromium's CPU use while the page waits for a key (before the start,
// and at the program's first key wait).
//   cd tests/web && npm ci && node ../../tools/web/measure.mjs [SECONDS]
import { statSync } from 'node:fs';
import path from 'node:path';
import { launch, site, startServer } from '../../tests/web/browser.mjs';

const seconds = Number(process.argv[2] ?? 10);
// Time for the page to settle first (the browser compiles the program's hot code in the background).
const SETTLE_MS = 3000;

// CPU seconds of each Chromium process (browser, renderer, GPU, audio...), as Chromium counts them.
async function cpuSeconds(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((process) => [`${process.type} ${process.id}`, process.cpuTime]));
}

// Percent of one core over the measurement: all processes, and each that used any.
async function cpuPercentOver(browserSession, page) {
  const before = await cpuSeconds(browserSession);
  const framesBefore = await page.evaluate(() => window.palindretoStats.frames);
  const started = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const after = await cpuSeconds(browserSession);
  const frames = (await page.evaluate(() => window.palindretoStats.frames)) - framesBefore;
  const elapsed = (Date.now() - started) / 1000;
  let total = 0;
  const parts = [];
  for (const [name, cpu] of after) {
    const percent = (100 * (cpu - (before.get(name) ?? 0))) / elapsed;
    total += percent;
    if (percent >= 0.05) parts.push(`${name.split(' ')[0]} ${percent.toFixed(2)}`);
  }
  return `${total.toFixed(2)} % of one core over ${seconds} s (${parts.join(', ') || 'none'}; ${frames} frames shown)`;
}

const { server, url } = await startServer();
const browser = await launch();
const browserSession = await browser.newBrowserCDPSession();
const context = await browser.newContext();
const page = await context.newPage();
let bytes = 0;
const files = [];
page.on('response', async (response) => {
  const body = await response.body().catch(() => Buffer.alloc(0));
  bytes += body.length;
  files.push(`${new URL(response.url()).pathname} ${body.length}`);
});
// What the server sends: the offline copy's worker asks for every file again, and the server
// answers "not modified", with no body, for those the browser has just loaded.
const served = [];
server.on('request', (request, response) => {
  response.on('finish', () => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/\/$/, '/index.html');
    served.push([response.statusCode, response.statusCode === 200 ? statSync(path.join(site, name)).size : 0]);
  });
});

await page.goto(url);
await page.waitForFunction(() => window.palindretoStats.state === 'ready');
const navigation = await page.evaluate(() => performance.getEntriesByType('navigation')[0].startTime);
const readyMs = await page.evaluate(() => window.palindretoStats.readyMs);
await page.waitForTimeout(SETTLE_MS);
const idleBeforeStart = await cpuPercentOver(browserSession, page);

await page.keyboard.press('Space');
await page.waitForFunction(() => window.palindretoStats.firstFrameMs !== null);
const stats = await page.evaluate(() => window.palindretoStats);
console.log(`download: ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB) in ${files.length} files`);
for (const file of files) console.log(`  ${file}`);
console.log(`page ready to start: ${(readyMs - navigation).toFixed(0)} ms after the page was asked for`);
await page.waitForFunction(() => window.palindretoStats.offline !== 'installing', null, { timeout: 30000 });
const servedBytes = served.reduce((sum, [, length]) => sum + length, 0);
console.log(`offline copy ${await page.evaluate(() => window.palindretoStats.offline)}: the server sent ${servedBytes} bytes` +
  ` (${(servedBytes / 1024).toFixed(1)} KiB) in ${served.length} answers, of which` +
  ` ${served.filter(([status]) => status === 304).length} "not modified"`);
console.log(`first frame: ${(stats.firstFrameMs - stats.startMs).toFixed(0)} ms after the start key`);
console.log(`CPU while the start button waits: ${idleBeforeStart}`);

// The program's first wait for a key (the start-up tune may play first).
const waited = await page
  .waitForFunction(() => window.palindretoStats.waiting || window.palindretoStats.state === 'ended', null, {
    timeout: 120000,
  })
  .then(() => page.evaluate(() => window.palindretoStats.state !== 'ended'));
if (waited) {
  // What sounded before the first key wait (the start-up tune, and the Demo run's fall), on the
  // audio device's clock: its length, and the largest gap between tones that follow each other.
  const { toneLog, keyWaits } = await page.evaluate(() => window.palindretoStats);
  const scheduled = toneLog.filter(([, , startS]) => startS !== null);
  if (scheduled.length > 0) {
    const first = scheduled[0][2];
    const last = scheduled[scheduled.length - 1];
    let gapMs = 0;
    for (let i = 1; i < scheduled.length; ++i) {
      const [, ms, startS] = scheduled[i - 1];
      gapMs = Math.max(gapMs, (scheduled[i][2] - (startS + ms / 1000)) * 1000);
    }
    console.log(`before the first key wait: ${scheduled.length} tones over ${(last[2] + last[1] / 1000 - first).toFixed(3)} s` +
      ` of audio, the largest gap between two tones ${gapMs.toFixed(2)} ms (${keyWaits} key wait)`);
  }
  await page.waitForTimeout(SETTLE_MS);
  // Twice: the browser still settles in the first seconds after the start-up (its compiler and
  // garbage collector at work on what the start-up left).
  for (const when of ['first', 'next']) {
    const idleAtKeyWait = await cpuPercentOver(browserSession, page);
    console.log(`CPU while the program waits for a key, ${when} ${seconds} s: ${idleAtKeyWait}`);
  }
} else {
  console.log('the program ended without waiting for a key');
}
await browser.close();
server.close();
