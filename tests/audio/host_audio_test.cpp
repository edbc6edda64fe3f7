// Sound through a host's sound class, as the phone's JNI host answers: what the host hands back
// for playEffect decides whether the effect started.
#include "engine/audio/host/host_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/host/host_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers each playEffect with the next of its ids; records the other requests.
struct SoundHost : sk::host::Host {
    // Consumed from the front, one per playEffect; once empty, the host answers 0.
    std::vector<int32_t> answers;
    std::vector<std::string> calls;
    // Every method is reported as found and recorded with its arguments, but only playEffect gets
    // a value set; other requests return the result's default one.
    sk::host::CallResult call(const std::string&, const std::string& method, const std::string&,
                              const std::vector<sk::host::Value>& args) override {
        sk::host::CallResult r;
        r.found = true;
        calls.push_back(method + sk::host::formatArgs(args));
        if (method == "playEffect") {
            r.value = answers.empty() ? int32_t(0) : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
        }
        return r;
    }
};

TEST(HostAudio, APlayAnsweredWithZeroOrANegativeIdIsRefusedWithOneLine) {
    const auto savedSource = sk::files::assetSource();
    sk::files::setAssetRoot(std::string(SK_TEST_FIXTURES) + "/audio");
    SoundHost host;
    // The bridge is given a pointer to a local, so it is cleared at the end of the test, before
    // host goes out of scope.
    sk::host::setCurrentHost(&host);
    std::vector<std::string> logs, plays;
    sk::setLogToStderr(false);
    sk::setLogSink([&](const std::string& l) { logs.push_back(l); });
    sk::trace::setSink([&](const char* kind, const std::string& f) {
        if (std::string(kind) == "sound.play") plays.push_back(f);
    });

    sk::HostAudio audio;
    struct Case { int32_t answer; bool started; };
    // The lowest int32_t is written as -2147483647 - 1 because 2147483648 does not fit an int, and
    // braces reject a narrowing conversion. Only 7, the one positive answer, counts as started.
    for (const Case c : {Case{0, false}, Case{-1, false}, Case{-2147483647 - 1, false}, Case{7, true}}) {
        SCOPED_TRACE("host id " + std::to_string(c.answer));
        logs.clear();
        plays.clear();
        // Exactly one answer is queued, so each case must play only once: a second play would be
        // answered 0.
        host.answers = {c.answer};
        const sk::SoundId id = audio.playEffect("short.mp3", true);
        // Only zero or non-zero is compared; the returned id need not equal the host's 7.
        EXPECT_EQ(id != 0, c.started);
        EXPECT_EQ(audio.isEffectPlaying(id), c.started);
        EXPECT_EQ(plays.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_TRUE(logs.empty());
        } else {
            // ASSERT rather than EXPECT, since logs[0] below must exist.
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs[0], "[audio] org/stagekit/lib/StagekitSound.playEffect answered " + std::to_string(c.answer) +
                                   " for \"short.mp3\", which is not a host id: the effect is not played");
        }
    }
    // A refused effect was never mapped: its id 0 reaches nothing at the host.
    EXPECT_EQ(audio.mappedEffects(), 1u);
    // Drops the play requests recorded by the loop, so an empty list afterwards shows that
    // stopEffect(0) itself sent nothing.
    host.calls.clear();
    audio.stopEffect(0);
    EXPECT_TRUE(host.calls.empty());

    // Both sinks capture local vectors by reference and must be removed before those are
    // destroyed.
    sk::trace::setSink(nullptr);
    sk::setLogSink(nullptr);
    sk::setLogToStderr(true);
    sk::host::setCurrentHost(nullptr);
    sk::files::setAssetSource(savedSource);
}

}  // namespace
