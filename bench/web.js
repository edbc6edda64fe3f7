// Browser figures, one "name: value unit" line each: the download sizes, the time from page load
// to the title's first frame, frames per second on the title and in level 5 in headless Chromium
// (WebGL on SwiftShader), and the frames around the splash, where the picture preload decodes a
// few pictures per frame on the page's one thread. Run by bench/web.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { serve } = require("../hosts/web/serve.js");
const { launch, openGame } = require("../tests/web/browser.js");

const webDir = process.env.SK_WEB_DIR;
const line = (name, value, unit) => console.log(`${name}: ${value} ${unit}`);

function sizes() {
  for (const [name, file] of [["web_wasm", "bramblewick.wasm"], ["web_data", "bramblewick.data"], ["web_js", "bramblewick.js"]]) {
    const bytes = fs.readFileSync(path.join(webDir, file));
    line(`${name}_bytes`, bytes.length, "bytes");
    line(`${name}_gzip_bytes`, zlib.gzipSync(bytes, { level: 9 }).length, "bytes");
  }
}

// Opens the page, presses start as soon as it shows, and keeps every animation frame's time.
async function run(browser, query, seconds) {
  const { page } = await openGame(browser, `${base}?${query}`);
  await page.evaluate(() => {
    window.skFrameTimes = [];
    const tick = (t) => { window.skFrameTimes.push(t); requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  await page.click("#start");
  await page.waitForFunction(() => window.skTimes.firstFrame, { timeout: 60000 });
  if (query.indexOf("level=") < 0) await page.waitForFunction(() => window.skTimes.title, { timeout: 60000 });
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const r = await page.evaluate(() => ({ times: window.skTimes, frames: window.skFrameTimes.slice() }));
  await page.close();
  return r;
}

function fps(frames, fromMs) {
  const f = frames.filter((t) => t >= fromMs);
  return f.length > 1 ? ((f.length - 1) * 1000) / (f[f.length - 1] - f[0]) : 0;
}

let base;
(async () => {
  sizes();
  const server = await serve(webDir, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  const chrome = await launch();
  try {
    const title = await run(chrome.browser, "mute=1", 8);
    const t = title.times;
    line("web_load_to_start_button_ms", (t.ready - t.load).toFixed(0), "ms");
    line("web_start_to_first_frame_ms", (t.firstFrame - t.start).toFixed(0), "ms");
    line("web_load_to_title_first_frame_ms", (t.title - t.load).toFixed(0), "ms");
    // The splash (the preload decodes a few pictures in each of its frames) and the change to
    // the title (the preload's leftovers are decoded then): the longest frame of each.
    const gaps = [];
    for (let i = 1; i < title.frames.length; i++) gaps.push({ at: title.frames[i], ms: title.frames[i] - title.frames[i - 1] });
    const longest = (list) => list.reduce((m, g) => Math.max(m, g.ms), 0).toFixed(1);
    line("web_splash_longest_frame_ms", longest(gaps.filter((g) => g.at > t.firstFrame + 1 && g.at < t.title - 1)), "ms");
    line("web_title_change_frame_ms", longest(gaps.filter((g) => g.at >= t.title - 1 && g.at <= t.title + 40)), "ms");
    line("web_title_steady_longest_frame_ms", longest(gaps.filter((g) => g.at > t.title + 1000)), "ms");
    line("web_title_fps", fps(title.frames, t.start + 3000).toFixed(1), "fps");
    const level5 = await run(chrome.browser, "mute=1&level=5", 8);
    line("web_level5_fps", fps(level5.frames, level5.times.start + 3000).toFixed(1), "fps");
  } finally {
    await chrome.close();
    server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
