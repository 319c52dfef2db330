// Reports how long the laboratory's map of recovery (64 x 48 start angles, ±15 degrees) takes in
// headless Chromium, on the game's linear model and on the full model: from the Enter that
// starts it to the map's key wait, taken at the page as the player sees it.
//   cd tests/web && npm ci && node ../../tools/web/measure-map.mjs [RUNS]
import { launch, startServer } from '../../tests/web/browser.mjs';
import { keysOf, nextKeyWait, press } from '../../tests/web/session.mjs';

const runs = Number(process.argv[2] ?? 3);
const { server, url } = await startServer();
const browser = await launch();

// One map on the given model (1 linear, 2 full); returns its milliseconds.
async function mapMs(model) {
  const page = await browser.newPage();
  await page.goto(url + '#laboratorio');
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  await page.click('#start');
  let waits = await nextKeyWait(page, 0);
  // The menu's 9, then the four angles as proposed, the model, and the track's limit as proposed
  // (its Enter starts the map).
  for (const line of ['9{Enter}', '{Enter}', '{Enter}', '{Enter}', '{Enter}', `${model}{Enter}`]) {
    for (const key of keysOf(line)) await press(page, key);
    waits = await nextKeyWait(page, waits);
  }
  const started = Date.now();
  await press(page, 'Enter');
  await nextKeyWait(page, waits, 120000);
  const ms = Date.now() - started;
  await page.close();
  return ms;
}

try {
  for (const [model, name] of [[1, 'linear model'], [2, 'full model']]) {
    const times = [];
    for (let run = 0; run < runs; ++run) times.push(await mapMs(model));
    times.sort((a, b) => a - b);
    console.log(`map of 64 x 48 on the ${name}: ${times.join(', ')} ms (median ${times[Math.floor(times.length / 2)]} ms)`);
  }
} finally {
  await browser.close();
  server.close();
}
