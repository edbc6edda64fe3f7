// The host HTTP backend's own rules, whatever the host does: a host that hands back more than
// the cap, replies for tickets not in flight, a reply after shutdown, and URLs that are not web
// URLs (never handed over). The host here answers from its own thread, as a phone's does.
#include "engine/platform/host/host_bridge.h"
#include "engine/services/host/host_http_backend.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>
#include "tests/support/log_capture.h"

namespace {

// A host whose HTTP class keeps the tickets it is given; the test answers them.
struct TicketHost : sk::host::Host {
    std::mutex m;
    std::vector<int64_t> tickets;
    std::vector<std::string> urls;
    sk::host::CallResult call(const std::string& cls, const std::string& method, const std::string& sig,
                              const std::vector<sk::host::Value>& args) override {
        if (cls != sk::HostHttpBackend::kClass || method != "get" || sig != "(JLjava/lang/String;III)V") return {};
        std::lock_guard<std::mutex> lock(m);
        tickets.push_back(std::get<int64_t>(args[0]));
        urls.push_back(std::get<std::string>(args[1]));
        return {true, {}, false};
    }
};

struct Replies {
    std::mutex m;
    std::vector<std::pair<uint64_t, sk::HttpResponse>> got;
    sk::HttpBackend::Done done() {
        return [this](uint64_t id, sk::HttpResponse r) {
            std::lock_guard<std::mutex> lock(m);
            got.emplace_back(id, std::move(r));
        };
    }
};

sk::HttpTransfer job(uint64_t id, std::string url, size_t cap = 8) {
    sk::HttpTransfer t;
    t.id = id;
    t.url = std::move(url);
    t.connectTimeoutMs = 1000;
    t.totalTimeoutMs = 2000;
    t.maxBodyBytes = cap;
    return t;
}

class HostHttp : public ::testing::Test {
protected:
    TicketHost host;
    void SetUp() override { sk::host::setCurrentHost(&host); }
    void TearDown() override { sk::host::setCurrentHost(nullptr); }
};

TEST_F(HostHttp, TheLibraryKeepsItsRulesWhateverTheHostSends) {
    Replies replies;
    sk::HostHttpBackend backend(replies.done());
    backend.start(job(1, "http://127.0.0.1:9/a"));
    backend.start(job(2, "https://127.0.0.1:9/b"));
    backend.start(job(3, "file:///etc/passwd"));
    ASSERT_EQ(host.tickets.size(), 2u) << "only web URLs reach the host";
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_EQ(replies.got[0].first, 3u);
    EXPECT_FALSE(replies.got[0].second.succeeded);

    // From the host's thread: one body past the cap it did not cut, one plain success.
    std::thread worker([&] {
        EXPECT_TRUE(sk::hostHttpReply(host.tickets[0], 200, "0123456789abc", false, ""));
        EXPECT_TRUE(sk::hostHttpReply(host.tickets[1], 200, "ok", false, ""));
    });
    worker.join();
    ASSERT_EQ(replies.got.size(), 3u);
    EXPECT_EQ(replies.got[1].second.body, "01234567");
    EXPECT_EQ(replies.got[1].second.error, "response body larger than 8 bytes");
    EXPECT_FALSE(replies.got[1].second.succeeded);
    EXPECT_TRUE(replies.got[2].second.succeeded);
    EXPECT_EQ(replies.got[2].second.body, "ok");

    // The same ticket twice, or one never given: dropped with a line each, the ticket printed
    // as the host's signed long.
    LogCapture log;
    EXPECT_FALSE(sk::hostHttpReply(host.tickets[1], 200, "again", false, ""));
    EXPECT_FALSE(sk::hostHttpReply(424242, 200, "", false, ""));
    EXPECT_FALSE(sk::hostHttpReply(-1, 200, "", false, ""));
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[2], "[http] reply for request -1, which is not in flight: dropped");
    EXPECT_EQ(replies.got.size(), 3u);
}

TEST_F(HostHttp, NoReplyReachesTheClientAfterShutdown) {
    Replies replies;
    auto backend = std::make_unique<sk::HostHttpBackend>(replies.done());
    backend->start(job(7, "http://127.0.0.1:9/late"));
    ASSERT_EQ(host.tickets.size(), 1u);
    backend->shutdown();
    LogCapture log;
    EXPECT_FALSE(sk::hostHttpReply(host.tickets[0], 200, "late", false, ""));
    backend.reset();
    EXPECT_TRUE(replies.got.empty());
    backend = std::make_unique<sk::HostHttpBackend>(replies.done());
    sk::host::setCurrentHost(nullptr);
    backend->start(job(8, "http://127.0.0.1:9/nohost"));
    ASSERT_EQ(replies.got.size(), 1u) << "without a host the request fails at once";
    EXPECT_EQ(replies.got[0].first, 8u);
    EXPECT_FALSE(replies.got[0].second.succeeded);
}

}  // namespace
