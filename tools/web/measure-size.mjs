// Reports the size of what the built web page downloads in headless Chromium, file by file: as
// built, compressed by gzip -9 and by brotli (quality 11), and what the server sent (with the
// encoding it chose); for the game's page and for the laboratory's (#laboratorio), each in a new
// browser with nothing kept, and for the whole site, which the offline copy keeps.
//   cd tests/web && npm ci && node ../../tools/web/measure-size.mjs
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { launch, site, startServer } from '../../tests/web/browser.mjs';

const KB = 1024;
const kb = (bytes) => (bytes / KB).toFixed(1);

function compressed(bytes) {
  return {
    gzip: gzipSync(bytes, { level: 9 }).length,
    brotli: brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }).length,
  };
}

// The files one page loads until its program is ready to start: [{name, raw, gzip, brotli, sent, encoding}].
async function pageFiles(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const loads = [];
  page.on('response', (response) => loads.push(response));
  await page.goto(url);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  const files = [];
  for (const response of loads) {
    const body = await response.body().catch(() => Buffer.alloc(0));
    const sizes = await response.request().sizes();
    files.push({
      name: new URL(response.url()).pathname,
      raw: body.length,
      ...compressed(body),
      sent: sizes.responseBodySize,
      encoding: response.headers()['content-encoding'] ?? '',
    });
  }
  await context.close();
  return files;
}

function report(title, files) {
  console.log(`${title}:`);
  const total = { raw: 0, gzip: 0, brotli: 0, sent: 0 };
  for (const file of files) {
    for (const key of Object.keys(total)) total[key] += file[key];
    console.log(`  ${file.name.padEnd(24)} ${String(file.raw).padStart(8)} ${String(file.gzip).padStart(8)}` +
      ` ${String(file.brotli).padStart(8)} ${String(file.sent).padStart(8)} ${file.encoding}`);
  }
  console.log(`  ${'in all'.padEnd(24)} ${kb(total.raw).padStart(6)} KB ${kb(total.gzip).padStart(5)} KB gzip` +
    ` ${kb(total.brotli).padStart(5)} KB brotli; sent ${kb(total.sent)} KB (${files.length} files)`);
  return total;
}

const { server, url } = await startServer();
const browser = await launch();
try {
  console.log('file                          built     gzip   brotli     sent encoding');
  const game = await pageFiles(browser, url);
  report('The game\'s page', game);
  const laboratory = await pageFiles(browser, url + '#laboratorio');
  report('The laboratory\'s page', laboratory);
  const gameNames = new Set(game.map((file) => file.name));
  report('The laboratory\'s program (what its page loads beyond the game\'s)',
    laboratory.filter((file) => !gameNames.has(file.name)));
  const whole = readdirSync(site)
    .filter((name) => statSync(path.join(site, name)).isFile() && !/\.(gz|br)$/.test(name))
    .map((name) => {
      const bytes = readFileSync(path.join(site, name));
      return { name, raw: bytes.length, ...compressed(bytes), sent: 0, encoding: '' };
    });
  const total = whole.reduce((sum, file) => ({ raw: sum.raw + file.raw, gzip: sum.gzip + file.gzip, brotli: sum.brotli + file.brotli }),
    { raw: 0, gzip: 0, brotli: 0 });
  console.log(`The whole site (the offline copy): ${kb(total.raw)} KB, ${kb(total.gzip)} KB gzip, ` +
    `${kb(total.brotli)} KB brotli in ${whole.length} files`);
} finally {
  await browser.close();
  server.close();
}
