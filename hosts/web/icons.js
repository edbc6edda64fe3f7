// The installed app's icon, drawn from the game's own art: the middle of the title's background
// with its play button over it, box-filtered down to the icon's size.
"use strict";
const fs = require("fs");
const path = require("path");
const { decodePng, encodePng } = require("./png.js");

const kBackground = "main_ipadBG.png", kButton = "main_play.png";
const kButtonShare = 0.62;  // of the icon's side

// The mean of the source pixels under each target pixel (source square `side` at x0, y0).
function shrink(src, x0, y0, side, size) {
  const out = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const sx0 = Math.floor(x0 + (x * side) / size), sx1 = Math.max(sx0 + 1, Math.floor(x0 + ((x + 1) * side) / size));
      const sy0 = Math.floor(y0 + (y * side) / size), sy1 = Math.max(sy0 + 1, Math.floor(y0 + ((y + 1) * side) / size));
      const sum = [0, 0, 0, 0];
      let n = 0;
      for (let sy = sy0; sy < sy1; sy++)
        for (let sx = sx0; sx < sx1; sx++) {
          const i = (Math.min(sy, src.height - 1) * src.width + Math.min(sx, src.width - 1)) * 4;
          // Weighted by alpha, so transparent pixels lend no colour to the edge.
          const a = src.rgba[i + 3];
          for (let k = 0; k < 3; k++) sum[k] += src.rgba[i + k] * a;
          sum[3] += a;
          n++;
        }
      const o = (y * size + x) * 4;
      for (let k = 0; k < 3; k++) out[o + k] = sum[3] ? Math.round(sum[k] / sum[3]) : 0;
      out[o + 3] = Math.round(sum[3] / n);
    }
  return { width: size, height: size, rgba: out };
}

function makeIcon(resources, size) {
  const bg = decodePng(fs.readFileSync(path.join(resources, kBackground)));
  const button = decodePng(fs.readFileSync(path.join(resources, kButton)));
  const side = Math.min(bg.width, bg.height);
  const icon = shrink(bg, (bg.width - side) / 2, (bg.height - side) / 2, side, size);
  const b = Math.round(size * kButtonShare), off = Math.round((size - b) / 2);
  const top = shrink(button, 0, 0, Math.min(button.width, button.height), b);
  for (let y = 0; y < b; y++)
    for (let x = 0; x < b; x++) {
      const s = (y * b + x) * 4, d = ((y + off) * size + x + off) * 4, a = top.rgba[s + 3] / 255;
      for (let k = 0; k < 3; k++) icon.rgba[d + k] = Math.round(top.rgba[s + k] * a + icon.rgba[d + k] * (1 - a));
      icon.rgba[d + 3] = 255;
    }
  for (let i = 3; i < icon.rgba.length; i += 4) icon.rgba[i] = 255;
  return encodePng(icon);
}

module.exports = { makeIcon };
