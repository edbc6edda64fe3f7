// Plays the game on the page's own clock the way a child does: taps and drags at design points
// (1024 x 768, origin bottom left, as the replays write them) with the mouse or a finger on the
// touch screen, wherever the canvas sits on the page. It keeps the scenes the game shows and the
// sounds Web Audio really starts (by file name), so a test can ask whether a tap answered.
"use strict";
const { openGame, waitGameTime } = require("./browser.js");

// Runs in the page before its own script: every Web Audio source that starts is named by the
// decoded file it plays.
function recordSounds() {
  window.skSounds = [];
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    const buffers = (window.Module && Module.skAudio && Module.skAudio.buffers) || {};
    window.skSounds.push(Object.keys(buffers).find((k) => buffers[k] === this.buffer) || "?");
    return start.apply(this, args);
  };
}

class Player {
  constructor(opened, by) {
    this.page = opened.page;
    this.consoleLines = opened.consoleLines;
    this.by = by;  // "mouse" or "touch"
  }

  async start() {
    await this.page.evaluate(() => {
      window.skScenes = [];
      const shown = Module.onScene;
      Module.onScene = (name) => { window.skScenes.push(name); shown(name); };
    });
    await this.page.click("#start");
  }

  // Where a design point is on the page, in CSS pixels.
  async at(x, y) {
    const r = await this.page.evaluate(() => {
      const b = Module.canvas.getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    return { x: r.left + (x / 1024) * r.width, y: r.top + ((768 - y) / 768) * r.height };
  }

  async tap(x, y) {
    const p = await this.at(x, y);
    if (this.by === "touch") await this.page.touchscreen.tap(p.x, p.y);
    else await this.page.mouse.click(p.x, p.y);
  }

  // Down at the first point, a few moves along the way, up at the last.
  async drag(from, to, steps = 4) {
    const a = await this.at(...from), b = await this.at(...to);
    const ts = this.page.touchscreen, mouse = this.page.mouse;
    if (this.by === "touch") await ts.touchStart(a.x, a.y);
    else { await mouse.move(a.x, a.y); await mouse.down(); }
    for (let i = 1; i <= steps; i++) {
      const x = a.x + ((b.x - a.x) * i) / steps, y = a.y + ((b.y - a.y) * i) / steps;
      if (this.by === "touch") await ts.touchMove(x, y);
      else await mouse.move(x, y);
      await pause(20);
    }
    if (this.by === "touch") await ts.touchEnd();
    else await mouse.up();
  }

  // How many scenes and sounds so far: what comes after is the answer to what follows.
  async mark() {
    return this.page.evaluate(() => ({ scenes: window.skScenes.length, sounds: window.skSounds.length }));
  }

  // Until the game's clock is `seconds` past the scene now showing.
  async waitGameTime(seconds) { await waitGameTime(this.page, seconds); }

  async waitScene(name, timeout = 60000) {
    await this.page.waitForFunction((n) => window.skScenes[window.skScenes.length - 1] === n,
                                    { timeout, polling: 50 }, name);
  }

  // The sounds started since a mark, once `name` is among them (an error after the timeout).
  async waitSound(name, since, timeout = 30000) {
    try {
      await this.page.waitForFunction((n, from) => window.skSounds.slice(from).includes(n),
                                      { timeout, polling: 50 }, name, since.sounds);
    } catch (e) {
      const heard = await this.page.evaluate((from) => window.skSounds.slice(from), since.sounds);
      throw new Error(`no "${name}" within ${timeout} ms; sounds started: ${JSON.stringify(heard)}`);
    }
  }

  // Loses the WebGL context as a tablet does in the background, gives it back after a while,
  // and returns once the game has drawn two frames on the new one.
  async loseContext(lostMs = 200) {
    await this.page.evaluate((ms) => new Promise((done) => {
      const lose = Module.canvas.getContext("webgl").getExtension("WEBGL_lose_context");
      Module.canvas.addEventListener("webglcontextrestored", () => {
        requestAnimationFrame(() => requestAnimationFrame(done));
      }, { once: true });
      lose.loseContext();
      setTimeout(() => lose.restoreContext(), ms);
    }), lostMs);
  }

  // The page's window minimised (the page hidden) or shown again, through the DevTools protocol.
  async setHidden(hidden) {
    const cdp = await this.page.createCDPSession();
    const { windowId } = await cdp.send("Browser.getWindowForTarget");
    await cdp.send("Browser.setWindowBounds", { windowId, bounds: { windowState: hidden ? "minimized" : "normal" } });
    await this.page.waitForFunction((h) => document.hidden === h, { timeout: 30000, polling: 20 }, hidden);
    await cdp.detach();
  }
}

// Opens the page (its start button showing) with the sounds recorded; `by` is how it is touched.
async function openPlayer(browser, url, { by = "mouse", viewport } = {}) {
  const view = viewport || { width: 1024, height: 768 };
  const opened = await openGame(browser, url, { ...view, hasTouch: by === "touch" }, (page) => page.evaluateOnNewDocument(recordSounds));
  return new Player(opened, by);
}

function pause(ms) { return new Promise((r) => setTimeout(r, ms)); }

module.exports = { openPlayer, pause };
