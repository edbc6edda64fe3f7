// The runner's command line: values are checked, and a bad one names the flag.
#include "hosts/desktop/options.h"

#include <gtest/gtest.h>

namespace {

// All flags go through one call, so a flag that failed to take its value would leave that word
// behind to be read as an argument of its own.
TEST(Options, ParsesEveryFlag) {
    runner::Options o;
    std::string error;
    ASSERT_TRUE(runner::parseOptions({"--level", "3", "--size", "1280x800", "--screenshot", "a.png", "--at", "2.5",
                                      "--replay", "r.txt", "--trace", "t.txt", "--seed", "42", "--mute", "--headless",
                                      "--skip-screenshots", "--demo", "--paced", "--assets", "/a", "--data", "/d"},
                                     o, error))
        << error;
    EXPECT_EQ(o.level, 3);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 800);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_DOUBLE_EQ(o.at, 2.5);
    EXPECT_EQ(o.replay, "r.txt");
    EXPECT_EQ(o.trace, "t.txt");
    // The seed is optional, which keeps "no seed given" apart from any number. The assertion must
    // stop the test here, because reading an empty optional on the next line is undefined.
    ASSERT_TRUE(o.seed.has_value());
    EXPECT_EQ(*o.seed, 42u);
    EXPECT_TRUE(o.mute && o.headless && o.skipScreenshots && o.demo && o.paced);
    // --null-renderer is not among the arguments above, so parsing the other switches must leave
    // it off.
    EXPECT_FALSE(o.nullRenderer);
    EXPECT_EQ(o.assets, "/a");
    EXPECT_EQ(o.data, "/d");
}

TEST(Options, BadValuesNameTheFlag) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--level", "8"}, "--level takes a level from 1 to 7, not '8'"},
        {{"--level", "one"}, "--level takes a level from 1 to 7, not 'one'"},
        {{"--size", "0x768"}, "--size takes WIDTHxHEIGHT in pixels (1 to 16384), not '0x768'"},
        {{"--size", "1024"}, "--size takes WIDTHxHEIGHT in pixels (1 to 16384), not '1024'"},
        {{"--at", "-1"}, "--at takes seconds (0 or more), not '-1'"},
        {{"--at", "nan"}, "--at takes seconds (0 or more), not 'nan'"},
        {{"--seed", "-3"}, "--seed takes a whole number, not '-3'"},
        {{"--trace"}, "--trace needs a value"},
        {{"--fullscreen"}, "unknown argument '--fullscreen'"},
    };
    // Options and error start fresh for each case, so a message left by one bad value cannot
    // satisfy the next. The whole message is compared, so rewording one in the parser means
    // changing it here too.
    for (const auto& c : cases) {
        runner::Options o;
        std::string error;
        EXPECT_FALSE(runner::parseOptions(c.args, o, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// The smallest size allowed: 1 is inside the range of 1 to 16384, while the 0 in "0x768" above is
// refused.
TEST(Options, OneByOneIsAValidSize) {
    runner::Options o;
    std::string error;
    ASSERT_TRUE(runner::parseOptions({"--size", "1x1"}, o, error)) << error;
    EXPECT_EQ(o.width, 1);
    EXPECT_EQ(o.height, 1);
}

}  // namespace
