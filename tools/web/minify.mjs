// Minifies the page's scripts and styles for the site, with esbuild (from npm, tools/web/package.json;
// tools/web.sh installs it): whitespace, comments and local names go, the behaviour stays. Names at
// the top of a script stay as they are, since the page's scripts and the programs' share them
// (Module, FS, the host's functions).
//   node tools/web/minify.mjs SOURCE TARGET   (TARGET may be SOURCE: minified in place)
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const loaders = { '.js': 'js', '.mjs': 'js', '.css': 'css' };

export async function minify(source, target) {
  const loader = loaders[path.extname(source)];
  if (!loader) throw new Error(`${source}: neither a script nor a style`);
  let esbuild;
  try {
    esbuild = await import('esbuild');
  } catch {
    throw new Error('esbuild is not installed: run npm ci in tools/web (tools/web.sh does)');
  }
  const code = readFileSync(source, 'utf8');
  let result;
  try {
    result = await esbuild.transform(code, { loader, minify: true, legalComments: 'none', charset: 'utf8' });
  } catch (error) {
    throw new Error(`${source}: ${error.message}`);
  }
  for (const warning of result.warnings) console.error(`${source}: ${warning.text}`);
  // Whole or not at all: a half-written script would be served as it is.
  mkdirSync(path.dirname(target), { recursive: true });
  writeFileSync(target + '.tmp', result.code);
  renameSync(target + '.tmp', target);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [source, target] = process.argv.slice(2);
  if (!source || !target || process.argv.length !== 4) {
    console.error('usage: node minify.mjs SOURCE TARGET');
    process.exit(2);
  }
  try {
    await minify(source, target);
  } catch (error) {
    console.error(`minify.mjs: ${error.message}`);
    process.exit(1);
  }
}
