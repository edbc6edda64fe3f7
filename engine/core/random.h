// The random source: uniform 32-bit values. Unseeded (seeded from the OS) in the game;
// tests and the runner's --seed make it deterministic.
#pragma once
#include <cstdint>

namespace sk {

/// Next uniform 32-bit value.
uint32_t random32();
/// Makes the sequence deterministic from here on.
void seedRandom(uint64_t seed);
/// Uniform float in [0, 1).
float randomUnit();

}  // namespace sk
