// Starts Debian's headless Chromium (or the one in $CHROMIUM, or chromium on PATH) with WebGL on
// SwiftShader, and opens the game's page: every console line and page error is kept, the start
// button is clicked as a person would, and the game's file system can be read back.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return null;
}

async function launch({ width = 1024, height = 768, userDataDir, extraArgs = [] } = {}) {
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no chromium on PATH (scripts/setup --web installs it)");
  const args = [
    "--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--autoplay-policy=user-gesture-required", `--window-size=${width},${height}`,
    // Frames keep coming in a page that is not in front.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows",
  ];
  // Chromium refuses to start as root with its sandbox on; users are not root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  args.push(...extraArgs);
  const ownDir = !userDataDir;
  const dataDir = userDataDir || fs.mkdtempSync(path.join(os.tmpdir(), "sk-chromium-"));
  const browser = await puppeteer.launch({ executablePath, args, userDataDir: dataDir, headless: true,
                                           defaultViewport: { width, height, deviceScaleFactor: 1 } });
  return {
    browser, dataDir,
    async close() {
      await browser.close();
      if (ownDir) fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

// Opens the page in a browser context of its own (its own IndexedDB, so every game starts with
// an empty store, as the desktop runs do with a new data folder) and waits until its start
// button shows; returns the page and its console lines. `prepare(page)` runs before the page
// is loaded.
async function openGame(browser, url, viewport, prepare) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (viewport) await page.setViewport({ deviceScaleFactor: 1, ...viewport });
  if (prepare) await prepare(page);
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push({ type: m.type(), text: m.text() }));
  page.on("pageerror", (e) => consoleLines.push({ type: "pageerror", text: String(e) }));
  page.on("requestfailed", (r) => consoleLines.push({ type: "requestfailed", text: `${r.url()}: ${(r.failure() || {}).errorText}` }));
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("#start", { visible: true, timeout: 60000 });
  return { page, consoleLines };
}

// Clicks the start button, then waits until the game stops (a replay's quit) or `frames` frames.
async function play(page, { timeoutMs = 240000 } = {}) {
  await page.click("#start");
  await page.waitForFunction(() => window.Module && window.Module.skDone, { timeout: timeoutMs, polling: 100 });
}

// Until the game's own clock is `seconds` past the moment the scene now showing came up: what
// the game waits before it takes input (a button sliding in, a level's first touch) runs on that
// clock, which falls behind the page's when frames come slowly.
async function waitGameTime(page, seconds, timeout = 120000) {
  await page.waitForFunction((s) => Module.skScene !== undefined && Module._sk_web_clock() - Module.skSceneClock >= s,
                             { timeout, polling: 50 }, seconds);
}

async function readFile(page, name, encoding) {
  const data = await page.evaluate((n, enc) => {
    if (!FS.analyzePath(n).exists) return null;
    if (enc === "utf8") return FS.readFile(n, { encoding: "utf8" });
    return Array.from(FS.readFile(n));
  }, name, encoding || "binary");
  if (data === null) return null;
  return encoding === "utf8" ? data : Buffer.from(data);
}

module.exports = { launch, openGame, play, readFile, findChromium, waitGameTime };
