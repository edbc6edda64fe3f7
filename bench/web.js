// Browser figures, one "name: value unit" line each, in headless Chromium (WebGL on SwiftShader):
// the download sizes (raw and gzip); the time from navigation to the Play button and to the
// title online, on a link throttled to 4 Mbit/s through the DevTools protocol, and offline from
// the service worker's cache; the time from a tap on a level's site to the level on that link;
// the bytes over the wire on a first and on a repeat visit; the frames around the splash; and
// frames per second on the title and in every level against a plain page drawing 500 textured
// quads (bench/web_quads.html) in the same browser run. Run by bench/web.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { serve } = require("../hosts/web/serve.js");
const { launch, openGame } = require("../tests/web/browser.js");

const webDir = process.env.SK_WEB_DIR;
const line = (name, value, unit) => console.log(`${name}: ${value} ${unit}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kThrottle = { offline: false, latency: 20, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8 };
// Each level's site on the level screen (design units, y up; the screen is squeezed to 0.8 of its
// width about its middle) and the scene it starts.
const kSites = [
  [1, 265, 110, "phase_1"], [2, 603, 80, "phase_2"], [3, 721, 265, "View_3"], [4, 749, 600, "New_Plant_View"],
  [5, 495, 500, "phase_5"], [6, 226, 580, "phase_6"], [7, 234, 260, "Level7_Dirtcleaning"]];

function build() {
  const worker = fs.readFileSync(path.join(webDir, "sw.js"), "utf8");
  return JSON.parse(/self\.skBuild = (\{.*\});/.exec(worker)[1]);
}

function sizes(b) {
  const files = [["web_wasm", b.files.wasm.url], ["web_js", b.files.js.url], ["web_first_pack", b.packs.core.url]];
  for (const [name, file] of files) {
    const bytes = fs.readFileSync(path.join(webDir, file));
    line(`${name}_bytes`, bytes.length, "bytes");
    line(`${name}_gzip_bytes`, zlib.gzipSync(bytes, { level: 6 }).length, "bytes");
  }
  line("web_all_packs_bytes", Object.values(b.packs).reduce((n, p) => n + p.bytes, 0), "bytes");
}

// Bytes the server sent (bodies as they went over the wire, gzipped or not).
let sent = 0;
function countBytes(server) {
  server.on("request", (req, res) => {
    const end = res.end;
    res.end = function (body, ...rest) {
      if (body && body.length) sent += body.length;
      return end.call(this, body, ...rest);
    };
  });
}

async function newPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.skScenes = [];
    // Every page's frames, counted the same way, under a name no page uses (a page that kept its
    // own list under it would have each frame counted twice).
    window.skBenchFrames = [];
    const tick = (t) => { window.skBenchFrames.push(t); requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    const watch = setInterval(() => {
      if (!window.Module) return;
      clearInterval(watch);
      const before = Module.onScene;
      Module.onScene = (n) => { window.skScenes.push({ n, t: performance.now() }); if (before) before(n); };
    }, 0);
  });
  return { context, page };
}

// Navigation to the Play button and to the title (Play pressed as soon as it shows), in ms.
async function toTitle(page, reload) {
  if (reload) await page.reload({ waitUntil: "domcontentloaded" });
  else await page.goto(base + "?mute=1", { waitUntil: "domcontentloaded" });
  await page.waitForSelector("#start", { visible: true, timeout: 120000 });
  await page.click("#start");
  await page.waitForFunction(() => window.skTimes.title, { timeout: 120000, polling: 20 });
  return page.evaluate(() => ({ ready: window.skTimes.ready, title: window.skTimes.title }));
}

async function tap(page, x, y) {
  await page.mouse.move(x, 768 - y);
  await page.mouse.down();
  await sleep(60);
  await page.mouse.up();
}

const lastScene = (page) => page.evaluate(() => (window.skScenes[window.skScenes.length - 1] || {}).n);

// On the throttled link, a first visit: the title, the play button, then level `n`'s site; the
// time from the tap to the level's first scene change, in ms.
async function levelOnSlowLink(browser, [n, x, y, want]) {
  const { context, page } = await newPage(browser);
  const cdp = await page.createCDPSession();
  await cdp.send("Network.emulateNetworkConditions", kThrottle);
  await toTitle(page);
  await sleep(1500);
  await tap(page, 845, 673);
  await page.waitForFunction(() => window.skScenes.some((s) => s.n === "Level_screen"), { timeout: 30000 });
  await sleep(1000);
  const at = await page.evaluate(() => performance.now());
  await tap(page, x, y);
  await page.waitForFunction((w) => window.skScenes.some((s) => s.n === w), { timeout: 30000, polling: 20 }, want)
    .catch(() => {});
  const r = await page.evaluate((w) => (window.skScenes.find((s) => s.n === w) || {}).t, want);
  const got = await lastScene(page);
  await context.close();
  if (!r) throw new Error(`the tap on level ${n}'s site gave ${got}, not ${want}`);
  return r - at;
}

