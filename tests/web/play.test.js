// The page played as a child on a tablet plays it, on the game's own clock with real Web Audio:
// mouse and touch through level 1's first steps, with the WebGL context lost and given back on
// the title and in the level; the back key (Escape and Backspace); the window resized and its
// pixel ratio changed in the middle of the level; the page hidden and shown again; the picture's
// shape in wide, square and tall windows at ratio 1 and 2; the loading bar's bytes; and the
// message for a browser without WebGL. Run by scripts/web-test.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const { serve } = require("../../hosts/web/serve.js");
const { launch } = require("./browser.js");
const { openPlayer, pause } = require("./player.js");
const { decodePng } = require("./png.js");

const webDir = process.env.SK_WEB_DIR;

// Design points, as the replays in docs/replays tap them (level 1 is squeezed to 0.8 about x = 512).
const PLAY = [845, 673];         // the title's play button
const BOAT_SITE = [265, 110];    // level 1's site on the level screen
const GREEN = [668.8, 107];      // level 1's green button
const RED = [182.4, 157];        // level 1's red handle
const WHEEL = [496.8, 151];      // level 1's steering wheel
// What the game waits before it takes input, in seconds of its own clock after the scene comes
// up: the title's play button (it slides in for 1.7 s), the level screen's sites, level 1's
// touches and back key, the level screen's back key.
const TITLE_READY = 2, LEVEL_SCREEN_READY = 0.5, LEVEL1_TOUCH = 3.3, LEVEL1_BACK = 5.3, LEVEL_SCREEN_BACK = 5.3;

let server, base, chrome;
const players = [];  // every page opened, for the console check at the end

test.before(async () => {
  server = await serve(webDir, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  chrome = await launch();
});
test.after(async () => {
  if (chrome) await chrome.close();
  if (server) server.close();
});

async function open(query, options) {
  const p = await openPlayer(chrome.browser, `${base}?seed=1${query || ""}`, options);
  players.push(p);
  return p;
}

// Taps a point and waits for what it must do: a scene shown, a sound started, or both.
async function tapAnswers(p, point, { scene, sound }) {
  const before = await p.mark();
  await p.tap(...point);
  if (sound) await p.waitSound(sound, before);
  if (scene) await p.waitScene(scene);
}

// How many colours the page shows (in steps of 16 per channel): a canvas left undrawn shows one.
async function colours(p) {
  const { rgba } = decodePng(Buffer.from(await p.page.screenshot({ type: "png" })));
  const seen = new Set();
  for (let i = 0; i < rgba.length; i += 4) seen.add((rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | rgba[i + 2] >> 4);
  return seen.size;
}

for (const by of ["mouse", "touch"]) {
  test(`by ${by}: title, level screen and level 1's first steps, with the WebGL context lost on the title and in the level`, async () => {
    const p = await open("", { by });
    await p.start();
    await p.waitScene("Main_Screen");
    await p.loseContext();
    await p.waitGameTime(TITLE_READY);
    await tapAnswers(p, PLAY, { sound: "particle 1.mp3", scene: "Level_screen" });
    await p.waitGameTime(LEVEL_SCREEN_READY);
    await tapAnswers(p, BOAT_SITE, { sound: "particle 1.mp3", scene: "phase_1" });
    await p.waitGameTime(LEVEL1_TOUCH);
    await p.loseContext();
    await tapAnswers(p, GREEN, { sound: "Green Button Tap.mp3" });
    await tapAnswers(p, RED, { sound: "Handle move down.mp3" });
    // The engine runs: the wheel turns, and it has its sound.
    const before = await p.mark();
    await p.drag(WHEEL, [WHEEL[0] + 64, WHEEL[1]]);
    await p.waitSound("Boa Wheel move Left & Right.mp3", before);
    // The picture came back after the loss.
    const shown = await colours(p);
    assert.ok(shown > 100, `level 1 shows ${shown} colours after the context came back`);
    await p.page.close();
  });
}

test("Backspace and Escape are the back key: level 1 to the level screen, then to the title", async () => {
  const p = await open("&level=1");
  await p.start();
  await p.waitScene("phase_1");
  await p.waitGameTime(LEVEL1_BACK);
  const url = p.page.url();
  await p.page.keyboard.press("Backspace");
  await p.waitScene("Level_screen");
  await p.waitGameTime(LEVEL_SCREEN_BACK);
  await p.page.keyboard.press("Escape");
  await p.waitScene("Main_Screen");
  assert.strictEqual(p.page.url(), url, "Backspace never leaves the page");
  await p.page.close();
});

test("a resize and a new pixel ratio in the middle of level 1: the canvas follows and taps land", async () => {
  const p = await open("&level=1");
  await p.start();
  await p.waitScene("phase_1");
  await p.waitGameTime(LEVEL1_TOUCH);
  await p.page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await p.page.waitForFunction(() => Module.canvas.width === 960 && Module.canvas.height === 720, { timeout: 30000 });
  await tapAnswers(p, GREEN, { sound: "Green Button Tap.mp3" });
  // Only the ratio changes: the window keeps its size, so no resize tells the page.
  await p.page.evaluate(() => { window.skResized = false; addEventListener("resize", () => { window.skResized = true; }); });
  await p.page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 2 });
  await p.page.waitForFunction(() => Module.canvas.width === 1920 && Module.canvas.height === 1440, { timeout: 30000 });
  await tapAnswers(p, RED, { sound: "Handle move down.mp3" });
  assert.strictEqual(await p.page.evaluate(() => window.skResized), false, "the new ratio came without a resize");
  await p.page.close();
});

