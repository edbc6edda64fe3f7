// The page's loader (site.js puts it into the page after the page's own script, with this
// build's list of files as self.skBuild). It fetches the game's glue, its wasm and the first
// pack of assets (what the launch, the title and the level screen read; with ?level=N that
// level's too), writes the pack's files under /assets before the game's main() runs, then
// fetches the other packs one at a time while the network is free: a pack the game asks for
// (Module.skWantPack, when a level's site is tapped) goes first, and a background fetch of
// another pack is dropped to make way for it. Module.skPacksIn says which packs are in.
//
// Every file is read through the cache the service worker serves from ("bramblewick-files"),
// under its content-hashed name: a file already there costs no download, one fetched from the
// network is put there. Once every pack is in, the page registers the worker (sw.js), which
// then finds the whole build in the cache and keeps it for offline visits. Byte progress goes
// to Module.setStatus as "(loaded/total)" over the first download.
(function () {
  "use strict";
  var build = self.skBuild, M = window.Module;
  var kCache = "bramblewick-files";
  var params = new URLSearchParams(location.search);
  var level = parseInt(params.get("level"), 10);
  var first = ["core"];
  if (level >= 1 && level <= 7) first.push("common", "level" + level);

  var cache = ("caches" in self) ? caches.open(kCache).catch(function () { return null; }) : Promise.resolve(null);
  var puts = [];  // cache writes still running

  var total = build.files.js.bytes + build.files.wasm.bytes, loaded = 0;
  first.forEach(function (p) { total += build.packs[p].bytes; });
  function counted(n) {
    loaded += n;
    if (M.setStatus) M.setStatus("Downloading (" + Math.min(loaded, total) + "/" + total + ")");
  }

  // The whole body, counting bytes as they arrive when `count` is set.
  function body(response, count) {
    if (!count || !response.body || !response.body.getReader) return response.arrayBuffer().then(function (b) {
      if (count) counted(b.byteLength);
      return new Uint8Array(b);
    });
    var reader = response.body.getReader(), chunks = [], size = 0;
    function next() {
      return reader.read().then(function (r) {
        if (r.done) {
          var all = new Uint8Array(size), at = 0;
          chunks.forEach(function (c) { all.set(c, at); at += c.length; });
          return all;
        }
        chunks.push(r.value);
        size += r.value.length;
        counted(r.value.length);
        return next();
      });
    }
    return next();
  }

  // A file of this build by its hashed name: from the cache, else from the network into it.
  function get(file, count, signal) {
    return cache.then(function (c) {
      return (c ? c.match(file.url) : Promise.resolve(null)).then(function (hit) {
        if (hit) return hit;
        return fetch(file.url, { signal: signal }).then(function (r) {
          if (!r.ok) throw new Error(file.url + ": HTTP " + r.status);
          if (c) puts.push(c.put(file.url, r.clone()).catch(function () {}));
          return r;
        });
      });
    }).then(function (r) { return body(r, count); }).then(function (bytes) {
      if (bytes.length !== file.bytes) {
        cache.then(function (c) { if (c) c.delete(file.url); });
        throw new Error(file.url + ": " + bytes.length + " bytes instead of " + file.bytes);
      }
      return bytes;
    });
  }

  M.skPacksIn = {};
  function install(name, bytes) {
    var fs = M.FS;
    if (!fs.analyzePath("/assets").exists) fs.mkdir("/assets");
    build.packs[name].entries.forEach(function (e) {
      fs.writeFile("/assets/" + e[0], bytes.subarray(e[1], e[1] + e[2]));
    });
    M.skPacksIn[name] = true;
  }

  function failed(what, e) {
    console.error("[web] cannot load " + what + ": " + e);
    if (M.onLoadFailed) M.onLoadFailed(what, e);
  }

  // The first download: the glue runs as soon as it is in; its main() waits for the first packs.
  var wasm = get(build.files.wasm, true);
  var firstPacks = Promise.all(first.map(function (p) { return get(build.packs[p], true); }));
  M.instantiateWasm = function (imports, done) {
    wasm.then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
        .then(function (r) { done(r.instance, r.module); }, function (e) { failed("the game", e); });
    return {};
  };
  M.preRun = [].concat(M.preRun || [], function () {
    M.addRunDependency("sk-first-packs");
    firstPacks.then(function (packs) {
      packs.forEach(function (bytes, i) { install(first[i], bytes); });
      M.removeRunDependency("sk-first-packs");
      nextPack();  // the file system is up: the others may come
    }, function (e) { failed("the game's pictures and sounds", e); });
  });
  get(build.files.js, true).then(function (bytes) {
    var script = document.createElement("script");
    script.src = URL.createObjectURL(new Blob([bytes], { type: "text/javascript" }));
    document.body.appendChild(script);
  }, function (e) { failed("the game", e); });

  // The other packs, one at a time: wanted ones first, then the rest in level order.
  var wanted = [], current = null;
  var rest = Object.keys(build.packs).filter(function (p) { return first.indexOf(p) < 0; }).sort();
  function nextPack() {
    if (current) return;
    var queue = wanted.concat(rest).filter(function (p) { return !M.skPacksIn[p]; });
    if (!queue.length) { done(); return; }
    var name = queue[0], abort = ("AbortController" in self) ? new AbortController() : null;
    current = { name: name, abort: abort };
    get(build.packs[name], false, abort && abort.signal).then(function (bytes) {
      install(name, bytes);
    }, function (e) {
      if (!abort || !abort.signal.aborted) failed("the pack " + name, e);
    }).then(function () {
      current = null;
      // A failed pack is tried again when it is next wanted, not in a loop.
      rest = rest.filter(function (p) { return p !== name; });
      wanted = wanted.filter(function (p) { return p !== name; });
      setTimeout(nextPack, 0);
    });
  }
  M.skWantPack = function (name) {
    if (!M.skPacksIn.core) return;  // the first packs are still coming; the rest follow them
    if (!build.packs[name] || M.skPacksIn[name] || wanted.indexOf(name) >= 0) return;
    wanted.push(name);
    if (rest.indexOf(name) < 0) rest.push(name);
    // A background fetch of a pack nobody waits for makes way; it comes back after.
    if (current && wanted.indexOf(current.name) < 0 && current.abort) current.abort.abort();
    nextPack();
  };

  // Everything is in the cache: the worker can keep the build from now on.
  var registered = false;
  function done() {
    if (registered) return;
    registered = true;
    Promise.all(puts).then(function () {
      if (!("serviceWorker" in navigator)) return;
      return navigator.serviceWorker.register("sw.js").then(function () {
        M.skWorkerRegistered = true;
      });
    }).catch(function (e) { console.warn("[web] no offline copy: " + e); });
  }
  // A new build's worker took over: a page whose game has not started yet becomes the new build.
  if ("serviceWorker" in navigator) {
    var hadController = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener("controllerchange", function () {
      if (hadController && !(window.skTimes && window.skTimes.start)) location.reload();
      hadController = true;
    });
  }
})();
