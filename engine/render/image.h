// CPU-side RGBA8 pictures: PNG decode (libpng), PNG encode with alpha, header-only size read.
// Pixels are stored top row first. Textures hold premultiplied alpha (chosen once for the whole
// engine); decodePng premultiplies unless told not to, savePng un-premultiplies.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sk {

struct Image {
    int width = 0, height = 0;
    bool premultiplied = true;
    std::vector<uint8_t> rgba;  // width * height * 4, top row first
    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* pixel(int x, int y) { return &rgba[((size_t)y * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

/// A premultiplied w x h picture made in code: paint(x, y, p) sets the four bytes p of each pixel.
template <class Paint>
Image paintedImage(int w, int h, Paint&& paint) {
    Image img;
    img.width = w;
    img.height = h;
    img.premultiplied = true;
    img.rgba.resize((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) paint(x, y, img.pixel(x, y));
    return img;
}

/// Decodes a PNG from memory; nullopt (with a log line) on any fault.
std::optional<Image> decodePng(const uint8_t* data, size_t size, bool premultiply = true);
/// Width and height from the PNG header only; nullopt when it is not a PNG.
std::optional<std::pair<int, int>> readPngSize(const uint8_t* data, size_t size);
/// Encodes with alpha (straight alpha in the file, as PNG requires).
std::optional<std::vector<uint8_t>> encodePng(const Image& img);
/// Writes a PNG file; false (with a log line) on failure.
bool savePng(const Image& img, const std::string& path);

}  // namespace sk
