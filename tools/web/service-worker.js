// The page's offline copy: every file of the built site in a cache named after a hash of them all,
// so that the page loads and plays with no network. A new build has a new hash, and so a new
// worker, which fills its own cache and then removes the old one.
// tools/web/offline.mjs writes this script into the site with the two lines below filled in.
'use strict';

const VERSION = 'unbuilt';
const FILES = [];

const CACHE_PREFIX = 'palindreto-';
const CACHE = CACHE_PREFIX + VERSION;
const scope = new URL('./', self.location).href;
const page = new URL('index.html', scope).href;

// The cache's key of a request: the file without its query; the page by its folder's address,
// as the browser has just loaded it.
function keyOf(url) {
  const plain = new URL(url);
  plain.search = '';
  plain.hash = '';
  return plain.href === page ? scope : plain.href;
}
const kept = new Set(FILES.map((name) => keyOf(new URL(name, scope))));

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // Asked of the server (which answers "not modified" for what the page has just loaded), never
    // taken unasked from the browser's own cache, which may hold an older build's file. The
    // worker of a site built without its list keeps nothing.
    if (kept.size > 0) {
      const cache = await caches.open(CACHE);
      for (const url of kept) {
        const response = await fetch(new Request(url, { cache: 'no-cache' }));
        if (!response.ok) throw new Error(`${url}: ${response.status}`);
        await cache.put(url, response);
      }
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// Cache first for the site's own files, asked for by this site with GET; anything else is the
// browser's, as if there were no worker.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const key = keyOf(request.url);
  if (!kept.has(key)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(key)) ?? fetch(request);
  })());
});
