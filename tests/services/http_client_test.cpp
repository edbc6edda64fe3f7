/*
 * Sends requests through the HTTP client to scripted servers on the loopback address and checks
 * the replies, the lifetime of the sender nodes and the effect of shutdown. Transfers run in the
 * background, but a callback runs only inside dispatchReplies(), which pumpUntil() calls in a loop
 * on the test's thread; fetch() joins a send and that loop for a single request. Server handlers
 * run on the server's own thread and end when the client closes the connection or the server
 * stops. Tests declare their servers before the client, so the client is destroyed first.
 */
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/scene/node.h"
#include "engine/services/http_client.h"
#include "loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using sk::HttpClient;
using sk::HttpRequest;
using sk::HttpResponse;

namespace {

// Short limits so that every failure below is over in well under a second.
HttpClient::Options testOptions() {
    HttpClient::Options o;
    o.connectTimeoutMs = 1000;
    // A server that never finishes its answer costs a test about this long.
    o.totalTimeoutMs = 400;
    // 64 * 1024 is 65536, the number that the error texts below are expected to name.
    o.maxBodyBytes = 64 * 1024;
    return o;
}

// Delivers replies as the frame loop would, until `done` or a generous deadline.
bool pumpUntil(HttpClient& client, const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before each dispatch, so no further replies are delivered once it
    // holds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        client.dispatchReplies();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One request through `client`, waited for on this thread.
std::optional<HttpResponse> fetch(HttpClient& client, const std::string& url) {
    // Empty means that no reply came at all, which is different from a reply that reports a
    // failure.
    std::optional<HttpResponse> got;
    client.send({url, "t", nullptr, [&](sk::Node*, const HttpResponse& r) { got = r; }});
    if (!pumpUntil(client, [&] { return got.has_value(); })) return std::nullopt;
    return got;
}

void reply(int fd, const std::string& bytes, const std::atomic<bool>& stop) {
    LoopbackServer::sendAll(fd, bytes, stop);
}

// Makes the moment visible at which the last reference to a node is dropped. The flag belongs to
// the test and must outlive the node, since the destructor writes to it.
struct Probe : sk::Node {
    explicit Probe(bool* gone) : gone_(gone) {}
    ~Probe() override { *gone_ = true; }
    bool* gone_;
};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { sk::setLogToStderr(false); }
    // The switch is not tied to a client or a fixture, so it has to be turned back on for the
    // tests that run afterwards.
    void TearDown() override { sk::setLogToStderr(true); }
};

TEST_F(HttpTest, AReplyArrivesOnTheEngineThreadWithStatusBodyAndTag) {
    LoopbackServer server([](int fd, const std::string&, const std::atomic<bool>& stop) {
        reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", stop);
    });
    std::vector<std::string> traces;
    sk::trace::setSink([&](const char* kind, const std::string& f) { traces.push_back(std::string(kind) + " " + f); });
    HttpClient client(testOptions());
    std::optional<HttpResponse> got;
    std::thread::id callbackThread;
    const std::string url = server.url("/collect?v=1&cd=BRWK_MAIN_SCREEN");
    client.send({url, "POST test1", nullptr, [&](sk::Node* sender, const HttpResponse& r) {
                     EXPECT_EQ(sender, nullptr);
                     callbackThread = std::this_thread::get_id();
                     got = r;
                 }});
    // The sink refers to a local vector, so it is removed as soon as it is no longer needed. The
    // trace line expected below must therefore come from send() itself, not from the delivery of
    // the reply.
    sk::trace::setSink(nullptr);
    // Nothing is delivered outside dispatchReplies(), however long the transfer has been done.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(pumpUntil(client, [&] { return got.has_value(); }));
    // The callback ran on the thread that pumps, not on the one that did the transfer.
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_TRUE(got->succeeded);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hello");
    EXPECT_EQ(got->error, "");
    EXPECT_EQ(got->tag, "POST test1");
    EXPECT_EQ(got->url, url);
    ASSERT_EQ(server.heads().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The tag says POST, yet the request line is a GET: the tag is a label handed back with the
    // reply and does not choose the method.
    EXPECT_EQ(server.heads()[0].rfind("GET /collect?v=1&cd=BRWK_MAIN_SCREEN HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(traces, std::vector<std::string>{"http.get url=\"" + url + "\" tag=\"POST test1\""});
    EXPECT_EQ(client.pendingCount(), 0u);
}

// Each way a server can misbehave ends in one failed reply, never a hang.
TEST_F(HttpTest, MisbehavingServersGiveAClearFailedReply) {
    struct Case {
        const char* name;
        LoopbackServer::Handler handler;
        long status;            // expected status code
        const char* errorPart;  // expected in the error text (empty: any non-empty text)
        // Bytes that arrived before the failure stay in the reply: 4 of the 100 announced when the
        // server stalls, and exactly the cap when the stream never ends.
        size_t bodySize;
    };
    auto streamForever = [](int fd, const std::string&, const std::atomic<bool>& stop) {
        if (!LoopbackServer::sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", stop)) return;
        const std::string chunk(16 * 1024, 'x');
        // Four chunks of 16 KiB reach the 65536-byte cap and the fifth goes past it. The loop
        // normally ends when the client drops the connection and sendAll() returns false; the
        // count only bounds it, at 1 GiB.
        for (int i = 0; i < 64 * 1024 && LoopbackServer::sendAll(fd, chunk, stop); ++i) {}
    };
    const Case cases[] = {
        {"hangs after the request", [](int fd, const std::string&, const std::atomic<bool>& stop) {
             // Holding the connection open without an answer leaves the total time-out as the only
             // way for the transfer to end.
             LoopbackServer::waitForClose(fd, stop);
         }, 0, "timed out", 0},
        {"sends garbage", [](int fd, const std::string&, const std::atomic<bool>& stop) {
             reply(fd, "\x01\x02\x03 this is not http at all\r\n\r\n", stop);
         }, 0, "", 0},
        {"closes at once", [](int, const std::string&, const std::atomic<bool>&) {}, 0, "", 0},
        {"streams a huge body", streamForever, 200, "larger than 65536 bytes", 64 * 1024},
        {"announces a huge body", [](int fd, const std::string&, const std::atomic<bool>& stop) {
             // The announced length alone is over the cap, so the transfer is refused before the
             // body is taken and the two bytes sent do not show up in the reply.
             reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\nxx", stop);
         }, 200, "larger than 65536 bytes", 0},
        {"answers 404", [](int fd, const std::string&, const std::atomic<bool>& stop) {
             // The exchange itself is complete here. The status alone makes the reply a failure,
             // and its status code and body are still passed on.
             reply(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone", stop);
         }, 404, "HTTP status 404", 4},
        {"stalls mid-body", [](int fd, const std::string&, const std::atomic<bool>& stop) {
             // The connection must stay open after the partial body: closing it would end the
             // transfer at once instead of letting it time out.
             if (LoopbackServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", stop))
                 LoopbackServer::waitForClose(fd, stop);
         }, 200, "timed out", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server and client for each case keep one broken connection from affecting the
        // next case.
        LoopbackServer server(c.handler);
        HttpClient client(testOptions());
        auto r = fetch(client, server.url("/x"));
        ASSERT_TRUE(r.has_value()) << "no reply";
        EXPECT_FALSE(r->succeeded);
        EXPECT_EQ(r->status, c.status);
        EXPECT_FALSE(r->error.empty());
        // An empty errorPart is found in any text, so for those cases the check for a non-empty
        // error above is the one that counts.
        EXPECT_NE(r->error.find(c.errorPart), std::string::npos) << r->error;
        EXPECT_EQ(r->body.size(), c.bodySize);
    }
}

TEST_F(HttpTest, RefusedConnectionsAndForbiddenSchemesFail) {
    int closedPort = 0;
    {
        // Borrows a port from the system and gives it back at the end of the block, so that a
        // connection to it is refused.
        LoopbackServer gone([](int, const std::string&, const std::atomic<bool>&) {});
        closedPort = gone.port();
    }
    // A live server stands behind the ftp case, so its failure has to come from the scheme and not
    // from a missing listener.
    LoopbackServer plain([](int fd, const std::string&, const std::atomic<bool>& stop) {
        reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", stop);
    });
    struct Case { const char* name; std::string url; const char* errorPart; };
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", "connect"},
        {"local file", "file:///etc/hostname", "not supported"},
        {"other protocol", "ftp://127.0.0.1:" + std::to_string(plain.port()) + "/", "not supported"},
        {"not a url", "::::", ""},
        // The TLS layer is in use: the plain-text answer fails the handshake.
        {"https to a server without TLS", plain.url("/", "https"), "SSL"},
    };
    // None of these waits for a time-out, so a loaded machine gets generous ones: a TLS
    // handshake slowed past a short total time-out would report "timed out" instead.
    HttpClient::Options o = testOptions();
    o.connectTimeoutMs = o.totalTimeoutMs = 8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(o);
        auto r = fetch(client, c.url);
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->succeeded);
        // None of these cases gets as far as an HTTP response, so there is no status to report.
        EXPECT_EQ(r->status, 0);
        EXPECT_FALSE(r->error.empty());
        EXPECT_EQ(r->body, "");
        EXPECT_NE(r->error.find(c.errorPart), std::string::npos) << r->error;
    }
}

TEST_F(HttpTest, TheRequestKeepsItsNodeAliveUntilTheReplyIsDelivered) {
    LoopbackServer server([](int fd, const std::string&, const std::atomic<bool>& stop) {
        // Keeps the transfer in flight while the block below ends and drops the test's own
        // reference.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", stop);
    });
    HttpClient client(testOptions());
    bool gone = false, delivered = false;
    sk::Node* raw = nullptr;
    {
        sk::RefPtr<Probe> node = sk::make<Probe>(&gone);
        // A bare pointer, kept for comparing addresses; it does not keep the node alive.
        raw = node.get();
        client.send({server.url("/"), "t", node, [&](sk::Node* sender, const HttpResponse& r) {
                         EXPECT_EQ(sender, raw);
                         EXPECT_FALSE(gone);
                         delivered = true;
                     }});
    }  // the scene lets go of its node here
    EXPECT_FALSE(gone);
    ASSERT_TRUE(pumpUntil(client, [&] { return delivered; }));
    EXPECT_TRUE(gone);  // released right after its callback
}

TEST_F(HttpTest, AHangingServerDelaysNoOtherRequest) {
    LoopbackServer hang([](int fd, const std::string&, const std::atomic<bool>& stop) {
        LoopbackServer::waitForClose(fd, stop);
    });
    LoopbackServer quick([](int fd, const std::string&, const std::atomic<bool>& stop) {
        reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", stop);
    });
    HttpClient::Options o = testOptions();
    // Longer than the 10 s that pumpUntil() waits, so the hanging request cannot time out and add
    // itself to the order.
    o.totalTimeoutMs = 20000;
    HttpClient client(o);
    std::vector<std::string> order;
    client.send({hang.url("/"), "slow", nullptr, [&](sk::Node*, const HttpResponse&) { order.push_back("slow"); }});
    client.send({quick.url("/"), "quick", nullptr, [&](sk::Node*, const HttpResponse& r) {
                     EXPECT_TRUE(r.succeeded);
                     order.push_back("quick");
                 }});
    ASSERT_TRUE(pumpUntil(client, [&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"quick"});
    // The hanging request is the one still counted.
    EXPECT_EQ(client.pendingCount(), 1u);
}

TEST_F(HttpTest, ShutdownCancelsTransfersInFlightAndReleasesTheirNodes) {
    LoopbackServer hang([](int fd, const std::string&, const std::atomic<bool>& stop) {
        LoopbackServer::waitForClose(fd, stop);
    });
    HttpClient::Options o = testOptions();
    o.totalTimeoutMs = 60000;  // only shutdown can end this transfer
    HttpClient client(o);
    bool gone = false, called = false;
    // The request holds the only reference to the node, so the flag turns true exactly when the
    // client lets go of it.
    client.send({hang.url("/"), "t", sk::make<Probe>(&gone), [&](sk::Node*, const HttpResponse&) { called = true; }});
    // Once the server has read the request head the transfer is certainly under way, so shutdown()
    // has something to cancel.
    ASSERT_TRUE(pumpUntil(client, [&] { return hang.heads().size() == 1; }));
    client.shutdown();
    EXPECT_TRUE(gone);
    EXPECT_EQ(client.pendingCount(), 0u);
    // Pumping after shutdown finds nothing left to deliver, so the cancelled request never reaches
    // its callback.
    EXPECT_EQ(client.dispatchReplies(), 0u);
    EXPECT_FALSE(called);
    // Later sends are refused and release their node at once.
    bool gone2 = false;
    // A refused send returns 0.
    EXPECT_EQ(client.send({hang.url("/"), "late", sk::make<Probe>(&gone2), nullptr}), 0u);
    EXPECT_TRUE(gone2);
}

TEST_F(HttpTest, ACallbackMaySendTheNextRequest) {
    LoopbackServer server([](int fd, const std::string&, const std::atomic<bool>& stop) {
        reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", stop);
    });
    HttpClient client(testOptions());
    int replies = 0;
    std::function<void(sk::Node*, const HttpResponse&)> again = [&](sk::Node*, const HttpResponse& r) {
        EXPECT_TRUE(r.succeeded);
        // Runs inside dispatchReplies(), so the client must accept a new request while it is
        // delivering. Replies 1 and 2 each send another and reply 3 stops the chain, which makes
        // three requests with the first one.
        if (++replies < 3) client.send({server.url("/"), "t", nullptr, again});
    };
    client.send({server.url("/"), "t", nullptr, again});
    ASSERT_TRUE(pumpUntil(client, [&] { return replies == 3; }));
    EXPECT_EQ(server.heads().size(), 3u);
}

}  // namespace
