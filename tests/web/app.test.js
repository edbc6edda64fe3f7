// The browser game as an installed app: its manifest and icons, the title before the levels' packs,
// a level whose pack is late waiting on the loading picture, offline play after one visit, and a
// new build taking over on the next online visit without a half-downloaded one breaking the
// installed build. Played with the mouse, as a person would. Run by scripts/web-test.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { serve } = require("../../hosts/web/serve.js");
const { decodePng } = require("../../hosts/web/png.js");
const { launch, waitGameTime } = require("./browser.js");

const webDir = process.env.SK_WEB_DIR;
const sourceDir = path.resolve(__dirname, "../..");
// Where the game's buttons are, in design units (1024 x 768, y up), on a 1024 x 768 page.
const kTitlePlay = { x: 845, y: 673 }, kBoat = { x: 265, y: 110 };

let chrome, served, server, base;
const requests = [];  // every path the server was asked for
const errors = [];    // console errors and page errors of every page

test.before(async () => {
  served = tmpDir("site");
  copySite(webDir, served);
  server = await serve(served, 0);
  server.on("request", (req) => requests.push(req.url));
  base = `http://127.0.0.1:${server.address().port}/`;
  chrome = await launch();
});
test.after(async () => {
  if (chrome) await chrome.close();
  if (server) server.close();
  if (served) fs.rmSync(served, { recursive: true, force: true });
});

function tmpDir(name) { return fs.mkdtempSync(path.join(os.tmpdir(), `sk-web-${name}-`)); }

// The served files of a build (not its program/ folder), replacing what `to` served before.
function copySite(from, to) {
  for (const f of fs.readdirSync(to)) fs.rmSync(path.join(to, f), { recursive: true, force: true });
  for (const f of fs.readdirSync(from))
    if (fs.statSync(path.join(from, f)).isFile() && !/\.(stamp|cmake)$/.test(f)) fs.copyFileSync(path.join(from, f), path.join(to, f));
}

// A page in a browser context of its own (its own cache, worker and store), with its scene
// changes and console errors kept.
async function openPage() {
  const context = await chrome.browser.createBrowserContext();
  const page = await context.newPage();
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.evaluateOnNewDocument(() => {
    window.skScenes = [];
    const watch = setInterval(() => {
      if (!window.Module) return;
      clearInterval(watch);
      const before = Module.onScene;
      Module.onScene = (name) => { window.skScenes.push(name); if (before) before(name); };
    }, 0);
  });
  return { context, page };
}

async function startGame(page) {
  await page.waitForSelector("#start", { visible: true, timeout: 60000 });
  await page.click("#start");
  await page.waitForFunction(() => window.skScenes.includes("Main_Screen"), { timeout: 60000 });
}

// A tap on a design point, with the mouse.
async function tap(page, p) {
  const box = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
  const x = box[0] + (p.x / 1024) * box[2], y = box[1] + (1 - p.y / 768) * box[3];
  await page.mouse.move(x, y);
  await page.mouse.down();
  await new Promise((r) => setTimeout(r, 60));
  await page.mouse.up();
}

const scene = (page, name, timeout = 60000) =>
  page.waitForFunction((n) => window.skScenes[window.skScenes.length - 1] === n, { timeout, polling: 50 }, name);

// The title's play button, then the boat on the level screen.
async function toLevel1(page) {
  await waitGameTime(page, 2);  // the title's buttons come in
  await tap(page, kTitlePlay);
  await scene(page, "Level_screen");
  await waitGameTime(page, 1);  // the level screen takes taps after 0.3 s
  await tap(page, kBoat);
}

// Until the page's worker keeps the build and controls the page.
async function installed(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller && Module.skWorkerRegistered,
                             { timeout: 120000, polling: 100 });
}

// Asks the browser to look for a new worker now (as it does on a visit) and waits for it to
// install and take over ("activated") or give up ("redundant"); "none" when the worker is the same.
function lookForUpdate(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    await r.update().catch(() => {});
    const w = r.installing || r.waiting;
    if (!w) return "none";
    return new Promise((done) => {
      const check = () => { if (w.state === "activated" || w.state === "redundant") done(w.state); };
      w.addEventListener("statechange", check);
      check();
    });
  });
}

test("the site has a manifest for a landscape full-screen app, with icons from the game's art", async () => {
  const page = fs.readFileSync(path.join(webDir, "bramblewick.html"), "utf8");
  const href = /<link rel="manifest" href="([^"]+)">/.exec(page);
  assert.ok(href, "the page links its manifest");
  const manifest = JSON.parse(fs.readFileSync(path.join(webDir, href[1]), "utf8"));
  assert.strictEqual(manifest.name, "Bramblewick");
  assert.strictEqual(manifest.display, "fullscreen");
  assert.strictEqual(manifest.orientation, "landscape");
  assert.deepStrictEqual(manifest.icons.map((i) => i.sizes), ["192x192", "512x512"]);
  for (const icon of manifest.icons) {
    const png = decodePng(fs.readFileSync(path.join(webDir, icon.src)));
    assert.strictEqual(`${png.width}x${png.height}`, icon.sizes);
    // The play button's green in the middle, the title's sky at the top.
    const at = (x, y) => Array.from(png.rgba.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 3));
    const [r, g, b] = at(png.width >> 2, png.height >> 1);
    assert.ok(g > r + 40 && g > b + 40, `green in the middle, not ${[r, g, b]}`);
    const [sr, , sb] = at(4, 4);
    assert.ok(sb > sr + 40, `sky at the top, not ${at(4, 4)}`);
  }
});

