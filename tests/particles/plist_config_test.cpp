/*
 * Checks how particle property lists and the pictures embedded in them are read, from raw bytes to
 * a filled config or a decoded image. Small helpers build the input in memory (a minimal emitter
 * around one key, or a PNG that is deflated and then written as base64), while two fixture files
 * cover whole descriptions. Broken input must give an empty result, whereas an odd value inside a
 * sound file is corrected and the file still loads. Both leave a log line naming the file and the
 * reason, so most tests check the log together with the result.
 */
#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/particles/embedded_image.h"
#include "engine/particles/particle_config.h"
#include "engine/particles/plist_reader.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace sk;

namespace {

// Opened as binary so the bytes reach the parser unchanged. A file that cannot be opened gives an
// empty string, which the reader then reports as an empty file.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(SK_TEST_FIXTURES) + "/particles/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Passes the size explicitly, so bytes after an embedded NUL still reach the reader. The name is
// what the reader puts in its log lines, and the tests search for it there.
std::optional<ParticleConfig> parse(const std::string& bytes, const std::string& name = "test.plist") {
    return readParticleConfig(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name);
}

/// A minimal emitter with one key added or replaced.
std::string plistWith(const std::string& key, const std::string& valueXml) {
    // The two keys every case needs are left out when they are the key under test, so the document
    // never holds the same key twice. For "maxParticles" only the lifespan default is written
    // before the tested value.
    std::string body;
    if (key != "maxParticles") body += "<key>maxParticles</key><integer>10</integer>";
    if (key != "particleLifespan") body += "<key>particleLifespan</key><real>1</real>";
    body += "<key>" + key + "</key>" + valueXml;
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

// Standard base64 with padding and no line breaks. Every three input bytes become four characters,
// and an empty input gives an empty string.
std::string base64(const std::vector<uint8_t>& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // Three bytes are packed into 24 bits, then cut into four 6-bit indexes from the top: the
        // shifts run 18, 12, 6, 0.
        uint32_t v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
        for (int k = 3; k >= 0; --k) out += t[(v >> (6 * k)) & 63];
    }
    // One byte left over holds 8 bits, so it needs two characters and two padding signs. The byte
    // 0xFF gives indexes 63 and 48, written as "/w==".
    if (i + 1 == in.size()) {
        uint32_t v = in[i] << 16;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        // Two bytes left over hold 16 bits: three characters, the last carrying 4 bits and two
        // zero bits, and one padding sign.
        uint32_t v = in[i] << 16 | in[i + 1] << 8;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Deflates the whole input in one call, into either of the two wrappings the decoder has to
// recognise. In zlib, window bits of 15 ask for a zlib header, and adding 16 (31) asks for a gzip
// header instead.
std::vector<uint8_t> compress(const std::vector<uint8_t>& in, bool gzip) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the settings made by deflateInit2, so it has to come after it. The
    // output must hold the complete stream, because deflate is called once only, with Z_FINISH.
    std::vector<uint8_t> out(deflateBound(&zs, in.size()) + 32);
    // The cast only satisfies the type of next_in; deflate reads the input and does not write to
    // it.
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = (uInt)in.size();
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    deflate(&zs, Z_FINISH);
    // Cuts the buffer down to the bytes really written, so no spare zeros follow the stream.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Copies by iterator rather than by C string, so the NUL bytes in the TIFF signatures survive.
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

/// An emitter padded with `n` entries in all.
std::string manyEntries(size_t n) {
    // The two required keys count as entries, which is why the padding starts at 2. With n = 5 it
    // adds k2, k3 and k4; n below 2 still gives two entries.
    std::string body = "<key>maxParticles</key><integer>10</integer><key>particleLifespan</key><real>1</real>";
    for (size_t i = 2; i < n; ++i) body.append("<key>k").append(std::to_string(i)).append("</key><real>1</real>");
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

}  // namespace

// No log line may appear, so every value in the fixture has to be accepted as written, without any
// correction.
TEST(ParticleConfig, GravityFixtureReadsEveryKey) {
    LogCapture logs;
    auto c = parse(fixture("gravity.plist"), "gravity.plist");
    ASSERT_TRUE(c) << logs.all();
    EXPECT_TRUE(logs.lines.empty()) << logs.all();
    EXPECT_EQ(c->configName, "sparks & dust");
    EXPECT_EQ(c->mode, EmitterMode::Gravity);
    // Together with the life of 0.5 this fixes the rate checked at the end: 50 / 0.5 = 100.
    EXPECT_EQ(c->maxParticles, 50);
    EXPECT_EQ(c->duration, -1);
    EXPECT_FLOAT_EQ(c->life, 0.5f);
    EXPECT_FLOAT_EQ(c->lifeVar, 0.25f);
    EXPECT_FLOAT_EQ(c->angle, 90);
    EXPECT_FLOAT_EQ(c->angleVar, 30);
    EXPECT_FLOAT_EQ(c->speed, 120.5f);
    EXPECT_FLOAT_EQ(c->speedVar, 10);
    EXPECT_EQ(c->gravity, Vec2(1.5f, -200));
    EXPECT_FLOAT_EQ(c->radialAccel, 3);
    EXPECT_FLOAT_EQ(c->radialAccelVar, 4);
    EXPECT_FLOAT_EQ(c->tangentialAccel, 5);
    EXPECT_FLOAT_EQ(c->tangentialAccelVar, 6);
    EXPECT_TRUE(c->rotationIsDir);
    EXPECT_EQ(c->sourcePosition, Vec2(160, 240));
    EXPECT_EQ(c->sourcePositionVar, Vec2(7, 0));  // the empty <integer></integer> reads as 0
    EXPECT_FLOAT_EQ(c->startSize, 32);
    EXPECT_FLOAT_EQ(c->startSizeVar, 2);
    EXPECT_EQ(c->endSize, kParticleSameAsStart);
    EXPECT_FLOAT_EQ(c->endSizeVar, 9);
    EXPECT_EQ(c->startColor, (Color4F{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(c->startColorVar, (Color4F{0.1f, 0.2f, 0.3f, 0}));
    EXPECT_EQ(c->endColor, (Color4F{0, 0, 1, 0}));
    EXPECT_EQ(c->endColorVar, (Color4F{0.01f, 0.02f, 0.03f, 0.04f}));
    EXPECT_FLOAT_EQ(c->startSpin, 10);
    EXPECT_FLOAT_EQ(c->startSpinVar, 11);
    EXPECT_FLOAT_EQ(c->endSpin, 370);
    EXPECT_FLOAT_EQ(c->endSpinVar, 12);
    // The raw numbers from the file stay in the config; the conversion to premultiplied factors
    // happens in blendFunc().
    EXPECT_EQ(c->blendSource, 770);
    EXPECT_EQ(c->blendDestination, 771);
    EXPECT_EQ(c->blendFunc(), kBlendNormal);
    EXPECT_EQ(c->textureFileName, "spark.png");
    EXPECT_TRUE(c->textureImageData.empty());
    EXPECT_FALSE(c->yCoordFlipped);
    EXPECT_EQ(c->positionType, PositionType::Free);  // key absent
    // The file's own emissionRate (9999) is not trusted: capacity over life.
    EXPECT_FLOAT_EQ(c->emissionRate(), 100);
}

TEST(ParticleConfig, RadiusFixtureReadsEveryKey) {
    LogCapture logs;
    auto c = parse(fixture("radius.plist"), "radius.plist");
    ASSERT_TRUE(c) << logs.all();
    EXPECT_TRUE(logs.lines.empty()) << logs.all();
    EXPECT_EQ(c->mode, EmitterMode::Radius);
    EXPECT_EQ(c->maxParticles, 40);  // written as <real>
    EXPECT_FLOAT_EQ(c->duration, 2.5f);
    EXPECT_FLOAT_EQ(c->startRadius, 100);
    EXPECT_FLOAT_EQ(c->startRadiusVar, 5);
    EXPECT_FLOAT_EQ(c->endRadius, 10);
    EXPECT_FLOAT_EQ(c->endRadiusVar, 1);
    EXPECT_FLOAT_EQ(c->rotatePerSecond, 180);
    EXPECT_FLOAT_EQ(c->rotatePerSecondVar, 15);
    EXPECT_FLOAT_EQ(c->endSize, 4);
    EXPECT_EQ(c->positionType, PositionType::Grouped);
    EXPECT_TRUE(c->yCoordFlipped);
    EXPECT_EQ(c->blendFunc(), kBlendAdditive);  // (SRC_ALPHA, ONE) on premultiplied colours
    EXPECT_EQ(c->textureFileName, "star_embedded.png");
    EXPECT_FALSE(c->textureImageData.empty());
    // Life is not checked by itself here: 40 particles at a rate of 20 mean it was read as 2.
    EXPECT_FLOAT_EQ(c->emissionRate(), 20);
}

// Each case must fail for its own reason, so the expected log text matters as much as the empty
// result.
TEST(ParticleConfig, RefusesWhatIsNotAParticlePlist) {
    std::string good = fixture("gravity.plist");
    std::string random;
    // A fixed seed gives the same 4096 bytes on every run.
    seedRandom(7);
    for (int i = 0; i < 4096; ++i) random += (char)(random32() & 0xff);
    struct Case { const char* what; std::string bytes; const char* log; };
    // The last two cases hit different limits. A million entries of about 32 bytes each make some
    // 32 million bytes, well past 4194304, and are refused for size. One entry past the bound is
    // only some tens of kilobytes, so it passes the size limit and is refused by the entry count.
    const Case cases[] = {
        {"empty", "", "empty file"},
        {"truncated", good.substr(0, good.size() / 2), "not an XML property list"},
        {"random bytes", random, "not an XML property list"},
        {"binary plist", std::string("bplist00\xd1\x01\x02QaQb\x08\x0b\x0d", 17) + std::string(32, '\0'), "binary property list"},
        {"other XML", "<html><body>hi</body></html>", "no <dict>"},
        {"not a particle file", "<plist><dict><key>a</key><string>b</string></dict></plist>", "not a particle description"},
        {"key without value", "<plist><dict><key>maxParticles</key></dict></plist>", "has no value"},
        {"value without key", "<plist><dict><integer>3</integer></dict></plist>", "where a <key> was expected"},
        {"unknown element", plistWith("angle", "<float>3</float>"), "unknown value element"},
        {"10^6 entries", manyEntries(1000000), "bytes is far more than a particle description (at most 4194304)"},
        {"entries past the bound", manyEntries(kMaxPlistEntries + 1), "more than 1000 entries"},
    };
    // The capture is made anew for each case, so a line logged by one case cannot satisfy the
    // next.
    for (const Case& c : cases) {
        LogCapture logs;
        EXPECT_FALSE(parse(c.bytes, "bad.plist")) << c.what;
        EXPECT_TRUE(logs.has("[particles] bad.plist: ") && logs.has(c.log)) << c.what << "\n" << logs.all();
    }
}

// Here the file must still load: numbers beyond a limit move to that limit, text that is not a
// finite number becomes 0, and unknown choices fall back to a default.
TEST(ParticleConfig, CorrectsAbsurdValuesWithALogLine) {
    struct Case {
        const char* key;
        std::string value;
        std::function<bool(const ParticleConfig&)> check;
        const char* log;
    };
    // A gravity of -1e30 ends at -1e7, and a capacity of 1e300 ends at kMaxParticleCapacity. A
    // lifespan of -3 becomes 0, and the rate must then be 0 too, not the result of a division by
    // zero.
    const Case cases[] = {
        {"maxParticles", "<integer>1000000000</integer>", [](auto& c) { return c.maxParticles == kMaxParticleCapacity; }, "capped"},
        {"maxParticles", "<real>1e300</real>", [](auto& c) { return c.maxParticles == kMaxParticleCapacity; }, "out of range"},
        {"maxParticles", "<integer>0</integer>", [](auto& c) { return c.maxParticles == 1; }, "below 1"},
        {"maxParticles", "<integer>-5</integer>", [](auto& c) { return c.maxParticles == 1; }, "below 1"},
        {"particleLifespan", "<real>-3</real>", [](auto& c) { return c.life == 0 && c.emissionRate() == 0; }, "below 0"},
        {"angle", "<real>nan</real>", [](auto& c) { return c.angle == 0; }, "not a number"},
        {"speed", "<real>inf</real>", [](auto& c) { return c.speed == 0; }, "not a number"},
        {"speed", "<real>12abc</real>", [](auto& c) { return c.speed == 0; }, "not a number"},
        {"gravityy", "<real>-1e30</real>", [](auto& c) { return c.gravity.y == -1e7f; }, "out of range"},
        {"emitterType", "<integer>7</integer>", [](auto& c) { return c.mode == EmitterMode::Gravity; }, "neither 0"},
        {"duration", "<real>-5</real>", [](auto& c) { return c.duration == kParticleDurationInfinity; }, "for ever"},
        {"startColorRed", "<real>2</real>", [](auto& c) { return c.startColor.r == 1; }, "outside 0..1"},
        {"startParticleSize", "<real>-4</real>", [](auto& c) { return c.startSize == 0; }, "below 0"},
        {"finishParticleSize", "<real>-4</real>", [](auto& c) { return c.endSize == 0; }, "below 0"},
        {"blendFuncSource", "<integer>776</integer>", [](auto& c) { return c.blendFunc() == kBlendNormal; }, "not supported"},
        {"blendFuncDestination", "<integer>12345</integer>", [](auto& c) { return c.blendFunc() == kBlendNormal; }, "not supported"},
        {"positionType", "<integer>9</integer>", [](auto& c) { return c.positionType == PositionType::Free; }, "unknown"},
        {"textureFileName", "<integer>3</integer>", [](auto& c) { return c.textureFileName.empty(); }, "not a string"},
    };
    for (const Case& c : cases) {
        LogCapture logs;
        auto cfg = parse(plistWith(c.key, c.value), "odd.plist");
        // An assertion rather than an expectation, because the check below dereferences the
        // config. A failure ends the test, so later cases do not run.
        ASSERT_TRUE(cfg) << c.key << " " << c.value << "\n" << logs.all();
        EXPECT_TRUE(c.check(*cfg)) << c.key << " " << c.value;
        EXPECT_TRUE(logs.has(std::string("[particles] odd.plist: ")) && logs.has(c.log))
            << c.key << " " << c.value << "\n" << logs.all();
    }
}

TEST(ParticleConfig, AcceptsEveryNumericSpelling) {
    struct Case { std::string xml; float value; };
    // Blanks, a plus sign, an exponent, digits in a string element and the booleans (1 and 0) all
    // count as numbers, and an empty integer as 0. None may log, unlike "12abc" in the test above.
    const Case cases[] = {
        {"<real>2.5</real>", 2.5f}, {"<integer>3</integer>", 3}, {"<integer></integer>", 0},
        {"<real> +4 </real>", 4}, {"<real>1E-1</real>", 0.1f}, {"<string>6</string>", 6},
        {"<true/>", 1}, {"<false/>", 0}, {"<real>-0.5</real>", -0.5f},
    };
    for (const Case& c : cases) {
        LogCapture logs;
        auto cfg = parse(plistWith("speed", c.xml));
        ASSERT_TRUE(cfg) << c.xml;
        EXPECT_FLOAT_EQ(cfg->speed, c.value) << c.xml;
        EXPECT_TRUE(logs.lines.empty()) << c.xml << "\n" << logs.all();
    }
    // The .pex spelling of the life key, and a UTF-8 byte-order mark before the XML.
    auto pex = parse("\xEF\xBB\xBF<plist><dict><key>maxParticles</key><integer>8</integer>"
                     "<key>particleLifeSpan</key><real>4</real></dict></plist>");
    ASSERT_TRUE(pex);
    EXPECT_FLOAT_EQ(pex->life, 4);
    // 8 particles over a life of 4 give 2, so the other spelling feeds the rate as well.
    EXPECT_FLOAT_EQ(pex->emissionRate(), 2);
}

// Premultiplied colours already carry their alpha, so 770 as a source becomes One; as a
// destination, in 775/770, it stays SrcAlpha. One unsupported number replaces the whole pair:
// 776/1 gives the normal blend, not an additive one.
TEST(ParticleConfig, BlendPairsMapToPremultipliedFactors) {
    struct Case { int src, dst; BlendFunc want; };
    const Case cases[] = {
        {770, 771, {BlendFactor::One, BlendFactor::OneMinusSrcAlpha}},
        {770, 1, {BlendFactor::One, BlendFactor::One}},
        {1, 771, {BlendFactor::One, BlendFactor::OneMinusSrcAlpha}},
        {1, 1, {BlendFactor::One, BlendFactor::One}},
        {774, 771, {BlendFactor::DstColor, BlendFactor::OneMinusSrcAlpha}},
        {1, 769, {BlendFactor::One, BlendFactor::OneMinusSrcColor}},
        {0, 768, {BlendFactor::Zero, BlendFactor::SrcColor}},
        {772, 773, {BlendFactor::DstAlpha, BlendFactor::OneMinusDstAlpha}},
        {775, 770, {BlendFactor::OneMinusDstColor, BlendFactor::SrcAlpha}},
        {776, 1, kBlendNormal},
        {-1, 771, kBlendNormal},
    };
    for (const Case& c : cases) EXPECT_EQ(toPremultipliedBlend(c.src, c.dst), c.want) << c.src << "/" << c.dst;
}

// The same PNG goes in four ways and must come out as the same picture, with the wrapping found
// from the data itself.
TEST(EmbeddedImage, DecodesEveryWrapping) {
    auto pngFile = *files::readFile(std::string(SK_TEST_FIXTURES) + "/particles/spark.png");
    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"gzip", base64(compress(pngFile, true))},
        {"zlib", base64(compress(pngFile, false))},
        {"plain", base64(pngFile)},
        {"wrapped lines", [&] {
             // Puts blanks before the text and a line break with a space after every 16th
             // character, the way embedded data is often indented in XML.
             std::string s = base64(compress(pngFile, true)), out = "\n\t";
             for (size_t i = 0; i < s.size(); ++i) out += s[i] + std::string(i % 16 == 15 ? "\r\n " : "");
             return out;
         }()},
    };
    for (const Case& c : cases) {
        LogCapture logs;
        auto img = decodeEmbeddedImage(c.text, "e.plist");
        ASSERT_TRUE(img) << c.what << "\n" << logs.all();
        EXPECT_EQ(img->width, 8);
        EXPECT_EQ(img->height, 8);
        // Reading a pixel shows that the image data was decoded, not just the size in the header.
        EXPECT_EQ(img->pixel(3, 3)[3], 255);
    }
}

// The cases fail at successive stages: base64, inflating, recognising the format, and decoding.
TEST(EmbeddedImage, RefusesBrokenData) {
    auto pngFile = *files::readFile(std::string(SK_TEST_FIXTURES) + "/particles/spark.png");
    auto gz = compress(pngFile, true);
    auto truncatedGz = std::vector<uint8_t>(gz.begin(), gz.begin() + (long)gz.size() / 2);
    auto corruptPng = pngFile;
    // A PNG has an 8-byte signature and a 25-byte header chunk, 33 bytes in all. Cutting at 30
    // keeps the signature, so the data is still recognised as PNG and fails only when decoded.
    corruptPng.resize(30);
    struct Case { const char* what; std::string text; const char* log; };
    // The TIFF signatures contain a NUL, so their length of 4 is given explicitly; without it
    // "MM\0*" would end after "MM". One TIFF is gzipped and one is not, so the format check is
    // reached both ways.
    const Case cases[] = {
        {"not base64", "@@@###", "not base64"},
        {"data after padding", "QQ==QQ", "not base64"},
        {"truncated gzip", base64(truncatedGz), "does not inflate"},
        {"tiff", base64(compress(bytesOf(std::string("II*\0", 4) + "rest of a tiff"), true)), "TIFF"},
        {"big-endian tiff", base64(bytesOf(std::string("MM\0*", 4) + "rest")), "TIFF"},
        {"not an image", base64(bytesOf("hello, world")), "not a PNG"},
        {"corrupt png", base64(corruptPng), "does not decode"},
    };
    for (const Case& c : cases) {
        LogCapture logs;
        EXPECT_FALSE(decodeEmbeddedImage(c.text, "e.plist")) << c.what;
        EXPECT_TRUE(logs.has(std::string("[particles] e.plist: ")) && logs.has(c.log)) << c.what << "\n" << logs.all();
    }
}

TEST(EmbeddedImage, InflationIsCapped) {
    std::vector<uint8_t> zeros(1 << 20, 0);
    auto gz = compress(zeros, true);
    // Confirms that the input really expands a lot: 1048576 bytes from fewer than 8192 is more
    // than 128 to 1.
    ASSERT_LT(gz.size(), 8192u);
    // The limit is inclusive: output of exactly that size passes, and one byte less room makes the
    // call fail rather than return a shortened result.
    EXPECT_TRUE(inflateBytes(gz, zeros.size()));
    EXPECT_FALSE(inflateBytes(gz, zeros.size() - 1));
}
