// Particles drawn by the real GLES2 backend: the file's straight-alpha blend pairs must give the
// colours a straight-alpha engine would, on the engine's premultiplied textures and colours.
#include "tests/render/gl_fixture.h"

#include "engine/core/random.h"
#include "engine/particles/particle_system.h"

using namespace sk;
using namespace sktest;

TEST_F(GlTest, ParticleBlendPairsGiveStraightAlphaColours) {
    struct Case { const char* what; int src, dst; Color4F bg; std::vector<int> want; };
    const Case cases[] = {
        // normal: red at alpha 0.5 over blue -> half and half
        {"normal", 770, 771, {0, 0, 1, 1}, {128, 0, 128, 255}},
        // additive: red at alpha 0.5 added to grey
        {"additive", 770, 1, {0.25f, 0.25f, 0.25f, 1}, {192, 64, 64, 255}},
        // premultiplied pair in the file: the same as normal
        {"premultiplied", 1, 771, {0, 0, 1, 1}, {128, 0, 128, 255}},
    };
    Image white{4, 4, true, std::vector<uint8_t>(64, 255)};
    auto tex = Texture::fromImage(white, "white4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleConfig cfg;
        cfg.maxParticles = 1;
        cfg.life = 10;
        cfg.startSize = 16;
        cfg.startColor = cfg.endColor = {1, 0, 0, 0.5f};
        cfg.blendSource = c.src;
        cfg.blendDestination = c.dst;
        auto ps = ParticleSystem::createWithConfig(cfg, tex);
        ps->setEmissionRate(1000);
        ps->setPosition(32, 24);
        ps->update(0.01f);
        ASSERT_EQ(ps->getParticleCount(), 1);

        renderer->beginFrame(kViewW, kViewH);
        renderer->setProjection(Rect(0, 0, kViewW, kViewH));
        renderer->clear(c.bg);
        ps->visit(*renderer, Affine::identity(), 255);
        renderer->endFrame();
        auto img = renderer->readPixels(nullptr);
        ASSERT_TRUE(img);
        auto centre = px(*img, 32, 24);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(centre[i], c.want[i], 2) << "channel " << i;
        // Outside the 16-unit quad the background is untouched.
        auto outside = px(*img, 32 + 10, 24);
        EXPECT_NEAR(outside[2], (int)(c.bg.b * 255 + 0.5f), 1);
    }
}
