// Decoding of the picture a particle file may carry inline: base64 text of a gzip- or
// zlib-compressed (or plain) image file. Only PNG images are accepted; the format also allows
// TIFF, which is detected and refused by name so an artist knows to re-export. Inflation is
// capped so a small file cannot expand into gigabytes.
#pragma once
#include "engine/render/image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sk {

/// Largest inflated embedded image accepted, in bytes.
constexpr size_t kMaxEmbeddedImageBytes = 32u << 20;

/// Base64 to bytes; whitespace is skipped, '=' padding optional. nullopt on any other character.
std::optional<std::vector<uint8_t>> decodeBase64(const std::string& text);
/// Inflates gzip (1F 8B) or zlib data; nullopt when corrupt or larger than `limit`.
std::optional<std::vector<uint8_t>> inflateBytes(const std::vector<uint8_t>& in, size_t limit);
/// The whole chain: base64 -> inflate when compressed -> PNG decode (premultiplied).
/// `name` is used in the log line on failure.
std::optional<Image> decodeEmbeddedImage(const std::string& base64, const std::string& name);

}  // namespace sk
