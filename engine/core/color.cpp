/*
 * Rounds float channels to bytes, clamping outside 0..1; 0.5 becomes 128.
 */
#include "engine/core/color.h"
#include <algorithm>

namespace sk {

static uint8_t toByte(float v) { return (uint8_t)std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f); }

Color4B Color4F::toBytes() const { return {toByte(r), toByte(g), toByte(b), toByte(a)}; }

}  // namespace sk
