/*
 * Checks the bridge between the game and its host in both directions. Outgoing requests from
 * demoClass and the analytics functions end in a RecordingHost, installed through HostScope, and
 * are compared by class path, method, signature and arguments. Incoming calls are delivered as the
 * host would make them, and their effects are read back from the scale globals, the log, the
 * message boxes and the store file. The current host, the callbacks, the globals and the message
 * box presenter outlive a single test, so the tests that change them put them back before they
 * end.
 */
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/services/key_value_store.h"
#include "engine/services/message_box.h"
#include "game/base/globals.h"
#include "game/platform/demo_class.h"
#include "game/platform/google_analytics_jni.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include "tests/support/log_capture.h"

namespace {

using sk::host::Value;



// JNI descriptor of a method that takes nothing and returns an object of the activity class.
// Inside a descriptor the class path stands between "L" and ";", while the path used to look the
// class up is bare.
constexpr const char* kObj = "()Lcom/tovanix/bramblewick/bramblewick;";
constexpr const char* kActivity = "com/tovanix/bramblewick/bramblewick";

TEST(DemoClass, EachRequestUsesItsClassMethodSignatureAndArguments) {
    struct Case {
        const char* name;
        std::function<void()> request;
        std::vector<RecordedCall> expected;  // empty: no host call at all
    };
    // The arguments must fit the descriptor: the language code goes in as the int 13 but is
    // declared as a String, so the host has to receive the text "13".
    const std::vector<Case> cases = {
        {"show more", [] { demoClass::ZELPromotion_ShowMoreButton(); }, {{kActivity, "showMore", kObj, {}}}},
        {"hide more", [] { demoClass::ZELPromotion_HideMoreButton(); }, {{kActivity, "hideMore", kObj, {}}}},
        {"popup on", [] { demoClass::ZELPromotion_ShowHomeScreenPopup(true); }, {{kActivity, "mainScreenTrue", kObj, {}}}},
        {"popup off", [] { demoClass::ZELPromotion_ShowHomeScreenPopup(false); }, {{kActivity, "mainScreenFalse", kObj, {}}}},
        {"full-screen ad", [] { demoClass::ShowFullScreenAd(); },
         {{"org/stagekit/lib/StagekitActivity", "showInterstitialAd", "()V", {}}}},
        {"language", [] { demoClass::My_LanguageCodeIs(13); },
         {{kActivity, "call_multilang", "(Ljava/lang/String;)V", {std::string("13")}}}},
        {"share sheet", [] { demoClass::Open_Share_Sheet(); },
         {{"com/hollowmint/stagekit/jni/AndroidJNI", "SaveImageAndroidJNI", "(Ljava/lang/String;)V",
           {std::string("Image_Save.png")}}}},
        {"get instance", [] { demoClass::callActivity("getInstance"); }, {{kActivity, "getInstance", kObj, {}}}},
        {"promotion loading", [] { demoClass::LoadZELPromotion(); }, {}},
        {"banner", [] { demoClass::Initialize_AdmobBanner(); }, {}},
    };
    for (const auto& c : cases) {
        // A new host for each case, so its list holds this case's calls alone. The scope is
        // declared after the host and so ends first, which unhooks the host before it is
        // destroyed.
        RecordingHost host;
        HostScope scope(&host);
        c.request();
        auto calls = host.calls();
        // Stops the test on a mismatch, because the loop below indexes the expected list by the
        // position of the actual calls.
        ASSERT_EQ(calls.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].classPath, c.expected[i].classPath) << c.name;
            EXPECT_EQ(calls[i].method, c.expected[i].method) << c.name;
            EXPECT_EQ(calls[i].signature, c.expected[i].signature) << c.name;
            EXPECT_EQ(calls[i].args, c.expected[i].args) << c.name;
        }
    }
}

TEST(DemoClass, RequestToAHostThatLacksTheMethodIsSkipped) {
    // A non-empty set makes the host refuse everything outside it. The key is class path, dot,
    // method and signature run together, and it must match to the character. A refused call is not
    // recorded.
    RecordingHost host({"com/tovanix/bramblewick/bramblewick.hideMore()Lcom/tovanix/bramblewick/bramblewick;"});
    HostScope scope(&host);
    demoClass::ZELPromotion_ShowMoreButton();  // unknown to this host
    demoClass::ZELPromotion_HideMoreButton();
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].method, "hideMore");
}

