// What of a picture can show under the usual blending, so a backend can draw less of it: whether
// every texel is opaque (then blending changes nothing and can be switched off), and the
// rectangle of texels that are not all zero, grown by one texel for linear filtering (all-zero
// premultiplied texels add nothing where the destination factor keeps what is there, so a quad
// can be clipped to that rectangle). Both leave every drawn pixel as it was, to the bit, where
// the quad itself is drawn whole (a smaller quad moves texture coordinates by rounding);
// software GL (SwiftShader in a browser) pays for every pixel filled and blended.
#pragma once
#include "engine/render/image.h"
#include "engine/render/renderer.h"

namespace sk {

struct PictureCoverage {
    bool opaque = false;                   ///< every texel has alpha 255
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  ///< texture coordinates that can show (u1 <= u0: none)
};

/// Scans premultiplied RGBA pixels (rows top first, as texture coordinates run).
PictureCoverage measureCoverage(const Image& premultiplied);
/// The same for rows [fromRow, toRow) only (a picture sent in bands), in the whole picture's
/// texture coordinates; merged band by band (mergeCoverage, from noCoverage()) it gives what
/// measureCoverage gives for the whole.
PictureCoverage measureCoverage(const Image& premultiplied, int fromRow, int toRow);
/// Opaque, and nothing visible: what a picture's bands are merged into.
PictureCoverage noCoverage();
void mergeCoverage(PictureCoverage& into, const PictureCoverage& band);

/// Whether a picture's transparent texels leave the destination as it is under `blend`.
bool transparentAddsNothing(BlendFunc blend);

/// A quad that shows an axis-aligned rectangle of its texture through an affine map (a sprite,
/// turned, scaled or flipped) and has one colour: shrunk to the part of that rectangle that can
/// show, into `out` (the bounds a backend clips the whole quad to). Returns 1 when `out` holds the smaller quad, 0 when the quad stays as it is,
/// -1 when nothing of it can show.
int trimQuad(const Vertex in[4], const PictureCoverage& coverage, Vertex out[4]);

}  // namespace sk
