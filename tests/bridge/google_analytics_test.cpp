/*
 * Follows an analytics hit from its query text to the handling of its reply. The first tests call
 * the pure functions that build the target, encode values, parse settings and judge addresses. The
 * AnalyticsSend tests then send real requests through the shared HTTP client to a LoopbackServer,
 * and read the outcome from captured log lines and trace entries. A transfer runs on a worker
 * thread, but its callback runs only when the test thread dispatches replies or runs a game frame,
 * so each test has to pump before it checks.
 */
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/runtime/director.h"
#include "engine/services/http_client.h"
#include "game/app/game_entry.h"
#include "game/platform/google_analytics.h"
#include "loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include "tests/support/log_capture.h"

namespace {

namespace ga = game::analytics;



// Fields are tracking id, display name and collection address. TearDown puts these back, so the
// address of a server that is gone does not carry over into another test.
const ga::Settings kSettings{"UA-12345678-1", "Bramble Wick", ""};

TEST(AnalyticsHit, FifteenParametersInOrderWithEncodedValues) {
    // The whole string is compared because order counts as well as content. The width and height
    // become sr=1280x800, and cid is the encoded display name followed directly by the tracking
    // id.
    EXPECT_EQ(ga::buildHitTarget(kSettings, 1280, 800, "BRWK_MAIN_SCREEN"),
              "/collect?v=1&ul=en-us&t=appview&sr=1280x800&an=Bramble%20Wick&a=448166238&tid=UA-12345678-1"
              "&aid=com.tovanix.bramblewick&cid=Bramble%20WickUA-12345678-1&_u=.sB&av=1.0.0&_v=ma1b3"
              "&cd=BRWK_MAIN_SCREEN&qt=2500&z=185");
}

TEST(AnalyticsHit, ValuesThatCouldBreakTheQueryAreEncoded) {
    struct Case { const char* in; const char* out; };
    // Letters, digits and - . _ ~ pass unchanged, and other bytes become a percent sign and two
    // uppercase hex digits. Encoding goes byte by byte, so the two UTF-8 bytes of an accented e
    // give %C3%A9. Carriage return and line feed are encoded as well, which keeps a value from
    // ending the request line early.
    const Case cases[] = {
        {"plain-._~09AZaz", "plain-._~09AZaz"},
        {"a b", "a%20b"},
        {"x&cd=evil", "x%26cd%3Devil"},
        {"100%/#?+", "100%25%2F%23%3F%2B"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"line\r\nbreak", "line%0D%0Abreak"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ga::percentEncode(c.in), c.out) << c.in;
    // A screen name cannot add or reorder parameters.
    std::string t = ga::buildHitTarget(kSettings, 1, 2, "a&z=1");
    EXPECT_NE(t.find("&cd=a%26z%3D1&qt=2500&z=185"), std::string::npos) << t;
}

TEST(AnalyticsSettings, ReadFromJsonWithSafeFallbacks) {
    auto s = ga::parseSettings(R"({"analytics":{"trackingId":"UA-1-2","displayName":"N","collectionAddress":"https://h"}})");
    EXPECT_EQ(s.trackingId, "UA-1-2");
    EXPECT_EQ(s.displayName, "N");
    EXPECT_EQ(s.collectionAddress, "https://h");
    // Text that is not JSON and an address of the wrong type both come back as an empty address
    // instead of an error, so the caller needs no separate failure path.
    EXPECT_EQ(ga::parseSettings("not json").collectionAddress, "");
    EXPECT_EQ(ga::parseSettings(R"({"analytics":{"collectionAddress":7}})").collectionAddress, "");

    struct Case { const char* address; bool usable; };
    const Case cases[] = {
        {"http://127.0.0.1:8080", true}, {"https://collector.example", true}, {"", false},
        {"ftp://h", false}, {"file:///etc/passwd", false}, {"http://", false}, {"http:///x", false},
        {"http://h x", false}, {"127.0.0.1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ga::isUsableAddress(c.address), c.usable) << c.address;
}

// The settings shipped in resources/ must never send anything.
TEST(AnalyticsSettings, ShippedSettingsLeaveTheAddressEmpty) {
    auto text = sk::files::readAssetText("settings.json");
    // The text is dereferenced next, so a missing asset must end the test here.
    ASSERT_TRUE(text);
    auto s = ga::parseSettings(*text);
    EXPECT_EQ(s.collectionAddress, "");
    // With position 0, rfind can match only at the very start, so a result of 0 means "begins
    // with". Later checks use the same idiom.
    EXPECT_EQ(s.trackingId.rfind("UA-", 0), 0u);
    EXPECT_FALSE(s.displayName.empty());
}

// Sets up a known frame size and a filtered trace for the tests that go through the HTTP client.
class AnalyticsSend : public ::testing::Test {
protected:
    void SetUp() override {
        sk::Director::get().reset();
        // The hit takes its screen size from the director, so this has to follow the reset and
        // come before any hit is built.
        sk::Director::get().setFrameSize(1280, 800);
        // Only the hit and the HTTP request are kept, so tests can count entries without noise
        // from other traces. The sink points at this fixture and is removed in TearDown.
        sk::trace::setSink([this](const char* kind, const std::string& f) {
            if (std::string(kind) == "analytics.hit" || std::string(kind) == "http.get") trace_.push_back(kind + (" " + f));
        });
    }
    void TearDown() override {
        sk::trace::setSink(nullptr);
        ga::setSettings(kSettings);
        sk::Director::get().reset();
    }
    // Delivers replies until one arrives (the transfer runs on the client's worker thread).
    static bool waitForReply() {
        // At most 1000 waits of 10 ms, about ten seconds, so a lost reply fails the test instead
        // of hanging it.
        for (int i = 0; i < 1000; ++i) {
            if (sk::HttpClient::get().dispatchReplies() > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::vector<std::string> trace_;
};

TEST_F(AnalyticsSend, HitForA1280x800WindowReachesTheLoopbackCollector) {
    LoopbackServer server(200, "GIF89a");
    // The address ends in a slash on purpose. The request line checked below still starts with a
    // single "/collect", so joining address and target must not double the slash.
    ga::setSettings({"UA-12345678-1", "Bramble Wick", server.address() + "/"});
    LogCapture log;
    {
        // The test's own handle to the layer is gone at the end of this block, before any reply is
        // dispatched. The callback's log lines still have to appear.
        auto layer = GoogleAnalytics::create();
        layer->call_google_analytics("BRWK_level_screen");
    }
    ASSERT_TRUE(waitForReply());
    ASSERT_EQ(server.requests().size(), 1u);
    // The request goes out as a GET; "POST test1" is only the tag that appears in the log.
    EXPECT_EQ(server.requests()[0], "GET " + ga::buildHitTarget(ga::settings(), 1280, 800, "BRWK_level_screen") + " HTTP/1.1");
    EXPECT_NE(server.requests()[0].find("&sr=1280x800&"), std::string::npos);
    const std::vector<std::string> expected = {
        "POST test1 completed", "response code: 200", "response code: HTTP Status Code: 200, tag = POST test1",
        "Success. Thank You"};
    EXPECT_EQ(log.lines, expected);
}

TEST_F(AnalyticsSend, SceneLeftBeforeTheReplyStillGetsItsCallback) {
    // Reports its own destruction and counts its callbacks through pointers to the test's locals,
    // so both can be read after the object is gone. It passes the reply on to the base class so
    // that the normal logging still happens.
    struct Probe : GoogleAnalytics {
        bool* gone;
        int* replies;
        Probe(bool* g, int* r) : gone(g), replies(r) {}
        ~Probe() override { *gone = true; }
        void onHttpRequestCompleted(sk::Node* sender, const sk::HttpResponse* response) override {
            EXPECT_EQ(sender, this);
            ++*replies;
            GoogleAnalytics::onHttpRequestCompleted(sender, response);
        }
    };
    // Holding the reply guarantees that the request is still in flight while the scene is
    // replaced.
    LoopbackServer server(200, "ok", /*holdReplies=*/true);
    ga::setSettings({"UA-1-1", "N", server.address()});
    bool gone = false;
    int replies = 0;
    auto& director = sk::Director::get();
    {
        auto scene = sk::Scene::create();
        auto screen = sk::Layer::create();
        scene->addChild(screen.get());
        // This handle ends with the block. After that the probe is kept only by the old scene's
        // tree and by the pending request.
        sk::RefPtr<Probe> probe(new Probe(&gone, &replies));
        screen->addChild(probe.get());
        director.runWithScene(scene);
        director.mainLoop(1 / 60.f);
        probe->call_google_analytics("BRWK__phase_1_collect_dirt");
    }
    director.replaceScene(sk::Scene::create());
    // These frames let the director switch scenes and let go of the old one. If the request held
    // no reference of its own, the probe would be destroyed here and gone would be true.
    director.mainLoop(1 / 60.f);
    director.mainLoop(1 / 60.f);
    EXPECT_FALSE(gone) << "the request must keep the layer alive";

    LogCapture log;
    server.release();
    ASSERT_TRUE(waitForReply());
    // One callback, then destruction: the request gives up its reference only after the reply has
    // been delivered.
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(gone) << "released once its reply was delivered";
    EXPECT_EQ(log.lines.front(), "POST test1 completed");
}

// "Success" is said for 200 only; a status the client counts as failed logs the error instead of the body.
TEST_F(AnalyticsSend, ReplyLoggingFollowsTheStatus) {
    struct Case { int status; std::vector<std::string> lines; };
    // 204 falls between the two outcomes: it is not a failure, so there is no error line, but it
    // is not 200 either, so there is no thank-you line.
    const Case cases[] = {
        {204, {"POST test1 completed", "response code: 204", "response code: HTTP Status Code: 204, tag = POST test1"}},
        {404, {"POST test1 completed", "response code: 404", "response code: HTTP Status Code: 404, tag = POST test1",
               "response failed"}},
    };
    for (const auto& c : cases) {
        LoopbackServer server(c.status, c.status == 204 ? "" : "missing");
        ga::setSettings({"UA-1-1", "N", server.address()});
        LogCapture log;
        GoogleAnalytics::create()->call_google_analytics("BRWK_MAIN_SCREEN");
        ASSERT_TRUE(waitForReply()) << c.status;
        // Compares only the leading lines, as the text of the final error line is not fixed here.
        // The min keeps the range valid when fewer lines were logged than expected.
        std::vector<std::string> head(log.lines.begin(), log.lines.begin() + std::min(log.lines.size(), c.lines.size()));
        EXPECT_EQ(head, c.lines) << c.status;
        // A 404 must leave 4 + 1 = 5 lines and a 204 exactly 3, so an unexpected success line is
        // caught by the count.
        EXPECT_EQ(log.lines.size(), c.lines.size() + (c.status == 404 ? 1 : 0)) << c.status;  // + "error buffer: ..."
    }
}

// The game's frame is what delivers replies on a device: no reply without it.
TEST_F(AnalyticsSend, TheGameFrameDeliversTheReply) {
    LoopbackServer server(200, "ok");
    ga::setSettings({"UA-1-1", "N", server.address()});
    LogCapture log;
    GoogleAnalytics::create()->call_google_analytics("BRWK_level_screen");
    // Ends at the first logged line, which the reply callback writes, or after 1000 frames. The
    // test never calls dispatchReplies itself, so the reply can only come through game::frame.
    for (int i = 0; i < 1000 && log.lines.empty(); ++i) {
        game::frame(1 / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0], "POST test1 completed");
    EXPECT_EQ(sk::HttpClient::get().pendingCount(), 0u);
}

// Both schemes go out through the client (https is not refused as a scheme); with nothing
// listening each fails and logs the client's error.
TEST_F(AnalyticsSend, FailedRequestLogsTheError) {
    int port;
    {
        // Starting and destroying a server yields a port that was free a moment ago and now has no
        // listener. The number is read from behind the last colon, since the scheme has a colon
        // too.
        LoopbackServer closed(200, "");
        port = std::stoi(closed.address().substr(closed.address().rfind(':') + 1));
    }
    for (const char* scheme : {"http", "https"}) {
        ga::setSettings({"UA-1-1", "N", std::string(scheme) + "://127.0.0.1:" + std::to_string(port)});
        LogCapture log;
        GoogleAnalytics::create()->call_google_analytics("BRWK_MAIN_SCREEN");
        ASSERT_TRUE(waitForReply()) << scheme;
        ASSERT_EQ(log.lines.size(), 5u) << scheme;
        EXPECT_EQ(log.lines[0], "POST test1 completed");
        // No HTTP response ever arrived, so the status stays 0 and the failure branch runs.
        EXPECT_EQ(log.lines[1], "response code: 0");
        EXPECT_EQ(log.lines[2], "response code: HTTP Status Code: 0, tag = POST test1");
        EXPECT_EQ(log.lines[3], "response failed");
        EXPECT_EQ(log.lines[4].rfind("error buffer: ", 0), 0u);
        // Something must follow the prefix, so the client's error text really reaches the log. Its
        // wording is left open.
        EXPECT_GT(log.lines[4].size(), std::string("error buffer: ").size()) << scheme;
    }
    EXPECT_EQ(trace_.size(), 4u);  // one analytics.hit and one http.get per scheme
}

TEST_F(AnalyticsSend, EmptyAddressBuildsTheHitButSendsNothing) {
    ga::setSettings({"UA-1-1", "N", ""});
    LogCapture log;
    GoogleAnalytics::create()->call_google_analytics("BRWK_MAIN_SCREEN");
    EXPECT_EQ(sk::HttpClient::get().pendingCount(), 0u);
    // The single entry is the hit itself, marked sent=0. An http.get entry would make it two, so
    // this also shows that the client was never asked.
    ASSERT_EQ(trace_.size(), 1u);
    EXPECT_EQ(trace_[0].rfind("analytics.hit screen=\"BRWK_MAIN_SCREEN\" target=\"/collect?v=1&", 0), 0u) << trace_[0];
    EXPECT_NE(trace_[0].find("sent=0"), std::string::npos);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("[analytics] not sent", 0), 0u);
}

TEST_F(AnalyticsSend, UnusableAddressIsRefusedNotFetched) {
    LogCapture log;
    ga::setSettings({"UA-1-1", "N", "file:///etc/passwd"});
    // The address is dropped when the settings are stored, not when a hit is sent, so code that
    // reads the settings later never sees the refused one.
    EXPECT_EQ(ga::settings().collectionAddress, "");
    GoogleAnalytics::create()->call_google_analytics("x");
    EXPECT_EQ(sk::HttpClient::get().pendingCount(), 0u);
}

TEST(AnalyticsReply, NullResponseDoesNothing) {
    LogCapture log;
    // The null check has to come before the first log line, as even the "completed" line must be
    // missing.
    GoogleAnalytics::create()->onHttpRequestCompleted(nullptr, nullptr);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
