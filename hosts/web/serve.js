// A static file server for the browser build, on 127.0.0.1 only: serves one folder (the build's
// site: page, glue, wasm, asset packs, service worker) and, for tests, a second folder under
// /files/. Bodies go gzipped to a browser that takes it (everything but the PNGs, which are
// compressed already), as a web host serves them; the compressed copies are kept while the file
// is unchanged.
// Usage: node serve.js DIR [PORT] [FILES-DIR]   (port 0 picks a free one; the address is printed).
// scripts/play --web runs it; the browser tests serve their replays as FILES-DIR.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".txt": "text/plain; charset=utf-8", ".replay": "text/plain; charset=utf-8",
  ".png": "image/png", ".json": "application/json", ".webmanifest": "application/manifest+json",
};
const gzipped = new Map();  // file -> { stamp, body }

function gzipOf(file, stat, body) {
  const stamp = `${stat.mtimeMs} ${stat.size}`, kept = gzipped.get(file);
  if (kept && kept.stamp === stamp) return kept.body;
  const gz = zlib.gzipSync(body, { level: 6 });
  gzipped.set(file, { stamp, body: gz });
  return gz;
}

function serve(root, port, filesRoot) {
  const server = http.createServer((req, res) => {
    let url;
    try { url = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname); } catch { url = null; }
    let base = root, rel = url;
    if (url && filesRoot && url.startsWith("/files/")) { base = filesRoot; rel = url.slice("/files".length); }
    if (rel === "/") rel = "/bramblewick.html";
    const file = rel && path.resolve(base, "." + rel);
    // Nothing outside the served folders, whatever the request says.
    if (!file || !(file === base || file.startsWith(path.resolve(base) + path.sep))) {
      res.writeHead(404).end();
      return;
    }
    fs.stat(file, (err, stat) => {
      if (err || !stat.isFile()) { res.writeHead(404).end(); return; }
      fs.readFile(file, (err2, body) => {
        if (err2) { res.writeHead(404).end(); return; }
        const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                          "Cache-Control": "no-store" };
        if (path.extname(file) !== ".png" && /\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
          body = gzipOf(file, stat, body);
          headers["Content-Encoding"] = "gzip";
        }
        headers["Content-Length"] = body.length;
        res.writeHead(200, headers);
        res.end(body);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [dir, port = "0", files] = process.argv.slice(2);
  if (!dir) { console.error("usage: node serve.js DIR [PORT] [FILES-DIR]"); process.exit(2); }
  serve(path.resolve(dir), Number(port), files && path.resolve(files)).then((s) => {
    console.log(`Bramblewick in the browser: http://127.0.0.1:${s.address().port}/   (Ctrl-C stops the server)`);
  }, (e) => {
    console.error(`serve.js: cannot listen on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  });
}
