// Fuzzes the particle description reader and what runs on its result:
//  1. any bytes are read as a plist emitter or refused, without crashing or hanging;
//  2. an embedded texture, when there is one, decodes or is refused (inflation is capped);
//  3. a description that reads is simulated for a second of frames and drawn, in both the
//     system's own position type and the others, so corrected values are proven safe to run.
// fuzz-sources: engine/particles/*.cpp engine/scene/*.cpp engine/actions/*.cpp engine/runtime/*.cpp engine/core/*.cpp engine/render/*.cpp engine/render/null/*.cpp engine/audio/*.cpp engine/audio/recording/*.cpp
// fuzz-libs: -lpugixml -lpng -lminizip -lz
#include "engine/core/log.h"
#include "engine/particles/embedded_image.h"
#include "engine/particles/particle_config.h"
#include "engine/particles/particle_system.h"
#include "engine/render/null/null_renderer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        sk::setLogToStderr(false);
        return true;
    }();
    (void)quiet;
    auto config = sk::readParticleConfig(data, size, "fuzz.plist");
    if (!config) return 0;
    if (!config->textureImageData.empty()) sk::decodeEmbeddedImage(config->textureImageData, "fuzz.plist");

    auto tex = sk::Texture::fromImage(sk::Image{1, 1, true, std::vector<uint8_t>(4, 255)}, "fuzz");
    auto ps = sk::ParticleSystem::createWithConfig(*config, tex);
    ps->setTotalParticles(std::min(ps->getTotalParticles(), 500));  // keeps each run short
    sk::NullRenderer r;
    sk::Affine world;
    for (int type = 0; type < 3; ++type) {
        ps->setPositionType((sk::PositionType)type);
        ps->resetSystem();
        for (int frame = 0; frame < 60; ++frame) {
            ps->update(frame == 30 ? 0.5f : 1.0f / 60);
            if (frame % 20 == 0) {
                r.beginFrame(64, 64);
                ps->draw(r, world, 255);
                r.endFrame();
            }
        }
    }
    return 0;
}
