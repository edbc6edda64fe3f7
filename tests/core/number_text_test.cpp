// Floats as text: the table is what the desktop's std::to_chars / std::from_chars give, so a
// platform whose standard library lacks them (the browser build) is held to the same bytes.
#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace sk;

namespace {

// Copies the bit pattern into a float unchanged, so a table row can name one exact value,
// including -0, the infinities, NaN and subnormals, without relying on how a decimal literal is
// parsed. The fixed count of 4 assumes a 32-bit float.
float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Builds the string from the range up to r.ptr, so no terminating zero has to be written by
// toChars. The check is an EXPECT because the ASSERT macros return without a value and so need a
// void function.
std::string text(float f) {
    char buf[64];
    auto r = toChars(buf, buf + sizeof buf, f);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

}  // namespace

TEST(NumberText, ShortestTextAsTheDesktopWritesIt) {
    struct Case { uint32_t bits; const char* text; };
    const Case cases[] = {
        {0x00000000, "0"}, {0x80000000, "-0"}, {0x3f800000, "1"}, {0xbe800000, "-0.25"},
        {0x42c80000, "100"},                 // fixed when not longer: never 1e+02
        {0x49742400, "1e+06"},               // scientific when shorter
        {0x501502f9, "1e+10"}, {0x5a0e1bca, "1e+16"}, {0x4e6e6b28, "1e+09"},
        {0x4ceb79a3, "123456792"},           // a large integer prints its exact value
        {0x4b800001, "16777218"}, {0x4b3c614e, "12345678"}, {0x477fff00, "65535"},
        {0x3727c5ac, "1e-05"}, {0x38d1b717, "1e-04"}, {0x358637bd, "1e-06"}, {0x3a83126f, "0.001"},
        {0x3dcccccd, "0.1"}, {0xbfc00000, "-1.5"}, {0x3eaaaaab, "0.33333334"},
        {0x3f7fffff, "0.99999994"}, {0x3f800001, "1.0000001"},
        {0x7f7fffff, "3.4028235e+38"}, {0x7e800000, "8.507059e+37"},
        {0x00000001, "1e-45"}, {0x00800000, "1.1754944e-38"}, {0x00800001, "1.1754945e-38"},
        // powers of two, where the nearest decimal of that length does not read back
        {0x0f800000, "1.2621775e-29"}, {0x6b000000, "1.5474251e+26"}, {0x6c800000, "1.2379401e+27"},
        {0x7f800000, "inf"}, {0xff800000, "-inf"}, {0x7fc00000, "nan"},
    };
    // The failure message shows the bits in hex, which identifies the row even where two floats
    // print almost alike.
    for (const Case& c : cases) EXPECT_EQ(text(fromBits(c.bits)), c.text) << std::hex << c.bits;

    // "0.125" takes five characters and the buffer holds three, so the call has to report the
    // error instead of a cut-off number.
    char small[3];
    EXPECT_EQ(toChars(small, small + sizeof small, 0.125f).ec, std::errc::value_too_large);
}

TEST(NumberText, ReadsTheGeneralGrammar) {
    enum Outcome { Ok, Invalid, Range };
    // `used` is how many characters of `in` belong to the number: "1e+" gives 1, because the
    // dangling exponent is left unread.
    struct Case { const char* in; Outcome outcome; int used; double value; };
    const Case cases[] = {
        {"1", Ok, 1, 1}, {"-0", Ok, 2, -0.0}, {".5", Ok, 2, 0.5}, {"5.", Ok, 2, 5}, {"00012", Ok, 5, 12},
        {"1e5", Ok, 3, 1e5}, {"1E5", Ok, 3, 1e5}, {"1e+005", Ok, 6, 1e5}, {"2.5e-1", Ok, 6, 0.25},
        {"1e", Ok, 1, 1}, {"1e+", Ok, 1, 1},                 // an exponent needs digits
        {"1..2", Ok, 2, 1}, {"1_0", Ok, 1, 1}, {"0x10", Ok, 1, 0},   // stops where the number ends
        {"inf", Ok, 3, INFINITY}, {"INF", Ok, 3, INFINITY}, {"-infinity", Ok, 9, -INFINITY},
        {"nan", Ok, 3, NAN}, {"NaN", Ok, 3, NAN}, {"nan(12_a)", Ok, 9, NAN}, {"nan(", Ok, 3, NAN},
        {"+1", Invalid, 0, 0}, {" 1", Invalid, 0, 0}, {".", Invalid, 0, 0}, {"e5", Invalid, 0, 0},
        {"-", Invalid, 0, 0}, {"--1", Invalid, 0, 0}, {"", Invalid, 0, 0},
    };
    for (const Case& c : cases) {
        // Runs each row through both overloads. The finite values here are exact in float as well
        // as double (0.25, 0.5, 100000), so one expected value serves both passes.
        for (int wide = 0; wide < 2; ++wide) {
            const char* end = c.in + std::strlen(c.in);
            // No row expects -7, so finding it afterwards proves that the call wrote nothing.
            double got = -7;
            std::from_chars_result r;
            if (wide) {
                r = fromChars(c.in, end, got);
            } else {
                float f = -7;
                r = fromChars(c.in, end, f);
                got = f;
            }
            SCOPED_TRACE(std::string(c.in) + (wide ? " as double" : " as float"));
            EXPECT_EQ(r.ec, c.outcome == Ok ? std::errc() : std::errc::invalid_argument);
            // For invalid input `used` is 0: the returned pointer has to stay at the start of the
            // text, even when a sign was seen first as in "--1".
            EXPECT_EQ(r.ptr - c.in, c.used);
            if (c.outcome != Ok) {
                EXPECT_EQ(got, -7);
            } else if (std::isnan(c.value)) {
                // NaN compares unequal to itself, so it needs its own test.
                EXPECT_TRUE(std::isnan(got));
            } else {
                EXPECT_EQ(got, c.value);
                // -0.0 == 0.0 holds, so only the sign bit shows that "-0" kept its sign.
                EXPECT_EQ(std::signbit(got), std::signbit(c.value));
            }
        }
    }
}

TEST(NumberText, OutOfRangeLeavesTheValueAlone) {
    // The two flags differ where the text lies between the two types' limits: 1e39 is above the
    // largest float, about 3.4e38, but well inside double. 1e-40 fits a float only as a subnormal,
    // and 1e-46 is less than half the smallest one.
    struct Case { const char* in; bool floatFits; bool doubleFits; };
    const Case cases[] = {
        {"1e39", false, true}, {"-1e39", false, true}, {"1e-46", false, true},
        {"1e-45", true, true}, {"1e-40", true, true}, {"1e309", false, false}, {"1e-400", false, false},
        {"0e-400", true, true},  // zero digits are zero, not an underflow
    };
    for (const Case& c : cases) {
        const char* end = c.in + std::strlen(c.in);
        float f = -7;
        double d = -7;
        auto rf = fromChars(c.in, end, f);
        auto rd = fromChars(c.in, end, d);
        EXPECT_EQ(rf.ec, c.floatFits ? std::errc() : std::errc::result_out_of_range) << c.in;
        EXPECT_EQ(rd.ec, c.doubleFits ? std::errc() : std::errc::result_out_of_range) << c.in;
        // Out of range still means a well-formed number, so the pointer must pass the whole text,
        // unlike the invalid case, where it stays at the start.
        EXPECT_EQ(rf.ptr, end) << c.in;
        if (!c.floatFits) {
            EXPECT_EQ(f, -7) << c.in;
        }
        if (!c.doubleFits) {
            EXPECT_EQ(d, -7) << c.in;
        }
    }
}

TEST(NumberText, EveryTextReadsBackToTheSameFloat) {
    // The fixed seed gives the same 20000 patterns on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, not random values, spread the samples over the whole exponent range, with
        // tiny, huge and negative floats alike.
        float f = fromBits((uint32_t)random());
        if (std::isnan(f)) continue;
        std::string s = text(f);
        float back = -7;
        auto r = fromChars(s.data(), s.data() + s.size(), back);
        // ASSERT ends the test at the first bad sample, so one fault does not print thousands of
        // failures.
        ASSERT_EQ(r.ec, std::errc()) << s;
        ASSERT_EQ(back, f) << s;
#if defined(__cpp_lib_to_chars)
        // Where the standard library has the conversion, reading back is not enough: the text must
        // match its output byte for byte.
        char want[64];
        auto w = std::to_chars(want, want + sizeof want, f);
        ASSERT_EQ(s, std::string(want, w.ptr));
#endif
    }
}
