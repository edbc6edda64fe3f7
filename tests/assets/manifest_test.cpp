// Walks tools/assets/manifest.json and loads every committed file in resources/ through the
// engine's own readers: pictures decode at the size the manifest gives, particle plists read
// without a correction and name a texture that decodes, skeletons parse with every bone and
// animation the manifest promises (and nothing skipped), and every MP3 decodes through
// SDL_mixer and, where the game cuts it, ends before the cut. Any log line is a failure: the
// engine must load all of it without a warning.
#include "engine/audio/sdl/sdl_mixer_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/particles/particle_config.h"
#include "engine/render/image.h"
#include "engine/skeleton/skeleton_cache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Parses the file afresh on each call. A manifest that is absent or malformed makes json::parse
// throw, so the calling test fails with an exception instead of seeing an empty list.
json manifest() {
    std::ifstream in(std::string(SK_SOURCE_DIR) + "/tools/assets/manifest.json");
    return json::parse(in);
}

// Returns copies, so the entries outlive the parsed document. "sound" is not a kind in the
// manifest but a group name here that gathers voice, effect and music entries; other names must
// match an entry's kind exactly.
std::vector<json> entries(const std::string& kind) {
    std::vector<json> out;
    // Being const, the document cannot gain keys through operator[], so "assets" must exist in it.
    const json m = manifest();
    for (const auto& e : m["assets"])
        if (kind == "sound" ? (e["kind"] == "voice" || e["kind"] == "effect" || e["kind"] == "music")
                            : e["kind"] == kind)
            out.push_back(e);
    return out;
}

// An unreadable file gives an empty vector, the same as an empty file; callers rely on their own
// assertions to name it.
std::vector<uint8_t> bytes(const std::string& name) {
    auto b = sk::files::readFile(std::string(SK_RESOURCES) + "/" + name);
    return b ? *b : std::vector<uint8_t>{};
}

// Collects the engine's log lines while a test runs, so that a test can end by requiring that
// there were none.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sk::files::setAssetRoot(SK_RESOURCES);
        sk::setLogToStderr(false);
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        sk::setLogSink([this](const std::string& l) { logs.push_back(l); });
    }
    void TearDown() override {
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
    }
    std::string logText() const {
        std::string s;
        for (const auto& l : logs) s += l + "\n";
        return s;
    }
    std::vector<std::string> logs;
};

// The other tests loop over entries() and would pass without checking anything if their kind were
// missing.
TEST_F(AssetsTest, ManifestNamesEveryKindTheGameUses) {
    for (const char* kind : {"picture", "particle", "skeleton", "sound"}) EXPECT_FALSE(entries(kind).empty()) << kind;
}

TEST_F(AssetsTest, EveryPictureDecodesAtItsManifestSize) {
    for (const auto& e : entries("picture")) {
        const std::string name = e["name"];
        auto data = bytes(name);
        auto img = sk::decodePng(data.data(), data.size());
        // Fatal, because the image is dereferenced next; a wrong size only records a failure and
        // the loop goes on.
        ASSERT_TRUE(img) << name;
        EXPECT_EQ(img->width, e["size"][0].get<int>()) << name;
        EXPECT_EQ(img->height, e["size"][1].get<int>()) << name;
    }
    EXPECT_TRUE(logs.empty()) << logText();
}

TEST_F(AssetsTest, EveryParticlePlistReadsCleanlyAndItsTextureDecodes) {
    for (const auto& e : entries("particle")) {
        const std::string name = e["name"];
        auto data = bytes(name);
        auto cfg = sk::readParticleConfig(data.data(), data.size(), name);
        ASSERT_TRUE(cfg) << name;
        EXPECT_EQ(cfg->textureFileName, e["texture"].get<std::string>()) << name;
        // The texture has to come from the named file, not from image data embedded in the plist.
        EXPECT_TRUE(cfg->textureImageData.empty()) << name;
        EXPECT_GT(cfg->maxParticles, 0) << name;
        EXPECT_GT(cfg->life, 0.f) << name;
        auto tex = bytes(cfg->textureFileName);
        EXPECT_TRUE(sk::decodePng(tex.data(), tex.size())) << name << " -> " << cfg->textureFileName;
    }
    EXPECT_TRUE(logs.empty()) << logText();
}