test("hidden means quiet: the AudioContext is suspended while the page is hidden, and it plays on once shown", async () => {
  const p = await open("");
  await p.start();
  await p.waitScene("Main_Screen");
  await p.waitGameTime(TITLE_READY);
  const state = () => p.page.evaluate(() => Module.skAudioContext.state);
  assert.strictEqual(await state(), "running");
  await p.setHidden(true);
  await p.page.waitForFunction(() => Module.skAudioContext.state === "suspended", { timeout: 30000, polling: 20 });
  await p.setHidden(false);
  await p.page.waitForFunction(() => Module.skAudioContext.state === "running", { timeout: 30000, polling: 20 });
  await tapAnswers(p, PLAY, { sound: "particle 1.mp3", scene: "Level_screen" });
  await p.page.close();
});

// The canvas is the largest 4:3 box of the window, centred; its pixels follow the ratio.
const windows = [[800, 600], [1920, 1080], [768, 1024]].flatMap(([width, height]) => [1, 2].map((ratio) => ({ width, height, ratio })));
for (const w of windows) {
  test(`the picture keeps its shape in a ${w.width}x${w.height} window at ratio ${w.ratio}, and its play button answers`, async () => {
    const p = await open("", { viewport: { width: w.width, height: w.height, deviceScaleFactor: w.ratio } });
    await p.start();
    await p.waitScene("Main_Screen");
    await p.waitGameTime(TITLE_READY);
    const box = await p.page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      const corner = document.elementFromPoint(1, 1);
      return { left: r.left, top: r.top, width: r.width, height: r.height, pixels: [Module.canvas.width, Module.canvas.height],
               cornerIsPage: corner === document.body, page: getComputedStyle(document.body).backgroundColor };
    });
    const width = Math.min(w.width, (w.height * 4) / 3), height = Math.min(w.height, (w.width * 3) / 4);
    const near = (a, b) => Math.abs(a - b) < 1;
    assert.ok(near(box.width, width) && near(box.height, height), `canvas ${box.width}x${box.height}, want ${width}x${height}`);
    assert.ok(near(box.left, (w.width - width) / 2) && near(box.top, (w.height - height) / 2), `canvas at ${box.left},${box.top}`);
    assert.deepStrictEqual(box.pixels, [Math.round(width * w.ratio), Math.round(height * w.ratio)]);
    if (width < w.width || height < w.height) {
      assert.ok(box.cornerIsPage, "the window's corner beside the picture is the page");
      assert.strictEqual(box.page, "rgb(29, 78, 99)");
    }
    await tapAnswers(p, PLAY, { sound: "particle 1.mp3", scene: "Level_screen" });
    await p.page.close();
  });
}

