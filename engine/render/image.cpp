/*
 * Converts between PNG bytes and RGBA8 pixels in memory, with libpng doing the format work. A
 * decode checks the header's size before it allocates pixels, widens the file's format to four
 * 8-bit channels, reads the rows straight into the picture and premultiplies last. An encode
 * undoes the premultiplying on a copy and collects libpng's output in a vector. libpng reports
 * faults by a jump, not a return value: errorFn logs and jumps to the setjmp point of the running
 * call, which frees the libpng structs and returns nullopt.
 */
#include "engine/render/image.h"
#include "engine/core/log.h"

#include <png.h>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace sk {

namespace {
struct ReadCursor {
    const uint8_t* data;
    size_t size, pos;
};

// png_error does not return, so a read past the end of a cut-off file never reaches the memcpy.
void readFn(png_structp png, png_bytep out, png_size_t n) {
    auto* c = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (c->pos + n > c->size) png_error(png, "truncated");
    std::memcpy(out, c->data + c->pos, n);
    c->pos += n;
}

// libpng requires that an error handler never return to it, hence the jump.
void errorFn(png_structp png, png_const_charp msg) {
    log("[png] %s", msg);
    png_longjmp(png, 1);
}
void warnFn(png_structp, png_const_charp) {}

void writeFn(png_structp png, png_bytep in, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + n);
}
void flushFn(png_structp) {}

constexpr int kMaxSide = 16384;
// 16 Mpx (64 MiB of RGBA, a 4096 x 4096 texture): far above any picture the game ships, and
// what a phone can spare; a header asking for more is refused before anything is allocated.
// (A 1-bit file packs 32 pixels of RGBA into each byte, so the file-size bound alone is not enough.)
constexpr uint64_t kMaxPixels = 4096ull * 4096ull;
// Deflate cannot pack more than 1032 bytes into one (a 258-byte match in two bits), so a file
// whose rows could not fit in its own bytes at that ratio is lying about its size.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Why a header's size is refused, or null when it is plausible for a file of `fileSize` bytes.
const char* implausibleSize(png_uint_32 w, png_uint_32 h, int depth, int type, size_t fileSize) {
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return "unsupported size";
    const int channels = type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : type == PNG_COLOR_TYPE_RGB ? 3
                         : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // The smallest the decompressed rows can be: one filter byte per row plus the packed pixels.
    const uint64_t rowBytes = ((uint64_t)w * channels * depth + 7) / 8 + 1;
    // A 4096 x 4096 RGBA picture at depth 8 has rows of 16,385 bytes, 67,112,960 in all; divided
    // by 1032 that gives 65,031, so a file with fewer bytes is refused.
    if (rowBytes * h / kMaxDeflateRatio > fileSize) return "size larger than the file can hold";
    if ((uint64_t)w * h > kMaxPixels) return "too many pixels";
    return nullptr;
}
}  // namespace

std::optional<std::pair<int, int>> readPngSize(const uint8_t* data, size_t size) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are the signature (8), the chunk length (4), the chunk type (4), the width (4)
    // and the height (4).
    if (size < 24 || std::memcmp(data, sig, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return std::nullopt;
    auto be = [&](size_t o) {
        return (int)((uint32_t)data[o] << 24 | (uint32_t)data[o + 1] << 16 | (uint32_t)data[o + 2] << 8 | data[o + 3]);
    };
    int w = be(16), h = be(20);
    // A stored value with its top bit set becomes negative in the cast and is refused here along
    // with zero.
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::make_pair(w, h);
}

std::optional<Image> decodePng(const uint8_t* data, size_t size, bool premultiply) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        log("[png] not a PNG (%zu bytes)", size);
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorFn, warnFn);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    // Declared ahead of the setjmp point, so a jump back stays inside their scope and the return
    // there still destroys them.
    Image img;
    std::vector<png_bytep> rows;
    ReadCursor cur{data, size, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &cur, readFn);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    if (const char* why = implausibleSize(w, h, depth, type, size)) {
        log("[png] %s: %ux%u in %zu bytes", why, (unsigned)w, (unsigned)h, size);
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    // Together these conversions make each row w * 4 bytes, which the buffer and row pointers
    // below rely on. `type` and `depth` keep describing the file, not the converted rows.
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Opaque alpha is added only when neither the colour type nor a tRNS chunk supplies one.
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow the conversions and precede the reading, since it puts them into effect.
    png_read_update_info(png, info);
    img.width = (int)w;
    img.height = (int)h;
    img.rgba.resize((size_t)w * h * 4);
    rows.resize(h);
    // The row pointers lead into img.rgba, so it must not be resized until the read is over.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = img.rgba.data() + (size_t)y * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    img.premultiplied = premultiply;
    if (premultiply) {
        for (size_t i = 0; i < img.rgba.size(); i += 4) {
            unsigned a = img.rgba[i + 3];
            // Adding 127 rounds to nearest: colour 200 at alpha 128 gives 25,727 / 255 = 100.
            for (int k = 0; k < 3; ++k) img.rgba[i + k] = (uint8_t)((img.rgba[i + k] * a + 127) / 255);
        }
    }
    return img;
}

std::optional<std::vector<uint8_t>> encodePng(const Image& src) {
    if (src.empty() || src.rgba.size() < (size_t)src.width * src.height * 4) return std::nullopt;
    std::vector<uint8_t> pixels = src.rgba;
    if (src.premultiplied) {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            unsigned a = pixels[i + 3];
            // Alpha 0 would divide by zero and has no colour to recover; at 255 both forms are
            // equal.
            if (a == 0 || a == 255) continue;
            // Colour 100 at alpha 128 gives 25,564 / 128 = 199, so a value that began as 200 can
            // come back one lower. The cap matters for a colour above its alpha: 200 at alpha 100
            // would give 510.
            for (int k = 0; k < 3; ++k) pixels[i + k] = (uint8_t)std::min(255u, (pixels[i + k] * 255u + a / 2) / a);
        }
    }
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorFn, warnFn);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(src.height);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, writeFn, flushFn);
    png_set_IHDR(png, info, src.width, src.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < src.height; ++y) rows[y] = pixels.data() + (size_t)y * src.width * 4;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool savePng(const Image& img, const std::string& path) {
    auto bytes = encodePng(img);
    if (!bytes) {
        log("[png] cannot encode %s", path.c_str());
        return false;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char*)bytes->data(), (std::streamsize)bytes->size());
    // Closing before the test pushes out buffered bytes, so a failure in that last write is
    // noticed too.
    f.close();
    if (!f) {
        log("[png] cannot write %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace sk