TEST_F(AssetsTest, EverySkeletonParsesWithItsBonesAnimationsAndPage) {
    for (const auto& e : entries("skeleton")) {
        const std::string name = e["name"];
        std::string error, skipped;
        // One manifest name is the stem of three files: .json, .atlas and the .png page decoded
        // below.
        auto data = sk::readSkeletonFiles(name + ".json", name + ".atlas", 1.0f, error, &skipped);
        ASSERT_TRUE(data) << name << ": " << error;
        EXPECT_TRUE(skipped.empty()) << name << " skipped: " << skipped;
        EXPECT_EQ(data->version, "3.8.99") << name;
        EXPECT_GT(data->width, 0.f) << name;
        EXPECT_GT(data->height, 0.f) << name;
        for (const auto& b : e["bones"]) EXPECT_GE(data->findBone(b.get<std::string>()), 0) << name << " bone " << b;
        for (const auto& a : e["animations"]) {
            const sk::Animation* anim = data->findAnimation(a.get<std::string>());
            ASSERT_NE(anim, nullptr) << name << " animation " << a;
            EXPECT_GT(anim->duration, 0.f) << name << " animation " << a << " does not move";
            EXPECT_FALSE(anim->timelines.empty()) << name << " animation " << a;
        }
        auto page = bytes(name + ".png");
        EXPECT_TRUE(sk::decodePng(page.data(), page.size())) << name << ".png";
    }
    EXPECT_TRUE(logs.empty()) << logText();
}

// The scene-change fade shrinks this picture to its own size over the screen centre, so only its
// hole may let the scenes show through: opaque black everywhere but a clear 40-pixel circle.
TEST_F(AssetsTest, TransitionMaskIsOpaqueBlackAroundAClearCentralHole) {
    auto data = bytes("transition_mask.png");
    auto img = sk::decodePng(data.data(), data.size(), false);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 1400);
    ASSERT_EQ(img->height, 1400);
    struct Probe {
        int x, y, alpha;
    };
    // The probes at 36 and 45 pixels from the centre straddle the hole's edge, leaving the pixels
    // between them free to be partly transparent. 1399 is the last row and column.
    for (const Probe& p : {Probe{700, 700, 0}, Probe{700 + 36, 700, 0}, Probe{700, 700 - 36, 0}, Probe{700 + 45, 700, 255},
                           Probe{700, 700 + 45, 255}, Probe{0, 0, 255}, Probe{1399, 1399, 255}, Probe{1399, 0, 255}}) {
        const uint8_t* px = img->pixel(p.x, p.y);
        EXPECT_EQ(px[3], p.alpha) << p.x << "," << p.y;
        // Colour matters only where the mask is opaque. The bytes add up as ints, so a sum of 0
        // means all three are 0.
        if (p.alpha == 255) {
            EXPECT_EQ(px[0] + px[1] + px[2], 0) << p.x << "," << p.y;
        }
    }
}

// Decodes with SDL_mixer at the engine's output format and returns the decoded length.
class SoundsTest : public AssetsTest {
protected:
    // The base runs first so that log lines from opening the audio are captured too.
    void SetUp() override {
        AssetsTest::SetUp();
        // Must be set before the device opens; the final 0 keeps a driver already chosen in the
        // environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        audio = sk::SdlMixerAudio::create();
    }
    void TearDown() override {
        // The audio goes while the log sink is still in place, the reverse of SetUp.
        audio.reset();
        AssetsTest::TearDown();
    }
    // Needs the mixer open, since Mix_LoadWAV converts to the device's format. Returns -1 when the
    // file does not load, which the caller's lower bound rejects.
    double decodedSeconds(const std::string& name) {
        std::string path = std::string(SK_RESOURCES) + "/" + name;
        Mix_Chunk* c = Mix_LoadWAV(path.c_str());
        if (!c) return -1;
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        // Bytes divided by bytes per second: at 44100 Hz, 2 channels and 16 bits that is 176400,
        // so 88200 bytes last 0.5 s.
        double s = double(c->alen) / (double(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8));
        Mix_FreeChunk(c);
        return s;
    }
    std::unique_ptr<sk::SdlMixerAudio> audio;
};

TEST_F(SoundsTest, EverySoundDecodesThroughSdlMixerAndEndsBeforeItsCut) {
    ASSERT_TRUE(audio) << logText();
    for (const auto& e : entries("sound")) {
        const std::string name = e["name"];
        // The result is not looked at here; a logged problem fails the check after the loop.
        audio->preloadEffect(name);
        double s = decodedSeconds(name);
        ASSERT_GT(s, 0.05) << name << ": " << Mix_GetError();
        // The sound must end more than 0.03 s before its cut: a fit of 1.5 needs a length under
        // 1.47.
        if (e.contains("fit")) {
            EXPECT_LT(s, e["fit"].get<double>() - 0.03) << name << " is cut mid-sound";
        }
        if (e["kind"] == "voice") {
            EXPECT_LT(s, 10.0) << name;
        }
        // Effects with a fit are already bounded by it, so this limit covers the rest; music has
        // no upper limit unless it has a fit.
        if (e["kind"] == "effect" && !e.contains("fit")) {
            EXPECT_LT(s, 3.0) << name << " should be a short effect";
        }
    }
    EXPECT_TRUE(logs.empty()) << logText();
}

}  // namespace