test("the loading bar counts the bytes as they arrive against the real total", async () => {
  // The first download: the glue, the wasm and the first pack, as the build wrote them.
  const first = fs.readdirSync(webDir).filter((f) => /^bramblewick(-core)?\.[0-9a-f]{16}\.(js|wasm|data)$/.test(f));
  assert.strictEqual(first.length, 3, first.join(", "));
  const total = first.reduce((sum, f) => sum + fs.statSync(path.join(webDir, f)).size, 0);
  const context = await chrome.browser.createBrowserContext();
  const page = await context.newPage();
  // A link of 16 Mbit/s: the first download takes a second or so, in many steps.
  await page.emulateNetworkConditions({ download: 2e6, upload: 1e6, latency: 20 });
  await page.evaluateOnNewDocument(() => {
    window.skBar = [];
    addEventListener("DOMContentLoaded", () => {
      const fill = document.getElementById("fill"), status = document.getElementById("status");
      new MutationObserver(() => window.skBar.push({ width: parseFloat(fill.style.width) || 0, text: status.textContent }))
        .observe(document.getElementById("cover"), { attributes: true, childList: true, subtree: true, characterData: true });
    });
  });
  await page.goto(base, { waitUntil: "load" });
  await page.waitForSelector("#start", { visible: true, timeout: 60000 });
  const bar = await page.evaluate(() => window.skBar);
  const widths = bar.map((b) => b.width);
  const steps = new Set(widths.filter((x) => x > 0 && x < 100)).size;
  assert.ok(steps >= 10, `the bar moved in ${steps} steps: ${widths.join(" ")}`);
  assert.ok(widths.every((x, i) => i === 0 || x >= widths[i - 1]), `the bar went back: ${widths.join(" ")}`);
  const mb = (total / 1048576).toFixed(1);
  const lines = bar.map((b) => b.text).filter((t) => t.startsWith("Loading… "));
  assert.strictEqual(lines[lines.length - 1], `Loading… ${mb} of ${mb} MB`);
  assert.ok(lines.every((t) => new RegExp(`^Loading… \\d+\\.\\d of ${mb} MB$`).test(t)), lines.join(" | "));
  assert.ok(new Set(lines).size >= 5, `the line changed ${new Set(lines).size} times`);
  await context.close();
});

test("without WebGL the message shows at once, and nothing large is downloaded", async () => {
  const noGl = await launch({ extraArgs: ["--disable-webgl"] });
  try {
    const page = await (await noGl.browser.createBrowserContext()).newPage();
    const asked = [];
    page.on("request", (r) => asked.push(path.basename(new URL(r.url()).pathname)));
    await page.goto(base, { waitUntil: "domcontentloaded" });
    assert.strictEqual(await page.$eval("#status", (e) => e.textContent), "This browser cannot show the game: it has no WebGL.");
    await pause(500);
    assert.ok(!(await page.$eval("#start", (e) => e.offsetParent !== null)), "no start button");
    assert.deepStrictEqual(asked.filter((n) => /\.(js|wasm|data)$/.test(n)), []);
  } finally {
    await noGl.close();
  }
});

test("no page of these plays wrote a console error", () => {
  assert.ok(players.length >= 10);
  const bad = players.flatMap((p) => p.consoleLines).filter((l) => l.type === "error" || l.type === "pageerror" || l.type === "requestfailed");
  assert.deepStrictEqual(bad, []);
});
