// Writes the offline copy's service worker into a built site: tools/web/service-worker.js with the
// list of the site's files and a hash of them (and of the worker itself), which names its cache.
//   node tools/web/offline.mjs SITE
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, renameSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const WORKER = 'service-worker.js';

export function writeWorker(site) {
  const templatePath = path.join(path.dirname(fileURLToPath(import.meta.url)), WORKER);
  const template = readFileSync(templatePath, 'utf8');
  // The compressed copies (NAME.br, NAME.gz) are the server's way of sending NAME: the browser
  // keeps NAME itself.
  const names = readdirSync(site)
    .filter((name) => name !== WORKER && !/\.(tmp|br|gz)$/.test(name) && statSync(path.join(site, name)).isFile())
    .sort();
  if (!names.includes('index.html')) throw new Error(`${site}: no index.html, not a built page`);
  const hash = createHash('sha256').update(template);
  for (const name of names) {
    hash.update(`\0${name}\0`);
    hash.update(readFileSync(path.join(site, name)));
  }
  const version = hash.digest('hex').slice(0, 16);
  let filled = 0;
  const worker = template
    .replace(/^const VERSION = .*;$/m, () => (++filled, `const VERSION = '${version}';`))
    .replace(/^const FILES = .*;$/m, () => (++filled, `const FILES = ${JSON.stringify(names)};`));
  if (filled !== 2) throw new Error(`${templatePath}: the VERSION and FILES lines are missing`);
  // Whole or not at all: a half-written worker would be installed as it is.
  const target = path.join(site, WORKER);
  writeFileSync(target + '.tmp', worker);
  renameSync(target + '.tmp', target);
  return { version, names };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const site = process.argv[2];
  if (!site || process.argv.length !== 3) {
    console.error('usage: node offline.mjs SITE');
    process.exit(2);
  }
  try {
    const { version, names } = writeWorker(site);
    console.log(`The offline copy holds ${names.length} files, version ${version}`);
  } catch (error) {
    console.error(`offline.mjs: ${error.message}`);
    process.exit(1);
  }
}
