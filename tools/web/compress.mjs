// Compresses a built site's files once, at build time, for a server that sends NAME.br or NAME.gz
// in place of NAME to a browser that accepts it (the class server does): brotli at quality 11 and
// gzip at level 9, beside each page, script, style, program and data package that they shrink.
// Each is written whole (a temporary file renamed over the old one), after its source, and made
// again only when its source is newer: a copy older than its source is stale, and a server sends
// the source instead.
//   node tools/web/compress.mjs SITE
import { existsSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const COMPRESSED = /\.(html|js|mjs|css|json|webmanifest|svg|wasm|data)$/;
const ENCODINGS = [
  ['.br', (bytes) => brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  })],
  ['.gz', (bytes) => gzipSync(bytes, { level: 9 })],
];

export function compressSite(site) {
  let written = 0;
  for (const name of readdirSync(site).sort()) {
    const source = path.join(site, name);
    if (!COMPRESSED.test(name) || !statSync(source).isFile()) continue;
    const sourceTime = statSync(source).mtimeMs;
    let bytes;
    for (const [suffix, compress] of ENCODINGS) {
      const target = source + suffix;
      // A copy made after its file was is kept as it is.
      if (existsSync(target) && statSync(target).mtimeMs >= sourceTime) continue;
      bytes ??= readFileSync(source);
      const packed = compress(bytes);
      // A copy that saves nothing is not kept: the server sends the file itself.
      if (packed.length >= bytes.length) {
        rmSync(target, { force: true });
        continue;
      }
      writeFileSync(target + '.tmp', packed);
      renameSync(target + '.tmp', target);
      ++written;
    }
  }
  return written;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  if (process.argv.length !== 3) {
    console.error('usage: node compress.mjs SITE');
    process.exit(2);
  }
  try {
    console.log(`${compressSite(process.argv[2])} compressed copies made anew`);
  } catch (error) {
    console.error(`compress.mjs: ${error.message}`);
    process.exit(1);
  }
}
