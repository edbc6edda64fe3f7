// The stats overlay's text: averaged over the frames since the last refresh, refreshed on the
// wall clock (not on the engine's share of it, which can be tiny).
#include "hosts/desktop/overlay.h"

#include <gtest/gtest.h>

namespace {

TEST(StatsOverlay, RefreshesFourTimesASecondWithAveragesAndTheWorstOfTheLastSecond) {
    runner::StatsOverlay o;
    o.frame(0.020, 0.001, 5, 10, 5u << 20, 100.0);
    EXPECT_EQ(o.text(), "FRAME 20.0 MS  WORK 1.0 MS  WORST 1.0 MS  DRAWS 5  NODES 10  TEXTURES 5.0 MB");
    // Fast frames: 0.1 s of wall clock is not yet a refresh.
    o.frame(0.016, 0.009, 7, 30, 6u << 20, 100.1);
    EXPECT_EQ(o.text(), "FRAME 20.0 MS  WORK 1.0 MS  WORST 1.0 MS  DRAWS 5  NODES 10  TEXTURES 5.0 MB");
    o.frame(0.018, 0.003, 8, 35, (25u << 20) / 2, 100.3);
    EXPECT_EQ(o.text(), "FRAME 17.0 MS  WORK 6.0 MS  WORST 9.0 MS  DRAWS 8  NODES 35  TEXTURES 12.5 MB");
    // The 9 ms frame stays the worst for one second of wall clock, then leaves.
    o.frame(0.016, 0.002, 8, 35, (25u << 20) / 2, 101.05);
    EXPECT_EQ(o.text(), "FRAME 16.0 MS  WORK 2.0 MS  WORST 9.0 MS  DRAWS 8  NODES 35  TEXTURES 12.5 MB");
    o.frame(0.016, 0.002, 8, 35, (25u << 20) / 2, 101.35);
    EXPECT_EQ(o.text(), "FRAME 16.0 MS  WORK 2.0 MS  WORST 2.0 MS  DRAWS 8  NODES 35  TEXTURES 12.5 MB");
}

TEST(StatsOverlay, TextPictureHasOneCellPerCharacter) {
    sk::Image one = runner::renderText("A", 1), two = runner::renderText("AB 1", 2);
    EXPECT_EQ(one.width, 10);   // 6 per character plus a 2-pixel margin each side
    EXPECT_EQ(one.height, 11);  // 7 rows plus the margins
    EXPECT_EQ(two.width, (4 * 6 + 4) * 2);
    // The top of an "A" has ink in its middle and none in its corners; the box is translucent.
    EXPECT_EQ(one.pixel(2 + 2, 2)[3], 255);
    EXPECT_EQ(one.pixel(2, 2)[3], 160);
    EXPECT_EQ(one.pixel(2, 2)[0], 0);
}

}  // namespace

namespace {

TEST(MessageOverlay, NoticesShowOneAfterAnotherForTheirTime) {
    runner::MessageOverlay m;
    EXPECT_EQ(m.current(), nullptr);
    m.show("AdColony ad Available", "AdColony ad Available", 1.0);
    m.show("AdColony Video Compelte", "AdColony Video Compelte", 2.0);
    ASSERT_NE(m.current(), nullptr);
    EXPECT_EQ(m.current()->title, "AdColony ad Available");
    m.update(3.9);
    EXPECT_EQ(m.current()->title, "AdColony ad Available");
    m.update(4.0);  // 3 s after it appeared: the queued one takes its place, for its own 3 s
    EXPECT_EQ(m.current()->title, "AdColony Video Compelte");
    m.update(6.9);
    EXPECT_EQ(m.pending(), 1u);
    m.update(7.0);
    EXPECT_EQ(m.current(), nullptr);
}

TEST(MessageOverlay, TextPictureHasALinePerRow) {
    sk::Image two = runner::renderText("Title\ntext", 1);
    EXPECT_EQ(two.height, 2 * 9 - 2 + 4);
    EXPECT_EQ(two.width, 5 * 6 + 4);
}

}  // namespace