// The host sends the view scale as text. Whatever the text, the result is defined: no digits
// reads 0, digits stop at the first non-digit, and values past the int range clamp.
TEST(DemoClass, ScaleMyViewParsesItsTextSafely) {
    struct Case { const char* text; int n; };
    const Case cases[] = {
        {"", 0}, {"0", 0}, {"49", 49}, {"89", 89}, {"-90", -90}, {"abc", 0}, {"-5x", -5}, {"  12", 12},
        {"+7", 7}, {"-", 0}, {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // Both globals start at values that no case expects, so a call that wrote nothing would
        // fail. A scale of 100 would need the text to read as 99, which no case does.
        ScalePixels = 100.0f;
        IsScaleWithAnimation = false;
        demoClass::ScaleMyView(c.text);
        EXPECT_EQ(demoClass::parseWholeNumber(c.text), c.n) << '"' << c.text << '"';
        // The scale is the parsed number plus one: "49" gives 50. The sum is made in long long
        // because INT_MAX + 1 would overflow an int.
        EXPECT_EQ(ScalePixels, static_cast<float>(static_cast<long long>(c.n) + 1)) << '"' << c.text << '"';
        EXPECT_TRUE(IsScaleWithAnimation);
        // The log line carries the number as parsed, before the one is added.
        EXPECT_TRUE(log.hasLine(std::to_string(c.n) + " View Scale")) << '"' << c.text << '"';
    }
    game::resetGlobals();
}

// Points the process-wide store at a file in a temporary folder and collects message boxes as
// "title|text" instead of showing them.
class DemoClassStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the tests of this fixture apart. The seed can be the same in two
        // runs, so leftovers are removed before the folder is made.
        dir_ = std::filesystem::temp_directory_path() /
               ("bridge_store_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        sk::KeyValueStore::get().setPath((dir_ / "store.txt").string());
        sk::setMessageBoxPresenter([this](const std::string& title, const std::string& text) {
            messages_.push_back(title + "|" + text);
        });
    }
    void TearDown() override {
        // The presenter captures this fixture, so it must be gone before the fixture is destroyed.
        sk::setMessageBoxPresenter(nullptr);
        std::filesystem::remove_all(dir_);
    }
    /// What a fresh process would read back from the file.
    bool storedFlag() {
        // A second store object, separate from the one the callbacks write to, so the flag counts
        // only once it has reached the file.
        sk::KeyValueStore reread((dir_ / "store.txt").string());
        return reread.getBool("isAdColonyAdAvailable");
    }
    std::filesystem::path dir_;
    std::vector<std::string> messages_;
};

TEST_F(DemoClassStore, RewardedVideoCallbacksShowANoticeAndPersistTheFlag) {
    demoClass::AdColonyAdAvailable();
    EXPECT_EQ(messages_, (std::vector<std::string>{"AdColony ad Available|AdColony ad Available"}));
    EXPECT_TRUE(storedFlag());

    // Runs after the flag was seen as true, so the false read below shows a change.
    demoClass::AdColonyVideoShown();
    EXPECT_EQ(messages_.back(), "AdColony Video Compelte|AdColony Video Compelte");
    EXPECT_FALSE(storedFlag());
    // Clearing the flag must leave the file in place, which a false read alone would not tell.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "store.txt"));
}

TEST_F(DemoClassStore, RegisteredCallbacksDoWhatTheHostAsked) {
    LogCapture log;
    demoClass::registerCallbacks();
    // The test's own thread acts as the engine thread, and each check below expects the callback
    // to have run by the time its deliver call returns.
    sk::host::bindEngineThread();
    sk::host::deliverScaleMyView("49");
    EXPECT_EQ(ScalePixels, 50.0f);
    sk::host::deliverAdAvailable();
    EXPECT_TRUE(storedFlag());
    sk::host::deliverVideoShown();
    EXPECT_FALSE(storedFlag());
    sk::host::deliverShareDone();
    EXPECT_TRUE(log.hasLine("Sharing Done"));
    // An empty set of callbacks keeps later tests from reaching the game's handlers.
    sk::host::setCallbacks({});
    game::resetGlobals();
}

TEST(AnalyticsForwarding, EachCallReachesTheHostAnalyticsClass) {
    RecordingHost host;
    HostScope scope(&host);
    namespace ga = game::analytics_jni;
    ga::setTrackUncaughtExceptions(true);
    ga::setDispatchInterval(30);
    ga::setTrackerWithTrackingId("UA-1-2");
    ga::sendScreen("BRWK_MAIN_SCREEN");
    ga::sendEvent("cat", "act", "lab", 5);
    ga::setCustomDimension(3, "v");
    const std::vector<RecordedCall> expected = {
        {ga::kAnalyticsClass, "setTrackUncaughtExceptions", "(Z)V", {true}},
        {ga::kAnalyticsClass, "setDispatchInterval", "(I)V", {int32_t(30)}},
        {ga::kAnalyticsClass, "setTrackerWithTrackingId", "(Ljava/lang/String;)V", {std::string("UA-1-2")}},
        {ga::kAnalyticsClass, "sendScreen", "(Ljava/lang/String;)V", {std::string("BRWK_MAIN_SCREEN")}},
        {ga::kAnalyticsClass, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
         {std::string("cat"), std::string("act"), std::string("lab"), int32_t(5)}},
        {ga::kAnalyticsClass, "setCustomDimension", "(ILjava/lang/String;)V", {int32_t(3), std::string("v")}},
    };
    auto calls = host.calls();
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].method, expected[i].method);
        EXPECT_EQ(calls[i].classPath, expected[i].classPath);
        EXPECT_EQ(calls[i].signature, expected[i].signature);
        EXPECT_EQ(calls[i].args, expected[i].args) << expected[i].method;
    }
}

TEST(AnalyticsForwarding, MissingHostMethodIsLoggedAndSkipped) {
    RecordingHost host({"org/stagekit/lib/StagekitGoogleAnalytics.sendScreen(Ljava/lang/String;)V"});
    HostScope scope(&host);
    LogCapture log;
    game::analytics_jni::setCustomDimension(1, "x");
    game::analytics_jni::sendScreen("s");
    // Compares the whole log, so it also shows that the sendScreen call, which this host does
    // know, adds no line.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"[GoogleAnalyticsJni] Failed to find static method of setCustomDimension"}));
    EXPECT_EQ(host.calls().size(), 1u);
}

}  // namespace
