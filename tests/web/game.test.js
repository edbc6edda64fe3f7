// The browser build in real headless Chromium (WebGL 1 on SwiftShader), held to the desktop
// runner: the same pixels on the title, the same trace for a level's replay, a store that
// survives a reload, a WebGL context loss the game comes back from, sound on Web Audio, and no
// console error on any page. Run by scripts/web-test, which passes the build folders.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { serve } = require("../../hosts/web/serve.js");
const { launch, openGame, play, readFile } = require("./browser.js");
const { decodePng, comparePictures } = require("./png.js");

const webDir = process.env.SK_WEB_DIR;           // the page, glue, wasm and package
const desktop = process.env.BRAMBLEWICK_EXE;     // the desktop runner
const sourceDir = path.resolve(__dirname, "../..");

let server, base, chrome, filesDir;
const pages = [];  // every page opened, for the console check at the end

test.before(async () => {
  filesDir = tmpDir("files");  // the replays the page fetches
  server = await serve(webDir, 0, filesDir);
  base = `http://127.0.0.1:${server.address().port}/`;
  chrome = await launch();
});
test.after(async () => {
  if (chrome) await chrome.close();
  if (server) server.close();
  if (filesDir) fs.rmSync(filesDir, { recursive: true, force: true });
});

function tmpDir(name) { return fs.mkdtempSync(path.join(os.tmpdir(), `sk-web-${name}-`)); }

