/*
 * Carries requests out to the program the library runs in, and that program's callbacks back in. A
 * request is traced first, then handed to the current host if one is set. A callback runs at once
 * on the bound engine thread; from elsewhere it waits in a mutex-guarded queue until
 * pumpCallbacks() swaps the batch out and runs it. The registered callbacks have no lock of their
 * own, so setCallbacks() must not run while another thread is running callbacks.
 */
#include "engine/platform/host/host_bridge.h"

#include "engine/core/trace.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace sk::host {
namespace {

std::atomic<Host*> gHost{nullptr};

// A vector, not a deque: an empty one takes no memory, so a frame with no callbacks allocates
// nothing when it swaps the queue out.
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void(const Callbacks&)>> items;
};
Queue& queue() {
    static Queue q;
    return q;
}
Callbacks& callbacks() {
    static Callbacks c;
    return c;
}
// Default id = "not bound": no real thread has it.
std::atomic<std::thread::id> gEngineThread{std::thread::id()};

std::string formatValue(const Value& v) {
    struct Fmt {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return (*this)(static_cast<double>(f)); }
        std::string operator()(double d) const {
            char buf[32];
            // %g keeps six significant digits: 2.5 gives 2.5, while 1234567.0 gives 1.23457e+06,
            // well within the 32 bytes.
            std::snprintf(buf, sizeof buf, "%g", d);
            return buf;
        }
        std::string operator()(const std::string& s) const { return trace::quote(s); }
    };
    return std::visit(Fmt{}, v);
}

}  // namespace

void setCurrentHost(Host* host) { gHost.store(host); }
Host* currentHost() { return gHost.load(); }

std::string formatArgs(const std::vector<Value>& args) {
    std::string out = "[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ',';
        out += formatValue(args[i]);
    }
    out += ']';
    return out;
}

CallResult call(const std::string& classPath, const std::string& method, const std::string& signature,
                const std::vector<Value>& args) {
    trace::emit("host.call", "class=" + classPath + " method=" + method + " sig=" + signature +
                                 " args=" + formatArgs(args));
    // Loaded once, so a host cleared by another thread between the test and the call cannot turn
    // this pointer null; the host object itself must still outlive the call.
    Host* host = gHost.load();
    if (!host) return {};
    return host->call(classPath, method, signature, args);
}

// A queued item reads this set when it runs, so a replacement also applies to callbacks delivered
// earlier but not yet pumped.
void setCallbacks(Callbacks c) { callbacks() = std::move(c); }

void bindEngineThread() { gEngineThread.store(std::this_thread::get_id()); }
bool onEngineThread() { return gEngineThread.load() == std::this_thread::get_id(); }

void deliver(std::function<void(const Callbacks&)> fn) {
    // Calling an empty std::function throws, so one is dropped here rather than failing later in
    // the pump.
    if (!fn) return;
    if (onEngineThread()) {
        // Run what was queued earlier first, so callbacks keep their arrival order.
        pumpCallbacks();
        fn(callbacks());
        return;
    }
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.items.push_back(std::move(fn));
}

void deliverScaleMyView(std::string text) {
    deliver([text = std::move(text)](const Callbacks& c) {
        if (c.scaleMyView) c.scaleMyView(text);
    });
}
void deliverAdAvailable() {
    deliver([](const Callbacks& c) {
        if (c.adAvailable) c.adAvailable();
    });
}
void deliverVideoShown() {
    deliver([](const Callbacks& c) {
        if (c.videoShown) c.videoShown();
    });
}
void deliverShareDone() {
    deliver([](const Callbacks& c) {
        if (c.shareDone) c.shareDone();
    });
}

void pumpCallbacks() {
    Queue& q = queue();
    std::vector<std::function<void(const Callbacks&)>> batch;
    {
        // The lock covers only the swap: a callback may itself call deliver() or
        // pendingCallbacks(), and the mutex is not recursive.
        std::lock_guard<std::mutex> lock(q.mutex);
        batch.swap(q.items);
    }
    // Callbacks that other threads deliver meanwhile wait for the next pump.
    for (auto& fn : batch) fn(callbacks());
}

size_t pendingCallbacks() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.items.size();
}

}  // namespace sk::host
