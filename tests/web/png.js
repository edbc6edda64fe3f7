// Compares two pictures pixel by pixel; PNGs are read with the page build's own reader.
"use strict";
const { decodePng } = require("../../hosts/web/png.js");

// Mean absolute difference per channel (0..255) and the share of pixels where some channel
// differs by more than `threshold`.
function comparePictures(a, b, threshold = 24) {
  if (a.width !== b.width || a.height !== b.height) return { sizeDiffers: true, mean: 255, share: 1 };
  let sum = 0, off = 0;
  for (let p = 0; p < a.width * a.height; p++) {
    let worst = 0;
    for (let k = 0; k < 3; k++) {
      const d = Math.abs(a.rgba[p * 4 + k] - b.rgba[p * 4 + k]);
      sum += d;
      if (d > worst) worst = d;
    }
    if (worst > threshold) off++;
  }
  return { sizeDiffers: false, mean: sum / (a.width * a.height * 3), share: off / (a.width * a.height) };
}

module.exports = { decodePng, comparePictures };
