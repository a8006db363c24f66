// The game's service worker (web/build_site.py fills in the build's files). It keeps the site's
// files in a cache named after the build, so that once the game has been loaded it starts and
// plays without a network. A new build brings a new worker (this file changes with every file it
// lists), which fills a cache of its own and, once it takes over, deletes the old one whole.
const VERSION = "@VERSION@";
const CACHE = "jade-" + VERSION;
// Fetched as this worker installs: the page and what it reads before the game starts (mostly
// from the browser's HTTP cache, which the visit that registered the worker has just filled).
const SHELL = @SHELL@;
// Every file of this build: one fetched later (a tile set when it is picked) is kept too.
const FILES = new Set(@FILES@);
// The page comes from the network while there is one, so that a new build shows at once; on a
// connection that hangs, the kept page after this long.
const PAGE_TIMEOUT_MS = 3000;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(SHELL)));
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("jade-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// A URL's file in the site, relative to this worker ("packs/tiles1.0123456789ab.data"); null for
// another origin (the promotion feed) or a place outside the site.
function siteFile(url) {
  const base = new URL("./", self.location.href);
  if (url.origin !== base.origin || !url.pathname.startsWith(base.pathname)) return null;
  return decodeURIComponent(url.pathname.slice(base.pathname.length));
}

async function kept(file, request) {
  const cache = await caches.open(CACHE);
  const hit = await cache.match(file);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok) await cache.put(file, response.clone());
  return response;
}

async function page(request) {
  let response = null;
  try {
    response = await Promise.race([
      fetch(request),
      new Promise((resolve, reject) => setTimeout(() => reject(new Error("timed out")), PAGE_TIMEOUT_MS)),
    ]);
    if (response.ok) return response;
  } catch (e) {
    // no network: the kept page
  }
  const hit = await (await caches.open(CACHE)).match("index.html");
  return hit || response || Response.error();
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const file = siteFile(new URL(request.url));
  if (file === null) return;
  if (request.mode === "navigate") event.respondWith(page(request));
  else if (FILES.has(file)) event.respondWith(kept(file, request));
});

// The page names the files it fetched before this worker looked after it (the first visit's tile
// set): kept from the HTTP cache, where they mostly still are.
self.addEventListener("message", (event) => {
  const keep = event.data && event.data.keep;
  if (!Array.isArray(keep)) return;
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(keep.filter((file) => FILES.has(file)).map(
    async (file) => { if (!(await cache.match(file))) await cache.add(file); }))));
});