// Runs the desktop runner headless in its own folder; returns the folder.
function runDesktop(name, replayText, extra = []) {
  const dir = tmpDir(name);
  fs.writeFileSync(path.join(dir, "script.replay"), replayText);
  execFileSync(desktop, ["--headless", "--seed", "1", "--replay", "script.replay", "--trace", "trace.txt",
                         "--data", path.join(dir, "data"), ...extra],
               { cwd: dir, stdio: "ignore", env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0" } });
  return dir;
}

// Plays a replay through the page, as the desktop runner would; returns the page.
let replays = 0;
async function runWeb(replayText, query = "", viewport) {
  const name = `script${++replays}.replay`;
  fs.writeFileSync(path.join(filesDir, name), replayText);
  const opened = await openGame(chrome.browser, `${base}?replay=/files/${name}&seed=1${query}`, viewport);
  pages.push(opened);
  return opened;
}

// Trace lines that say which host ran them differ by design; everything else must not.
function gameLines(trace) {
  return trace.split("\n").filter((l) => l && !/ runner\.start /.test(l) && !/ log "\[(runner|web|egl)\]/.test(l));
}

test("the title's pixels match the desktop's at the same game time", async () => {
  const script = "3.0 screenshot title.png\n3.0 quit\n";
  const desk = runDesktop("title", script);
  const { page } = await runWeb(script);
  await play(page);
  const web = decodePng(await readFile(page, "title.png"));
  const want = decodePng(fs.readFileSync(path.join(desk, "title.png")));
  const d = comparePictures(web, want);
  assert.ok(!d.sizeDiffers, `sizes ${web.width}x${web.height} and ${want.width}x${want.height}`);
  assert.ok(d.mean < 1.5 && d.share < 0.01, `mean difference ${d.mean.toFixed(3)}, ${(100 * d.share).toFixed(2)} % of pixels off`);
  // Same game, same clock: the traces agree too.
  assert.deepStrictEqual(gameLines(await readFile(page, "/trace.txt", "utf8")),
                         gameLines(fs.readFileSync(path.join(desk, "trace.txt"), "utf8")));
});

test("a level's replay through the page gives the desktop's trace", async () => {
  const script = fs.readFileSync(path.join(sourceDir, "docs/replays/level4.replay"), "utf8");
  // A quarter of the pixels: the trace does not depend on them, and software GL is slow.
  const desk = runDesktop("level4", script, ["--level", "4", "--size", "512x384"]);
  const { page } = await runWeb(script, "&level=4&steps=8", { width: 512, height: 384 });
  await play(page);
  const web = gameLines(await readFile(page, "/trace.txt", "utf8"));
  const want = gameLines(fs.readFileSync(path.join(desk, "trace.txt"), "utf8"));
  assert.ok(want.some((l) => / scene New_Plant_View$/.test(l)), "the desktop trace plays level 4");
  assert.deepStrictEqual(web, want);
});

test("the store survives a reload of the page", async () => {
  // The host's "ad available" callback writes a key and flushes the store.
  const { page } = await runWeb("1.0 host isAdColonyAdAvailable\n1.5 quit\n");
  await play(page);
  await page.waitForFunction(() => Module.skSync && Module.skSync.count > 0 && !Module.skSync.running);
  const before = await readFile(page, "/data/store.txt", "utf8");
  assert.match(before, /^bool isAdColonyAdAvailable=1 [0-9a-f]{8}$/m);
  await page.reload({ waitUntil: "load" });
  await page.waitForSelector("#start", { visible: true });
  assert.strictEqual(await readFile(page, "/data/store.txt", "utf8"), before);
});

test("after a WebGL context loss the game draws the same pixels again", async () => {
  const script = "2.0 screenshot before.png\n4.0 screenshot after.png\n4.0 quit\n";
  const plain = await runWeb(script);
  await play(plain.page);
  const want = decodePng(await readFile(plain.page, "after.png"));

  const { page } = await runWeb(script);
  await page.click("#start");
  await page.waitForFunction(() => FS.analyzePath("/before.png").exists, { polling: 10 });
  // While the context is gone no frame runs, so the game clock waits for it.
  await page.evaluate(() => {
    const gl = Module.canvas.getContext("webgl");
    const lose = gl.getExtension("WEBGL_lose_context");
    lose.loseContext();
    return new Promise((done) => setTimeout(() => { lose.restoreContext(); done(); }, 200));
  });
  await page.waitForFunction(() => Module.skDone, { polling: 50 });
  const d = comparePictures(decodePng(await readFile(page, "after.png")), want);
  assert.ok(d.mean < 0.5 && d.share < 0.002, `mean difference ${d.mean.toFixed(3)}, ${(100 * d.share).toFixed(2)} % of pixels off`);
  const trace = await readFile(page, "/trace.txt", "utf8");
  assert.match(trace, /log "\[web\] the WebGL context is back"/);
  assert.match(trace, /notify name="event_come_to_foreground"/);
});

test("sound plays on Web Audio once the start button is pressed", async () => {
  const opened = await openGame(chrome.browser, `${base}?seed=1`);
  pages.push(opened);
  const { page } = opened;
  await page.click("#start");
  // The title's name sound at about 1 s, its music at 1.5 s, each decoded from its MP3.
  await page.waitForFunction(() => Module.skAudio && Module.skAudio.buffers["main screen.mp3"] &&
                             Object.values(Module.skAudio.voices).some((v) => v.id === 0 && v.src), { timeout: 30000 });
  const state = await page.evaluate(() => ({
    context: Module.skAudio.ctx.state,
    decoded: Object.keys(Module.skAudio.buffers).sort(),
    musicSeconds: Module.skAudio.buffers["main screen.mp3"].duration,
  }));
  assert.strictEqual(state.context, "running");
  assert.ok(state.decoded.includes("bramblewick.mp3"), state.decoded.join(", "));
  assert.ok(state.musicSeconds > 1, `music lasts ${state.musicSeconds} s`);
  // Hidden page: background; the game silences both volumes.
  await page.evaluate(() => { Object.defineProperty(document, "hidden", { value: true, configurable: true });
                              document.dispatchEvent(new Event("visibilitychange")); });
  const gains = await page.evaluate(() => [Module.skAudio.effects.gain.value, Module.skAudio.music.gain.value]);
  assert.deepStrictEqual(gains, [0, 0]);
});

test("no page wrote a console error", () => {
  assert.ok(pages.length >= 5);
  const bad = pages.flatMap((p) => p.consoleLines).filter((l) => l.type === "error" || l.type === "pageerror" || l.type === "requestfailed");
  assert.deepStrictEqual(bad, []);
});
