/*
 * Checks both directions of the host bridge. Outgoing calls are traced and then answered by the
 * installed host, and the result says whether the method was found. Incoming callbacks run
 * directly on the engine thread, or are queued when another thread delivers them and run at the
 * next pump. The current host, the trace sink, the callbacks and the engine thread binding are
 * process-wide, so each test sets what it needs.
 */
#include "engine/core/trace.h"
#include "engine/platform/host/host_bridge.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Collects each trace entry as "kind fields". The sink keeps a pointer to this object, so it must
// not be copied or moved, and the destructor takes the sink out again.
struct TraceCapture {
    std::vector<std::string> lines;
    TraceCapture() {
        sk::trace::setSink([this](const char* kind, const std::string& fields) {
            lines.push_back(std::string(kind) + " " + fields);
        });
    }
    ~TraceCapture() { sk::trace::setSink(nullptr); }
};

TEST(HostBridge, EveryRequestIsTracedAndReachesTheHost) {
    RecordingHost host({"a/B.known(ILjava/lang/String;Z)V"});
    HostScope scope(&host);
    TraceCapture trace;

    auto hit = sk::host::call("a/B", "known", "(ILjava/lang/String;Z)V", {int32_t(13), std::string("say \"hi\""), true});
    auto miss = sk::host::call("a/B", "absent", "()V");

    EXPECT_TRUE(hit.found);
    EXPECT_FALSE(miss.found);
    ASSERT_EQ(trace.lines.size(), 2u);
    // The trace escapes the inner quotes and writes true as 1, but that is only for the text: the
    // check on host.calls() below shows that the host gets the string unescaped.
    EXPECT_EQ(trace.lines[0], "host.call class=a/B method=known sig=(ILjava/lang/String;Z)V args=[13,\"say \\\"hi\\\"\",1]");
    EXPECT_EQ(trace.lines[1], "host.call class=a/B method=absent sig=()V args=[]");
    // The missing method was traced but not recorded, since RecordingHost refuses it before
    // storing anything.
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(std::get<std::string>(host.calls()[0].args[1]), "say \"hi\"");
}

TEST(HostBridge, RequestWithoutHostIsOnlyTraced) {
    TraceCapture trace;
    EXPECT_FALSE(sk::host::call("a/B", "m", "()V").found);
    EXPECT_EQ(trace.lines.size(), 1u);
}

// Callbacks from the host must only touch game state on the engine thread: one that arrives on
// another thread waits for the next pump; one on the engine thread runs at once, after anything
// that was already waiting, so arrival order holds.
TEST(HostBridge, CallbacksFromAnotherThreadAreQueuedToTheEngineThread) {
    // The handlers write to these locals by reference, so the callbacks have to be cleared before
    // the test returns.
    std::vector<std::string> seen;
    std::thread::id ranOn;
    sk::host::Callbacks c;
    c.scaleMyView = [&](const std::string& text) {
        seen.push_back("scale " + text);
        ranOn = std::this_thread::get_id();
    };
    c.adAvailable = [&] { seen.push_back("ad"); };
    c.videoShown = [&] { seen.push_back("video"); };
    c.shareDone = [&] { seen.push_back("share"); };
    sk::host::setCallbacks(c);
    sk::host::bindEngineThread();

    std::thread other([] {
        EXPECT_FALSE(sk::host::onEngineThread());
        sk::host::deliverScaleMyView("49");
        sk::host::deliverAdAvailable();
    });
    // Joining first ensures that both deliveries are complete, so the empty list proves they were
    // queued and not merely late.
    other.join();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(sk::host::pendingCallbacks(), 2u);

    sk::host::deliverShareDone();  // engine thread: drains the queue first, then runs
    EXPECT_EQ(seen, (std::vector<std::string>{"scale 49", "ad", "share"}));
    // The scale callback was delivered on the other thread but ran on this one.
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    std::thread([] { sk::host::deliverVideoShown(); }).join();
    sk::host::pumpCallbacks();
    EXPECT_EQ(seen.back(), "video");
    EXPECT_EQ(sk::host::pendingCallbacks(), 0u);
    sk::host::setCallbacks({});
}

TEST(HostBridge, ManyThreadsDeliverEveryCallbackOnce) {
    // A plain int is enough because the handler runs only on the bound engine thread, whichever
    // thread delivers. The expected total is 4 threads times 250 deliveries, 1000.
    int count = 0;
    sk::host::Callbacks c;
    c.shareDone = [&] { ++count; };
    sk::host::setCallbacks(c);
    sk::host::bindEngineThread();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) sk::host::deliverShareDone();
        });
    // Pump while they deliver: nothing is lost or run twice.
    for (int i = 0; i < 50; ++i) sk::host::pumpCallbacks();
    for (auto& t : threads) t.join();
    // Picks up whatever was queued after the last pump in the loop. It must follow the joins, or
    // late deliveries would be missing from the count.
    sk::host::pumpCallbacks();
    EXPECT_EQ(count, 1000);
    sk::host::setCallbacks({});
}

}  // namespace