function fps(frames, fromMs, toMs = Infinity) {
  const f = frames.filter((t) => t >= fromMs && t <= toMs);
  return f.length > 1 ? ((f.length - 1) * 1000) / (f[f.length - 1] - f[0]) : 0;
}

// Frames per second of a page from 3 s after it starts, for `seconds`.
async function pageFps(browser, url, seconds, startGame) {
  const { context, page } = await newPage(browser);
  await page.goto(url, { waitUntil: "load" });
  let from = await page.evaluate(() => performance.now());
  if (startGame) {
    await page.waitForSelector("#start", { visible: true, timeout: 60000 });
    await page.click("#start");
    await page.waitForFunction(() => window.skTimes.firstFrame, { timeout: 60000 });
    from = await page.evaluate(() => window.skTimes.start);
  }
  await sleep((3 + seconds) * 1000);
  const frames = await page.evaluate(() => window.skBenchFrames.slice());
  const times = await page.evaluate(() => window.skTimes || {});
  await context.close();
  return { fps: fps(frames, from + 3000, from + 3000 + seconds * 1000), frames, times };
}

let base;
(async () => {
  const b = build();
  sizes(b);
  const server = await serve(webDir, 0, __dirname);
  countBytes(server);
  base = `http://127.0.0.1:${server.address().port}/`;
  const chrome = await launch();
  try {
    // Online, first visit; then the same browser again (the worker's cache), then offline.
    {
      const { context, page } = await newPage(chrome.browser);
      sent = 0;
      const t = await toTitle(page);
      line("web_load_to_start_button_ms", t.ready.toFixed(0), "ms");
      line("web_load_to_title_ms", t.title.toFixed(0), "ms");
      await page.waitForFunction(() => Module.skWorkerRegistered && navigator.serviceWorker.controller,
                                 { timeout: 120000, polling: 100 });
      line("web_first_visit_bytes", sent, "bytes");
      sent = 0;
      const again = await toTitle(page, true);
      await page.waitForFunction(() => Module.skWorkerRegistered, { timeout: 120000, polling: 100 });
      line("web_repeat_visit_bytes", sent, "bytes");
      line("web_repeat_load_to_title_ms", again.title.toFixed(0), "ms");
      await page.setOfflineMode(true);
      const off = await toTitle(page, true);
      line("web_offline_load_to_start_button_ms", off.ready.toFixed(0), "ms");
      line("web_offline_load_to_title_ms", off.title.toFixed(0), "ms");
      await context.close();
    }
    // The throttled link, first visits.
    {
      const { context, page } = await newPage(chrome.browser);
      const cdp = await page.createCDPSession();
      await cdp.send("Network.emulateNetworkConditions", kThrottle);
      const t = await toTitle(page);
      line("web_4mbit_load_to_start_button_ms", t.ready.toFixed(0), "ms");
      line("web_4mbit_load_to_title_ms", t.title.toFixed(0), "ms");
      await context.close();
    }
    let worst = 0;
    for (const site of kSites) {
      const ms = await levelOnSlowLink(chrome.browser, site);
      worst = Math.max(worst, ms);
      line(`web_4mbit_tap_to_level${site[0]}_ms`, ms.toFixed(0), "ms");
    }
    line("web_4mbit_tap_to_level_worst_ms", worst.toFixed(0), "ms");

    // The splash and the title's frames.
    const title = await pageFps(chrome.browser, `${base}?mute=1`, 8, true);
    const t = title.times;
    const gaps = [];
    for (let i = 1; i < title.frames.length; i++) gaps.push({ at: title.frames[i], ms: title.frames[i] - title.frames[i - 1] });
    const longest = (list) => list.reduce((m, g) => Math.max(m, g.ms), 0).toFixed(1);
    line("web_splash_longest_frame_ms", longest(gaps.filter((g) => g.at > t.firstFrame + 1 && g.at < t.title - 1)), "ms");
    line("web_title_change_frame_ms", longest(gaps.filter((g) => g.at >= t.title - 1 && g.at <= t.title + 40)), "ms");

    // Frame rates against the plain page, measured between the game's pages so both see the
    // same machine.
    const plain = [];
    const measurePlain = async () => plain.push((await pageFps(chrome.browser, `${base}files/web_quads.html`, 6, false)).fps);
    await measurePlain();
    const results = [["title", title.fps]];
    for (let n = 1; n <= 7; n++) {
      results.push([`level${n}`, (await pageFps(chrome.browser, `${base}?mute=1&level=${n}`, 8, true)).fps]);
      if (n % 3 === 0) await measurePlain();
    }
    await measurePlain();
    const yardstick = plain.reduce((a, v) => a + v, 0) / plain.length;
    line("web_plain_500_quads_fps", yardstick.toFixed(1), "fps");
    for (const [name, f] of results) {
      line(`web_${name}_fps`, f.toFixed(1), "fps");
      line(`web_${name}_fps_over_plain_page`, (f / yardstick).toFixed(2), "x");
    }
  } finally {
    await chrome.close();
    server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
