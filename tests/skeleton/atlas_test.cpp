/*
 * Feeds atlas text to the parser and checks the pages, regions and texture coordinates that come
 * out. A region keeps its pixel rectangle and the index of its page, and its texture coordinates
 * are those pixels divided by the page size, so they have to wait when the text gives no size.
 * Text that cannot be used yields a null result and a reason in the error string.
 */
#include "engine/skeleton/atlas.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace sk;

// Both header styles describe the same page: the same regions must come out.
TEST(Atlas, BothHeaderStylesGiveTheSameRegions) {
    for (const char* file : {"skel38.atlas", "skel4.atlas"}) {
        SCOPED_TRACE(file);
        std::string err;
        auto atlas = Atlas::parse(skeltest::fixture(file), err);
        ASSERT_TRUE(atlas) << err;
        ASSERT_EQ(atlas->pages.size(), 1u);
        EXPECT_EQ(atlas->pages[0].name, "skel.png");
        EXPECT_EQ(atlas->pages[0].width, 64);
        EXPECT_EQ(atlas->pages[0].height, 32);
        EXPECT_TRUE(atlas->pages[0].linear);
        ASSERT_EQ(atlas->regions.size(), 2u);

        const AtlasRegion* body = atlas->findRegion("body");
        ASSERT_TRUE(body);
        EXPECT_FALSE(body->rotated());
        EXPECT_EQ(body->x, 2);
        EXPECT_EQ(body->y, 2);
        EXPECT_EQ(body->width, 20);
        EXPECT_EQ(body->height, 10);
        EXPECT_EQ(body->origWidth, 20);  // orig defaults to the packed size
        EXPECT_FLOAT_EQ(body->u, 2 / 64.f);
        EXPECT_FLOAT_EQ(body->v, 2 / 32.f);
        EXPECT_FLOAT_EQ(body->u2, 22 / 64.f);
        EXPECT_FLOAT_EQ(body->v2, 12 / 32.f);

        // Stored turned on the page: it covers height x width pixels there.
        const AtlasRegion* hand = atlas->findRegion("hand");
        ASSERT_TRUE(hand);
        EXPECT_TRUE(hand->rotated());
        EXPECT_EQ(hand->width, 8);
        EXPECT_EQ(hand->height, 6);
        EXPECT_EQ(hand->origWidth, 10);
        EXPECT_EQ(hand->origHeight, 8);
        EXPECT_EQ(hand->offsetX, 1);
        EXPECT_EQ(hand->offsetY, 2);
        // The turned region swaps its sides on the page: from (30, 4) it takes 6 pixels across and
        // 8 down, though width stays 8 and height 6.
        EXPECT_FLOAT_EQ(hand->u2, (30 + 6) / 64.f);
        EXPECT_FLOAT_EQ(hand->v2, (4 + 8) / 32.f);
    }
}

TEST(Atlas, PmaFlagAndHeaderEntriesBeforeTheFirstPage) {
    std::string err;
    // The leading version entry must not be taken for a page name. The second page leaves pma out,
    // which means false, and writes its region as xy and size instead of bounds.
    auto atlas = Atlas::parse("version: 4\n\na.png\nsize: 8,8\npma: true\nr\nbounds: 0,0,8,8\n\nb.png\nsize:4,4\ns\nxy: 0, 0\nsize: 4, 4\n", err);
    ASSERT_TRUE(atlas) << err;
    ASSERT_EQ(atlas->pages.size(), 2u);
    EXPECT_TRUE(atlas->pages[0].pma);
    EXPECT_FALSE(atlas->pages[1].pma);
    ASSERT_TRUE(atlas->findRegion("s"));
    EXPECT_EQ(atlas->findRegion("s")->page, 1);
    EXPECT_FLOAT_EQ(atlas->findRegion("s")->u2, 1.0f);
}

TEST(Atlas, PageWithoutSizeGetsUVsOnceTheImageSizeIsKnown) {
    std::string err;
    auto atlas = Atlas::parse("p.png\nr\nbounds: 4, 0, 4, 8\n", err);
    ASSERT_TRUE(atlas) << err;
    // The size turns pixels into coordinates: 4 / 16 = 0.25, (4 + 4) / 16 = 0.5 and 8 / 8 = 1.
    atlas->setPageSize(0, 16, 8);
    EXPECT_FLOAT_EQ(atlas->regions[0].u, 0.25f);
    EXPECT_FLOAT_EQ(atlas->regions[0].u2, 0.5f);
    EXPECT_FLOAT_EQ(atlas->regions[0].v2, 1.0f);
}

TEST(Atlas, MalformedTextIsRejectedWithAReason) {
    std::string full = skeltest::fixture("skel38.atlas");
    std::string random;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    uint32_t s = 12345;
    for (int i = 0; i < 512; ++i) {
        s = s * 1103515245u + 12345u;
        random.push_back((char)(s >> 16));
    }
    struct Case { const char* name; std::string text; const char* reason; };
    // The cut case stops just before the last region's size entry, leaving a name with nothing to
    // measure.
    const Case cases[] = {
        {"empty", "", "no pages"},
        {"blank lines only", "\n\n  \n", "no pages"},
        {"random bytes", random, "control bytes"},
        {"cut inside the last region", full.substr(0, full.find("  size: 8, 6")), "has no size"},
        {"bad number", "p.png\nsize: 64,x\n", "bad page size"},
        {"bad bounds", "p.png\nr\nbounds: 1, 2, 3\n", "bad bounds"},
        {"negative size", "p.png\nr\nsize: -1, 4\n", "bad region size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_FALSE(Atlas::parse(c.text, err));
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}
