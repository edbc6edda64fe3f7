// The MP3 length from frame headers: a whole file gives its frames' time, a file cut short loses
// the frame it cuts (a cut inside the first frame leaves no audio at all), never gains time.
#include "engine/audio/mp3_frames.h"
#include "engine/core/files.h"

#include <gtest/gtest.h>

TEST(Mp3Frames, ACutFileCountsOnlyTheFramesItStillHolds) {
    auto bytes = sk::files::readFile(std::string(SK_RESOURCES) + "/tap button.mp3");
    ASSERT_TRUE(bytes && bytes->size() > 200);
    const double whole = sk::mp3Seconds(bytes->data(), bytes->size());
    ASSERT_GT(whole, 0.0);
    double previous = 0;
    for (size_t len = 0; len <= bytes->size(); ++len) {
        const double s = sk::mp3Seconds(bytes->data(), len);
        ASSERT_LE(s, whole + 1e-9) << "cut at " << len;
        ASSERT_GE(s, previous) << "cut at " << len;  // more bytes never mean less audio
        previous = s;
    }
    // Its first frame header says how long that frame is; one byte short of it holds nothing.
    EXPECT_EQ(sk::mp3Seconds(bytes->data(), 17), 0.0);
    EXPECT_EQ(sk::mp3Seconds(nullptr, 0), 0.0);
}
