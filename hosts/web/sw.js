// The service worker: keeps one build of the game (site.js puts its list of files, self.skBuild,
// in front of this) in the "bramblewick-files" cache, under the files' content-hashed names, and
// serves the page and those files from there, so the game starts and plays without a network.
//
// A new build comes as a new worker (its list differs, so the browser sees a changed sw.js on
// the next online visit). It installs only once every file of its build is in the cache and
// checks out (size, and the hash in its name); files it shares with the running build are not
// fetched again. A download cut halfway fails the install, and the running build keeps its files
// and stays. Once installed, it takes over at once; the previous build's files stay one more
// build (a page of it may still be open and fetch a pack) and the ones before go.
"use strict";
const kCache = "bramblewick-files";
const kBuilds = "builds.json";  // the running build's and the previous build's files, kept in the cache
const build = self.skBuild;

function buildUrls() {
  const f = build.files;
  return [f.page, f.js, f.wasm, f.manifest, ...f.icons, ...Object.values(build.packs)];
}

async function hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

// A file of the build that arrived whole and unchanged, or an exception.
async function checked(file, response) {
  if (!response.ok) throw new Error(`${file.url}: HTTP ${response.status}`);
  const bytes = await response.clone().arrayBuffer();
  const want = /\.([0-9a-f]{16})\.[a-z]+$/.exec(file.url)[1];
  if (bytes.byteLength !== file.bytes) throw new Error(`${file.url}: ${bytes.byteLength} bytes instead of ${file.bytes}`);
  if ((await hex(bytes)).slice(0, 16) !== want) throw new Error(`${file.url}: its bytes do not match its name`);
  return response;
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    await Promise.all(buildUrls().map(async (file) => {
      const hit = await cache.match(file.url);
      if (hit) {
        try { await checked(file, hit); return; } catch (e) { await cache.delete(file.url); }
      }
      await cache.put(file.url, await checked(file, await fetch(file.url, { cache: "no-store" })));
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    const mine = buildUrls().map((f) => new URL(f.url, self.registration.scope).href);
    let builds = { current: [], previous: [] };
    try {
      const saved = await cache.match(kBuilds);
      if (saved) builds = await saved.json();
    } catch (e) { /* a damaged list keeps everything of this build, and drops the rest */ }
    const kept = new Set(builds.current.join() === mine.join() ? builds.previous : builds.current);
    const next = { current: mine, previous: [...kept] };
    mine.forEach((u) => kept.add(u));
    kept.add(new URL(kBuilds, self.registration.scope).href);
    for (const request of await cache.keys()) if (!kept.has(request.url)) await cache.delete(request);
    await cache.put(kBuilds, new Response(JSON.stringify(next), { headers: { "Content-Type": "application/json" } }));
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const path = url.pathname.slice(scope.pathname.length);
  if (request.mode === "navigate" && (path === "" || path === "bramblewick.html")) {
    // The page of the build this worker keeps, whatever the address's query says.
    event.respondWith(caches.open(kCache).then((c) => c.match(build.files.page.url))
      .then((hit) => hit || fetch(request)));
  } else if (/\.[0-9a-f]{16}\.[a-z]+$/.test(path)) {
    // Named by content: the cached copy is the file.
    event.respondWith(caches.open(kCache).then(async (c) => {
      const hit = await c.match(request, { ignoreSearch: true });
      if (hit) return hit;
      const response = await fetch(request);
      if (response.ok) c.put(request, response.clone()).catch(() => {});
      return response;
    }));
  }
});
