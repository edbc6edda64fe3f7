// A static file server for the browser build, on 127.0.0.1 only: serves one folder (the build's
// page, glue, wasm and asset package) and, for tests, a second folder under /files/.
// Usage: node serve.js DIR [PORT] [FILES-DIR]   (port 0 picks a free one; the address is printed).
// scripts/play --web runs it; the browser tests serve their replays as FILES-DIR.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".txt": "text/plain; charset=utf-8", ".replay": "text/plain; charset=utf-8",
  ".png": "image/png", ".json": "application/json",
};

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
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404).end(); return; }
      // The length lets the page's loading bar count against the real total.
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                           "Content-Length": body.length, "Cache-Control": "no-store" });
      res.end(body);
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
