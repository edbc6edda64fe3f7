// A host for the bridge tests: records every request it answers and knows only the methods it
// was given, so a request for anything else comes back as not found, as on a real host that
// lacks the method.
#pragma once
#include "engine/platform/host/host_bridge.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

struct RecordedCall {
    std::string classPath, method, signature;
    std::vector<sk::host::Value> args;
};

class RecordingHost : public sk::host::Host {
public:
    /// Methods as "class.method" (signature included: "class.method(sig)"); empty = knows all.
    explicit RecordingHost(std::set<std::string> known = {}) : known_(std::move(known)) {}

    sk::host::CallResult call(const std::string& classPath, const std::string& method, const std::string& signature,
                              const std::vector<sk::host::Value>& args) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!known_.empty() && !known_.count(classPath + "." + method + signature)) return {};
        calls_.push_back({classPath, method, signature, args});
        return {true, {}};
    }
    std::vector<RecordedCall> calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    std::set<std::string> known_;
    std::mutex mutex_;
    std::vector<RecordedCall> calls_;
};

/// Installs a host (and a log and trace capture) for the life of a test.
struct HostScope {
    explicit HostScope(sk::host::Host* h) { sk::host::setCurrentHost(h); }
    ~HostScope() { sk::host::setCurrentHost(nullptr); }
};