test("a level whose pack is late waits on the loading picture, then starts", async () => {
  const { context, page } = await openPage();
  await page.setRequestInterception(true);
  let held = null;
  page.on("request", (r) => {
    if (/bramblewick-level1\.[0-9a-f]+\.data$/.test(r.url())) held = r;
    else r.continue();
  });
  await page.goto(base, { waitUntil: "load" });
  await startGame(page);
  const packs = await page.evaluate(() => Object.keys(Module.skPacksIn));
  assert.ok(!packs.includes("level1"), `the title came before level 1's pack (${packs})`);
  await toLevel1(page);
  // Well past the level screen's 1 s redirect: still there, under the loading picture.
  await waitGameTime(page, 4);
  assert.strictEqual(await page.evaluate(() => window.skScenes[window.skScenes.length - 1]), "Level_screen");
  const shot = decodePng(Buffer.from(await page.screenshot({ type: "png" })));
  const mid = Array.from(shot.rgba.subarray((384 * shot.width + 512) * 4, (384 * shot.width + 512) * 4 + 3));
  const loading = decodePng(fs.readFileSync(path.join(sourceDir, "docs/screens/loading.png")));
  const want = Array.from(loading.rgba.subarray((384 * loading.width + 512) * 4, (384 * loading.width + 512) * 4 + 3));
  assert.ok(mid.every((v, k) => Math.abs(v - want[k]) < 24), `the loading picture shows (${mid} against ${want})`);
  assert.ok(held, "level 1's pack was asked for");
  held.continue();
  await scene(page, "phase_1");
  await context.close();
});

test("after one visit the game starts and plays with the network off", async () => {
  const { context, page } = await openPage();
  await page.goto(base, { waitUntil: "load" });
  await installed(page);
  await page.setOfflineMode(true);
  const before = requests.length;
  await page.reload({ waitUntil: "load" });
  await startGame(page);
  await toLevel1(page);
  await scene(page, "phase_1");
  // Only the browser's own look for a new worker may get past the page's offline emulation.
  assert.deepStrictEqual(requests.slice(before).filter((u) => u !== "/sw.js"), [], "nothing else reached the server");
  await context.close();
});

test("a new build takes over on the next online visit; a half-downloaded one leaves the old one working", async () => {
  // The second build: the same program, one picture of level 7 changed (bytes after its end).
  const resources = tmpDir("resources"), second = tmpDir("second");
  try {
    fs.cpSync(path.join(sourceDir, "resources"), resources, { recursive: true });
    fs.appendFileSync(path.join(resources, "View7_i-pad.png"), "second build");
    execFileSync(process.execPath, [path.join(sourceDir, "hosts/web/site.js"), path.join(webDir, "program"), resources, second],
                 { stdio: "ignore" });
    const buildOf = (dir) => {
      const worker = fs.readFileSync(path.join(dir, "sw.js"), "utf8");
      const b = JSON.parse(/self\.skBuild = (\{.*\});/.exec(worker)[1]);
      b.files.page = JSON.parse(/self\.skBuild\.files\.page = (\{.*\});/.exec(worker)[1]);
      return b;
    };
    const first = buildOf(webDir), next = buildOf(second);
    const changed = Object.values(next.packs).filter((p) => !Object.values(first.packs).some((q) => q.url === p.url));
    assert.deepStrictEqual(changed.map((p) => p.url.split(".")[0]), ["bramblewick-level7"]);

    const { context, page } = await openPage();
    await page.goto(base, { waitUntil: "load" });
    await installed(page);
    const versionOf = () => page.evaluate(() => self.skBuild.version);
    assert.strictEqual(await versionOf(), first.version);

    // The second build is served, but its changed pack comes cut in half.
    copySite(second, served);
    const cut = path.join(served, changed[0].url);
    const whole = fs.readFileSync(cut);
    fs.writeFileSync(cut, whole.subarray(0, whole.length >> 1));
    let before = requests.length;
    await page.reload({ waitUntil: "load" });
    assert.strictEqual(await lookForUpdate(page), "redundant", "the cut build's worker gives up");
    assert.ok(requests.slice(before).some((u) => u.includes(changed[0].url)), "the new worker tried the new pack");
    assert.strictEqual(await versionOf(), first.version, "the installed build stays");
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: "load" });
    assert.strictEqual(await versionOf(), first.version);
    await startGame(page);
    await page.setOfflineMode(false);

    // Whole now: on the next visit the second build installs, fetching only what changed, and
    // the page becomes it.
    fs.writeFileSync(cut, whole);
    before = requests.length;
    await page.reload({ waitUntil: "load" });
    // The new worker takes over and the page, not started yet, reloads into the new build.
    lookForUpdate(page).catch(() => {});
    await page.waitForFunction((v) => self.skBuild && self.skBuild.version === v, { timeout: 120000, polling: 200 }, next.version);
    // The page may have come whole in the cut attempt; the program and the other packs never
    // come again.
    const fetched = new Set(requests.slice(before).filter((u) => /\.[0-9a-f]{16}\./.test(u)).map((u) => u.slice(1)));
    assert.ok(fetched.has(changed[0].url), [...fetched].join(", "));
    for (const u of fetched) assert.ok(u === changed[0].url || u === next.files.page.url, `${u} came again`);
    await startGame(page);
    await context.close();
  } finally {
    copySite(webDir, served);
    fs.rmSync(resources, { recursive: true, force: true });
    fs.rmSync(second, { recursive: true, force: true });
  }
});

test("no page of the app wrote a console error", () => {
  assert.deepStrictEqual(errors, []);
});
