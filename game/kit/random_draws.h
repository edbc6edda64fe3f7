// The random draws the screens make, all from the engine's seeded source (sk::random32), so a
// run with a seed draws the same values in the same order.
#pragma once
#include "engine/core/random.h"

namespace game {

/// A closed range to draw from.
struct Range {
    float low, high;
};

/// A random value scaled into [0, 1).
inline float unit() { return static_cast<float>(sk::random32() / 4294967296.0); }
/// A random value in the range.
inline float drawn(Range r) { return r.low + (r.high - r.low) * unit(); }

}  // namespace game
