/*
 * Turns the base64 text of a particle file's texture into an image: decode to bytes, inflate them
 * if they start with a gzip or zlib header, check the signature, then decode the PNG. Each stage
 * returns an empty optional on failure, and decodeEmbeddedImage logs which stage gave up under the
 * name it was passed.
 */
#include "engine/particles/embedded_image.h"
#include "engine/core/log.h"

#include <zlib.h>

#include <cstring>

namespace sk {

namespace {
int base64Digit(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;  // '-' and '_' are the URL-safe spellings
    if (c == '/' || c == '_') return 63;
    return -1;
}
}  // namespace

std::optional<std::vector<uint8_t>> decodeBase64(const std::string& text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int d = base64Digit(c);
        if (d < 0 || padding) return std::nullopt;  // no data after padding
        // acc holds the bits not yet written out. For "TW" (19, 22) it becomes 19 * 64 + 22 = 1238
        // with 12 bits; the top 8 give 77, and the low 4 bits, value 6, wait for the next digit.
        acc = (acc << 6) | (uint32_t)d;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back((uint8_t)(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // Complete groups leave 0 bits over, and final groups of two or three digits leave 4 or 2.
    // Only a single extra digit leaves 6.
    if (bits >= 6) return std::nullopt;  // a lone sixth of a byte: truncated text
    return out;
}

std::optional<std::vector<uint8_t>> inflateBytes(const std::vector<uint8_t>& in, size_t limit) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // 15 + 32: accept a zlib or a gzip header, whichever the data has.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = (uInt)in.size();
    uint8_t chunk[64 * 1024];
    int rc = Z_OK;
    // Stops at the end of the first stream; input after it is ignored.
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t got = sizeof chunk - zs.avail_out;
        // Tested before appending, so out never grows past the limit. Any code but Z_STREAM_END
        // makes the function return nothing after inflateEnd has freed the state.
        if (out.size() + got > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
        if (rc == Z_OK && got == 0 && zs.avail_in == 0) {
            rc = Z_DATA_ERROR;  // input ended before the stream did
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<Image> decodeEmbeddedImage(const std::string& base64, const std::string& name) {
    auto raw = decodeBase64(base64);
    if (!raw || raw->empty()) {
        log("[particles] %s: textureImageData is not base64", name.c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bool gzip = raw->size() >= 2 && (*raw)[0] == 0x1f && (*raw)[1] == 0x8b;
    // A zlib header has 8 (deflate) in the low four bits of its first byte, and its two bytes,
    // read big-endian, divide by 31: 0x78 0x9c is 30876 = 31 * 996. A bare PNG starts with 0x89,
    // whose low bits are 9, so it is passed on without inflating.
    bool zlib = raw->size() >= 2 && ((*raw)[0] & 0x0f) == 8 && (((*raw)[0] << 8) | (*raw)[1]) % 31 == 0;
    if (gzip || zlib) {
        auto inflated = inflateBytes(*raw, kMaxEmbeddedImageBytes);
        if (!inflated) {
            log("[particles] %s: textureImageData does not inflate (corrupt, or over %zu MB)", name.c_str(),
                kMaxEmbeddedImageBytes >> 20);
            return std::nullopt;
        }
        bytes = std::move(*inflated);
    } else {
        bytes = std::move(*raw);
    }
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Checked ahead of the PNG signature only to log a more exact reason. memcmp is needed because
    // both TIFF signatures contain a zero byte.
    if (bytes.size() >= 4 && (std::memcmp(bytes.data(), "II*\0", 4) == 0 || std::memcmp(bytes.data(), "MM\0*", 4) == 0)) {
        log("[particles] %s: embedded texture is TIFF; only PNG is supported", name.c_str());
        return std::nullopt;
    }
    if (bytes.size() < 8 || std::memcmp(bytes.data(), png, 8) != 0) {
        log("[particles] %s: embedded texture is not a PNG", name.c_str());
        return std::nullopt;
    }
    auto img = decodePng(bytes.data(), bytes.size(), true);
    if (!img) log("[particles] %s: embedded PNG does not decode", name.c_str());
    return img;
}

}  // namespace sk
