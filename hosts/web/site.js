// Builds the served site from the linked program (bramblewick.js and .wasm) and resources/: the
// assets in packs (hosts/web/asset_packs.txt names what each level's pack holds; everything else
// is in the first one, fetched before the title), every file named by a hash of its content so
// a cache never mixes two builds, the page (shell.html with the loader and this build's list of
// files), the service worker that keeps it all for offline play, the app manifest and its icons.
// Usage: node site.js PROGRAM-DIR RESOURCES-DIR OUT-DIR   (run by the web build after linking)
"use strict";
const crypto = require("crypto");
const fs = require("fs");
const path = require("path");
const { makeIcon } = require("./icons.js");

const here = __dirname;
const hash = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 16);

// The pack of every asset: "core" unless asset_packs.txt gives it a level's.
function readPacks(resources) {
  const assign = new Map();
  for (const line of fs.readFileSync(path.join(here, "asset_packs.txt"), "utf8").split("\n")) {
    if (!line || line.startsWith("#")) continue;
    const space = line.indexOf(" ");
    const pack = line.slice(0, space), name = line.slice(space + 1);
    if (!fs.existsSync(path.join(resources, name))) throw new Error(`asset_packs.txt names ${name}, which resources/ lacks`);
    assign.set(name, pack);
  }
  const packs = new Map([["core", []]]);
  for (const name of fs.readdirSync(resources).sort()) {
    if (!fs.statSync(path.join(resources, name)).isFile() || name.endsWith(".md")) continue;
    const pack = assign.get(name) || "core";
    if (!packs.has(pack)) packs.set(pack, []);
    packs.get(pack).push(name);
  }
  return packs;
}

function build(programDir, resources, out) {
  // Files of earlier builds go: a served folder holds one build.
  for (const f of fs.readdirSync(out))
    if (/\.[0-9a-f]{16}\.(js|wasm|data|html|png|webmanifest)$/.test(f)) fs.rmSync(path.join(out, f));
  const files = {};
  const put = (base, ext, bytes) => {
    const name = `${base}.${hash(bytes)}.${ext}`;
    fs.writeFileSync(path.join(out, name), bytes);
    return { url: name, bytes: bytes.length };
  };
  files.js = put("bramblewick", "js", fs.readFileSync(path.join(programDir, "bramblewick.js")));
  files.wasm = put("bramblewick", "wasm", fs.readFileSync(path.join(programDir, "bramblewick.wasm")));

  // A pack is its files back to back; the page finds them by the offsets listed here.
  const packs = {};
  for (const [pack, names] of readPacks(resources)) {
    const parts = names.map((n) => fs.readFileSync(path.join(resources, n)));
    const entries = [];
    let at = 0;
    names.forEach((n, i) => { entries.push([n, at, parts[i].length]); at += parts[i].length; });
    packs[pack] = { ...put(`bramblewick-${pack}`, "data", Buffer.concat(parts)), entries };
  }

  const icons = [192, 512].map((size) => ({ ...put(`icon-${size}`, "png", makeIcon(resources, size)), size }));
  const manifest = {
    name: "Bramblewick", short_name: "Bramblewick",
    description: "A panda and a robot tidy and green a small town in seven short levels.",
    start_url: "./", scope: "./", display: "fullscreen", orientation: "landscape",
    background_color: "#7cc4e8", theme_color: "#3a9d4a",
    icons: icons.map((i) => ({ src: i.url, sizes: `${i.size}x${i.size}`, type: "image/png", purpose: "any" })),
  };
  files.manifest = put("bramblewick", "webmanifest", Buffer.from(JSON.stringify(manifest, null, 1)));
  files.icons = icons.map((i) => ({ url: i.url, bytes: i.bytes }));

  // The build's identity: every file above and the page's and the worker's code; both carry it.
  const shell = fs.readFileSync(path.join(here, "shell.html"), "utf8");
  const loader = fs.readFileSync(path.join(here, "loader.js"), "utf8");
  const worker = fs.readFileSync(path.join(here, "sw.js"), "utf8");
  const list = { files, packs };
  const version = hash(Buffer.from(JSON.stringify(list) + shell + loader + worker));
  const buildScript = `self.skBuild = ${JSON.stringify({ version, ...list })};\n`;

  if (!shell.includes("{{{ SCRIPT }}}")) throw new Error("shell.html has no {{{ SCRIPT }}} for the loader");
  const head = `<link rel="manifest" href="${files.manifest.url}">\n` +
               `<link rel="icon" type="image/png" sizes="192x192" href="${icons[0].url}">\n` +
               `<link rel="apple-touch-icon" href="${icons[0].url}">\n<meta name="theme-color" content="#3a9d4a">\n`;
  const page = shell.replace(/<link rel="icon"[^>]*>\n?/, "").replace("</head>", head + "</head>")
    .replace("{{{ SCRIPT }}}", () => `<script>\n${buildScript}</script>\n<script>\n${loader}</script>`);
  // The page under its hash is what the worker keeps; the plain name is what a visitor asks for.
  files.page = put("bramblewick", "html", Buffer.from(page));
  fs.writeFileSync(path.join(out, "bramblewick.html"), page);

  const pageEntry = `self.skBuild.files.page = ${JSON.stringify(files.page)};\n`;
  fs.writeFileSync(path.join(out, "sw.js"), buildScript + pageEntry + worker);
  return { version, files, packs };
}

module.exports = { build };

if (require.main === module) {
  const [programDir, resources, out] = process.argv.slice(2);
  if (!out) { console.error("usage: node site.js PROGRAM-DIR RESOURCES-DIR OUT-DIR"); process.exit(2); }
  fs.mkdirSync(out, { recursive: true });
  const b = build(path.resolve(programDir), path.resolve(resources), path.resolve(out));
  const sizes = Object.entries(b.packs).map(([n, p]) => `${n} ${(p.bytes / 1024).toFixed(0)} KB`).join(", ");
  console.log(`site.js: build ${b.version}: ${sizes}`);
}
