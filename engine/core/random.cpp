#include "engine/core/random.h"
#include <random>

namespace sk {

namespace {
// xoshiro-style generators are overkill here; mt19937 is uniform over 32 bits and portable.
std::mt19937& engine() {
    static std::mt19937 e{std::random_device{}()};
    return e;
}
}  // namespace

uint32_t random32() { return (uint32_t)engine()(); }
void seedRandom(uint64_t seed) { engine().seed((uint32_t)(seed ^ (seed >> 32))); }
float randomUnit() { return (float)(random32() >> 8) * (1.0f / 16777216.0f); }

}  // namespace sk
