// What of a picture can show under the usual blending, so a backend can draw less of it: whether
// every texel is opaque (then blending changes nothing and can be switched off), the rectangle
// of texels that are not all zero, grown by one texel for linear filtering, and a coarse map of
// which cells of the picture hold any such texel (all-zero premultiplied texels add nothing where
// the destination factor keeps what is there, so a quad can be clipped to what can show). All of
// it leaves every drawn pixel as it was, to the bit, where the quad itself is drawn whole and
// only clipped (a smaller quad moves texture coordinates by rounding); software GL (SwiftShader
// in a browser) pays for every pixel filled.
#pragma once
#include "engine/render/image.h"

#include <cstdint>
#include <vector>

namespace sk {

struct BlendFunc;
struct Vertex;

/// The side of a coverage cell, in texels.
constexpr int kCoverageCell = 32;

struct PictureCoverage {
    bool opaque = false;                   ///< every texel has alpha 255
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  ///< texture coordinates that can show (u1 <= u0: none)
    /// Cells of kCoverageCell texels square, row by row from the picture's top row, each what
    /// is true of the cell's texels and the two texels around it (a filtered sample anywhere in
    /// a cell reads only those): kShows where one is not all zero (else nothing of the cell can
    /// show), kSeeThrough where one has alpha below 255 (else a sample there is opaque). No
    /// cells: not measured (a picture of one cell, or pixels that live on the GPU).
    static constexpr uint8_t kShows = 1, kSeeThrough = 2;
    int width = 0, height = 0;  ///< the picture's texels, for the cells
    int cellCols = 0, cellRows = 0;
    std::vector<uint8_t> cells;
    uint8_t cell(int col, int row) const { return cells[(size_t)row * (size_t)cellCols + (size_t)col]; }
    bool cellShows(int col, int row) const { return (cell(col, row) & kShows) != 0; }
    bool cellOpaque(int col, int row) const { return (cell(col, row) & kSeeThrough) == 0; }
};

/// Scans premultiplied RGBA pixels (rows top first, as texture coordinates run).
PictureCoverage measureCoverage(const Image& premultiplied);
/// Where a picture sent in bands of rows starts: opaque, nothing visible, no cell showing.
PictureCoverage noCoverage(const Image& premultiplied);
/// Adds rows [fromRow, toRow) to what `into` (from noCoverage) has seen; all bands measured,
/// in any order and of any size, it holds what measureCoverage gives for the whole picture.
void measureRows(const Image& premultiplied, int fromRow, int toRow, PictureCoverage& into);

/// Measures again the cells that read any texel of [x0, x1) x [y0, y1) (a part of the picture
/// that changed), so that `c`, with cells from measureCoverage, holds the cells of the picture
/// as it is now. Nothing else in `c` changes.
void remeasureCells(const Image& premultiplied, int x0, int y0, int x1, int y1, PictureCoverage& c);

/// Whether a picture's transparent texels leave the destination as it is under `blend`.
bool transparentAddsNothing(BlendFunc blend);

/// A quad that shows an axis-aligned rectangle of its texture through an affine map (a sprite,
/// turned, scaled or flipped) and has one colour: shrunk to the part of that rectangle that can
/// show, into `out` (the bounds a backend clips the whole quad to). Returns 1 when `out` holds the smaller quad, 0 when the quad stays as it is,
/// -1 when nothing of it can show.
int trimQuad(const Vertex* in, const PictureCoverage& coverage, Vertex* out);

/// Framebuffer pixels: x0, y0 inclusive, x1, y1 past the end, rows from the bottom.
struct PixelBox {
    int x0, y0, x1, y1;
    long area() const { return (long)(x1 - x0) * (y1 - y0); }
};
/// How design coordinates land on the framebuffer: pixel = (design - origin) * scale.
struct PixelMap {
    float originX, originY, scaleX, scaleY;
    int width, height;
};

/// For a quad of one colour, upright or turned by a quarter, flipped or not, whose picture has
/// cells: disjoint boxes of framebuffer pixels that hold every pixel of the quad whose sample can
/// read a cell that shows (empty cells left out, narrow gaps filled so that no box is worth less
/// than a draw call). False (boxes cleared) for any other quad.
bool coverBoxes(const Vertex* quad, const PictureCoverage& coverage, const PixelMap& map, std::vector<PixelBox>& boxes);

/// For such a quad: disjoint boxes of pixels inside it whose samples read only opaque cells (at
/// full vertex alpha, under a blend that keeps an opaque texel as it is, the quad replaces what
/// is under them). False (boxes cleared) for any other quad.
bool opaqueBoxes(const Vertex* quad, const PictureCoverage& coverage, const PixelMap& map, std::vector<PixelBox>& boxes);

}  // namespace sk
